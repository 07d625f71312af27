// Hidden and system attributes kept in the extended attribute
// "user.DOSATTRIB", as Wine and Samba write it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/xattr.h>

#include "platform/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

// The attribute is read and written directly by the helpers below, beside the code under test.
constexpr const char* kName = "user.DOSATTRIB";

// Makes a folder, tries a throwaway user attribute on it and removes the folder whatever the
// outcome, so probing leaves nothing behind.
bool SupportsUserAttributes(const fs::path& folder) {
  const fs::path probe = folder / "xattr-probe";
  fs::create_directory(probe);
  const bool supported = setxattr(probe.c_str(), "user.vantrel-probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return supported;
}

// Returns nullopt whenever getxattr fails, as when the attribute is absent or larger than the
// 256-byte buffer.
std::optional<std::string> RawValue(const fs::path& path) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), kName, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(size));
}

// ASSERT here returns from this helper only, not from the calling test; the message carries the
// errno text.
void SetRawValue(const fs::path& path, const std::string& value) {
  ASSERT_EQ(setxattr(path.c_str(), kName, value.data(), value.size(), 0), 0) << std::strerror(errno);
}

// Drive C: maps to a folder whose file system keeps user extended attributes:
// the temporary folder, else one under the build tree (tmpfs kernels without
// user xattrs), else the tests are skipped and say why.
class FileAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SupportsUserAttributes(temp_.path())) {
      root_ = temp_.path();
    } else {
      std::string pattern = (fs::current_path() / "vantrel-xattr-XXXXXX").string();
      // mkdtemp rewrites the X's inside the buffer, so after success `pattern` names the folder it
      // created.
      if (mkdtemp(pattern.data()) != nullptr && SupportsUserAttributes(pattern)) {
        root_ = pattern;
        own_root_ = true;
      } else {
        // Removes the created folder when the probe failed there. A skip in SetUp skips the test
        // body; TearDown still runs, but own_root_ is false at that point.
        if (!pattern.empty()) fs::remove_all(pattern);
        GTEST_SKIP() << "neither the temporary folder nor the build tree keeps user extended attributes";
      }
    }
    // Tests reach files only through C: paths mapped here, while the helpers above use host paths
    // below root_.
    env_.Set("VANTREL_DRIVE_C", root_.string());
    // "clients/c1" is the entry the tests tag. Paths such as C:\Clients\C1 reach it in another
    // letter case.
    fs::create_directories(root_ / "clients/c1");
  }

  void TearDown() override {
    // Only the build-tree folder is removed here, because temp_ cleans up its own.
    if (own_root_) fs::remove_all(root_);
  }

  fs::path Client() const { return root_ / "clients/c1"; }

  TempDir temp_;
  fs::path root_;
  bool own_root_ = false;
  ScopedEnv env_;
};

struct ValueRow {
  const char* name;
  std::string value;
  bool hidden;
  bool system;
};

// Rows print as their names in test output.
void PrintTo(const ValueRow& row, std::ostream* out) { *out << row.name; }

class AttributeValueTest : public FileAttributesTest, public ::testing::WithParamInterface<ValueRow> {};

// The raw value is written directly and then read back through a drive path in different letter
// case.
TEST_P(AttributeValueTest, ReadFromExtendedAttribute) {
  SetRawValue(Client(), GetParam().value);
  const FileAttributes attributes = GetFileAttributes(R"(C:\Clients\C1)");
  EXPECT_EQ(attributes.hidden, GetParam().hidden);
  EXPECT_EQ(attributes.system, GetParam().system);
}

