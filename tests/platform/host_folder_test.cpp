// A folder read once: names found as Windows finds them, entries reached
// through the resolved path.

#include "platform/host_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::TempDir;

// Fixture building the same tree in a fresh temporary directory before each test: names that
// differ only in case or a trailing dot, nested files, a folder link, a file link and a named
// pipe.
class HostFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("Client", "[Client]\r\n");
    // On a POSIX disk "Client" and "CLIENT." are two distinct files, so the Find rows can show
    // which of two candidates is chosen.
    dir_.Write("CLIENT.", "other spelling\r\n");
    dir_.Write("smr/Stages.8z", "1\r\n");
    dir_.Write("AT/readme", "no plan\r\n");
    dir_.Write("EXP/STAGES", "bare name\r\n");
    fs::create_directories(dir_ / "Exp");
    fs::create_directory_symlink(dir_ / "smr", dir_ / "linked");
    fs::create_symlink(dir_ / "Client", dir_ / "filelink");
    mkfifo((dir_ / "pipe").c_str(), 0600);
  }
  TempDir dir_;
};

// One Find case: a title for the test output, the name asked for, and the entry expected, or
// nullopt when nothing should match.
struct FindRow {
  const char* name;
  const char* wanted;
  std::optional<std::string> found;
};

// Rows print as their names in test output.
void PrintTo(const FindRow& row, std::ostream* out) { *out << row.name; }

class HostFolderFindTest : public HostFolderTest, public ::testing::WithParamInterface<FindRow> {};

TEST_P(HostFolderFindTest, FindsAsWindowsDoes) {
  const HostFolder folder = HostFolder::Open(dir_.path().string());
  EXPECT_EQ(folder.Find(GetParam().wanted), GetParam().found);
}

// In the case-insensitive row, "CLIENT." is chosen over "Client" because 'L' (0x4C) sorts before
// 'l' (0x6C). An exact spelling, including one that matches after its trailing dot is dropped,
// wins over both.
INSTANTIATE_TEST_SUITE_P(Rows, HostFolderFindTest,
                         ::testing::Values(FindRow{"ExactFirst", "Client", "Client"},
                                           FindRow{"TrailingDotStripped", "Client.", "Client"},
                                           FindRow{"OtherCaseFirstInByteOrder", "client", "CLIENT."},
                                           FindRow{"ExactFolder", "Exp", "Exp"},
                                           FindRow{"CaseInsensitiveFolder", "SMR", "smr"},
                                           FindRow{"Missing", "nothing", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFolderTest, EntriesAreTypedReadAndListed) {
  const HostFolder folder = HostFolder::Open(dir_.path().string() + "\\");
  EXPECT_TRUE(folder.IsFolder("smr"));
  EXPECT_TRUE(folder.IsFolder("linked"));  // links followed
  EXPECT_FALSE(folder.IsFolder("filelink"));
  EXPECT_FALSE(folder.IsFolder("Client"));
  EXPECT_FALSE(folder.IsFolder("missing"));
  EXPECT_EQ(folder.ReadBytes("filelink"), "[Client]\r\n");
  // The pipe, the folder and the missing name each throw FileError rather than returning empty
  // content.
  EXPECT_THROW(folder.ReadBytes("pipe"), FileError);
  EXPECT_THROW(folder.ReadBytes("smr"), FileError);
  EXPECT_THROW(folder.ReadBytes("missing"), FileError);
  EXPECT_TRUE(folder.SubHasMatch("smr", "Stages.*"));
  EXPECT_TRUE(folder.SubHasMatch("EXP", "Stages.*"));
  EXPECT_FALSE(folder.SubHasMatch("AT", "Stages.*"));
  EXPECT_FALSE(folder.SubHasMatch("Client", "Stages.*"));
  // The pattern is given in lower case; the result keeps the spelling the name has on disk.
  EXPECT_EQ(folder.Sub("smr").Matching("stages.*"), std::vector<std::string>{"Stages.8z"});
  EXPECT_EQ(folder.Sub("smr").path(), dir_.path().string() + "\\smr");
  EXPECT_THROW(folder.Sub("Client"), FileError);
  EXPECT_THROW(HostFolder::Open((dir_ / "missing").string()), FileError);
}

// Checks that the folder's Attributes agrees with the free GetFileAttributes on each path, for
// both the hidden and system flags.
TEST_F(HostFolderTest, AttributesAsGetFileAttributesGivesThem) {
  fs::create_directories(dir_ / "Hidden");
  fs::create_directories(dir_ / ".dotted");
  if (setxattr((dir_ / "Hidden").c_str(), "user.DOSATTRIB", "0x6", 3, 0) != 0) {
    GTEST_SKIP() << "no user extended attributes here";
  }
  const HostFolder folder = HostFolder::Open(dir_.path().string());
  for (const std::string name : {"Hidden", ".dotted", "smr"}) {
    const FileAttributes expected = GetFileAttributes((dir_ / name).string());
    const FileAttributes got = folder.Attributes(name);
    EXPECT_EQ(got.hidden, expected.hidden) << name;
    EXPECT_EQ(got.system, expected.system) << name;
  }
  EXPECT_TRUE(folder.Attributes("Hidden").system);
  // A leading dot counts as hidden even though no attribute is set.
  EXPECT_TRUE(folder.Attributes(".dotted").hidden);
}

}  // namespace
}  // namespace vantrel::platform