// "ArchiveOnly" shows that other bits count as neither hidden nor system. "junk" reads as no
// attributes rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Rows, AttributeValueTest,
    ::testing::Values(
        ValueRow{"WineHidden", "0x2", true, false},
        ValueRow{"WineSystem", "0x4", false, true},
        ValueRow{"WineHiddenSystem", "0x6", true, true},
        ValueRow{"TextWithNul", "0x2\0"s, true, false},
        ValueRow{"ArchiveOnly", "0x20", false, false},
        ValueRow{"NotANumber", "junk", false, false},
        ValueRow{"SambaVersion4HiddenArchive",
                 "\0\0\x04\0\x04\0\0\0\x11\0\0\0\x22\0\0\0"s + std::string(16, '\0'), true, false},
        ValueRow{"SambaVersion3System",
                 "0x24\0\0\x03\0\x03\0\0\0\x01\0\0\0\x24\0\0\0"s + std::string(36, '\0'), false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileAttributesTest, NoExtendedAttributeMeansNone) {
  const FileAttributes attributes = GetFileAttributes(R"(C:\clients\c1)");
  EXPECT_FALSE(attributes.hidden);
  EXPECT_FALSE(attributes.system);
}

// A leading dot makes the entry hidden without any extended attribute, found through
// "C:\clients\.OLD" in another case.
TEST_F(FileAttributesTest, DotNameIsHidden) {
  fs::create_directories(root_ / "clients/.old");
  EXPECT_TRUE(GetFileAttributes(R"(C:\clients\.OLD)").hidden);
  EXPECT_FALSE(GetFileAttributes(R"(C:\clients\.OLD)").system);
}

// Here the drive's own folder starts with a dot, yet neither the drive root nor an entry below it
// counts as hidden.
TEST_F(FileAttributesTest, DotRuleLooksAtTheEntryNotTheDriveFolder) {
  fs::create_directories(root_ / ".drive/x");
  env_.Set("VANTREL_DRIVE_C", (root_ / ".drive").string());
  EXPECT_FALSE(GetFileAttributes("C:").hidden);
  EXPECT_FALSE(GetFileAttributes(R"(C:\x)").hidden);
}

// Clearing both flags removes the attribute entirely rather than writing a zero value.
TEST_F(FileAttributesTest, SetWritesWineTextAndClearRemovesIt) {
  SetFileAttributes(R"(C:\CLIENTS\C1)", {.hidden = true, .system = false});
  EXPECT_EQ(RawValue(Client()), "0x2");
  SetFileAttributes(R"(C:\CLIENTS\C1)", {.hidden = false, .system = true});
  EXPECT_EQ(RawValue(Client()), "0x4");
  SetFileAttributes(R"(C:\CLIENTS\C1)", {.hidden = true, .system = true});
  EXPECT_EQ(RawValue(Client()), "0x6");
  const FileAttributes both = GetFileAttributes(R"(C:\clients\c1)");
  EXPECT_TRUE(both.hidden);
  EXPECT_TRUE(both.system);
  SetFileAttributes(R"(C:\CLIENTS\C1)", {});
  EXPECT_EQ(RawValue(Client()), std::nullopt);
  EXPECT_FALSE(GetFileAttributes(R"(C:\clients\c1)").hidden);
}

// Setting hidden on 0x20 writes 0x20 | 0x2 = 0x22. Clearing leaves 0x20 rather than removing the
// attribute.
TEST_F(FileAttributesTest, SetKeepsOtherAttributeBits) {
  SetRawValue(Client(), "0x20");
  SetFileAttributes(R"(C:\clients\c1)", {.hidden = true, .system = false});
  EXPECT_EQ(RawValue(Client()), "0x22");
  SetFileAttributes(R"(C:\clients\c1)", {});
  EXPECT_EQ(RawValue(Client()), "0x20");
}

// Reading a missing entry gives no attributes, but setting one throws kNotFound and must not
// create the entry.
TEST_F(FileAttributesTest, MissingFileHasNoneAndCannotBeSet) {
  const FileAttributes attributes = GetFileAttributes(R"(C:\clients\nobody)");
  EXPECT_FALSE(attributes.hidden);
  EXPECT_FALSE(attributes.system);
  try {
    SetFileAttributes(R"(C:\clients\nobody)", {.hidden = true, .system = false});
    FAIL() << "no error for a missing file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::kNotFound);
  }
  EXPECT_FALSE(fs::exists(root_ / "clients/nobody"));
}

}  // namespace
}  // namespace vantrel::platform
