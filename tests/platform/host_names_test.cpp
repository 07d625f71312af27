// Host file names on a POSIX drive mapping: host bytes (Windows-1252) in the
// program, UTF-8 on disk, as the compatibility layer stores Windows names;
// names on disk that are not UTF-8 (or hold what Windows-1252 cannot) are
// listed and opened by their own bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host_folder.h"
#include "platform/host_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

std::vector<std::string> DiskNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// --- The conversion itself ---------------------------------------------------

struct TextRow {
  const char* name;
  std::string host;  // Windows-1252 bytes
  std::string utf8;
};

void PrintTo(const TextRow& row, std::ostream* out) { *out << row.name; }

class HostTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(HostTextTest, ConvertsBothWays) {
  EXPECT_EQ(HostToUtf8(GetParam().host), GetParam().utf8);
  EXPECT_EQ(Utf8ToHost(GetParam().utf8), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostTextTest,
    ::testing::Values(TextRow{"Ascii", "Plan 1.txt", "Plan 1.txt"},
                      TextRow{"LatinOne", "Plan caf\xE9", "Plan caf\xC3\xA9"},
                      TextRow{"EuroFromTheHighRange", "\x80", "\xE2\x82\xAC"},
                      TextRow{"UndefinedByteAsItsControl", "\x81\x9D", "\xC2\x81\xC2\x9D"},
                      TextRow{"YWithDiaeresis", "\x9F\xFF", "\xC5\xB8\xC3\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostTextRefusalTest, NoHostBytesForInvalidUtf8OrCharactersOutsideTheCodePage) {
  EXPECT_FALSE(Utf8ToHost("caf\xE9"));             // not UTF-8
  EXPECT_FALSE(Utf8ToHost("\xE4\xB8\xAD"));        // U+4E2D
  EXPECT_FALSE(Utf8ToHost("\xC5\x82"));            // U+0142, no Windows-1252 byte
  EXPECT_FALSE(Utf8ToHost("\xC0\xAF"));            // overlong
}

// --- Names on disk -------------------------------------------------------------

class HostNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("VANTREL_DRIVE_C", dir_.path().string()); }
  TempDir dir_;
  ScopedEnv env_;
};

struct DiskNameRow {
  const char* name;
  std::string on_disk;  // the bytes of the name on disk
  std::string listed;   // the host bytes the program sees
};

void PrintTo(const DiskNameRow& row, std::ostream* out) { *out << row.name; }

class ExistingNameTest : public HostNamesTest, public ::testing::WithParamInterface<DiskNameRow> {};

TEST_P(ExistingNameTest, IsListedAsHostBytesAndOpenedByThem) {
  dir_.Write("Plans/" + GetParam().on_disk, "content");
  const std::string listed = GetParam().listed;
  EXPECT_EQ(ListFolder(R"(C:\Plans)"), std::vector<std::string>{listed});
  EXPECT_EQ(ReadBytes(R"(C:\Plans\)" + listed), "content");
  EXPECT_TRUE(IsRegularFile(R"(C:\Plans\)" + listed));

  const HostFolder folder = HostFolder::Open(R"(C:\Plans)");
  EXPECT_EQ(folder.names(), std::vector<std::string>{listed});
  EXPECT_EQ(folder.Find(listed), listed);
  EXPECT_EQ(folder.ReadBytes(listed), "content");

  // Replacing it keeps the name it has on disk.
  WriteBytesSafely(R"(C:\Plans\)" + listed, "new");
  EXPECT_EQ(DiskNames(dir_.path() / "Plans"), std::vector<std::string>{GetParam().on_disk});
  EXPECT_EQ(dir_.Read("Plans/" + GetParam().on_disk), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExistingNameTest,
    ::testing::Values(DiskNameRow{"Ascii", "stages.5", "stages.5"},
                      DiskNameRow{"Utf8OfTheCodePage", "stages$Plan$caf\xC3\xA9", "stages$Plan$caf\xE9"},
                      DiskNameRow{"EuroSign", "\xE2\x82\xAC.txt", "\x80.txt"},
                      DiskNameRow{"NotUtf8KeepsItsBytes", "raw\xE9", "raw\xE9"},
                      DiskNameRow{"Utf8OutsideTheCodePageKeepsItsBytes", "\xE4\xB8\xAD.txt", "\xE4\xB8\xAD.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostNamesTest, NewNamesAreWrittenAsUtf8) {
  fs::create_directories(dir_.path() / "SMR");
  WriteBytesSafely("C:\\SMR\\stages$Plan caf\xE9", "1\r\n");
  CreateFolder("C:\\SMR\\Fran\xE7ois");
  EXPECT_EQ(DiskNames(dir_.path() / "SMR"),
            (std::vector<std::string>{"Fran\xC3\xA7ois", "stages$Plan caf\xC3\xA9"}));
  EXPECT_EQ(ListFolder("C:\\SMR", "stages$*"), std::vector<std::string>{"stages$Plan caf\xE9"});
  EXPECT_TRUE(IsFolder("C:\\SMR\\FRAN\xE7OIS"));  // letter case aside, as the host finds names

  RenamePath("C:\\SMR\\stages$Plan caf\xE9", "C:\\SMR\\\x80uro");
  EXPECT_EQ(DiskNames(dir_.path() / "SMR"), (std::vector<std::string>{"Fran\xC3\xA7ois", "\xE2\x82\xAC" "uro"}));
}

TEST_F(HostNamesTest, SubFoldersOfAListedFolderAreReachedByTheirHostNames) {
  dir_.Write("Clients/Jos\xC3\xA9/CLIENT", "[client]\r\n");
  dir_.Write("Clients/Jos\xC3\xA9/SMR/Stages.5", "1\r\n");
  const HostFolder clients = HostFolder::Open(R"(C:\Clients)");
  ASSERT_EQ(clients.names(), std::vector<std::string>{"Jos\xE9"});
  EXPECT_TRUE(clients.IsFolder("Jos\xE9"));
  EXPECT_TRUE(clients.Sub("Jos\xE9").Find("Client.").has_value());
  EXPECT_TRUE(clients.Sub("Jos\xE9").SubHasMatch("SMR", "Stages.*"));
  EXPECT_EQ(clients.Sub("Jos\xE9").path(), "C:\\Clients\\Jos\xE9");
}

// --- Paths that the toolkit hands over (file dialogs) -------------------------

// A dialog answers a host path as UTF-8: taken into host bytes once, it
// reaches the disk under the very name chosen, and shown again it is the
// answer itself; a name without host bytes is refused rather than taken
// byte for byte as another name.
struct DialogNameRow {
  const char* name;
  std::string answered;  // the file name as the dialog answers it (UTF-8)
  std::string host;      // its host bytes
};

void PrintTo(const DialogNameRow& row, std::ostream* out) { *out << row.name; }

class DialogPathTest : public HostNamesTest, public ::testing::WithParamInterface<DialogNameRow> {};

TEST_P(DialogPathTest, ReachesTheDiskUnderTheNameChosen) {
  const std::string folder = dir_.path().string();
  const std::string answer = folder + "/" + GetParam().answered;
  const std::optional<std::string> path = HostPathFromUtf8(answer);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder + "/" + GetParam().host);
  WriteBytesSafely(*path, "x");
  EXPECT_EQ(DiskNames(dir_.path()), std::vector<std::string>{GetParam().answered});
  EXPECT_EQ(ReadBytes(*path), "x");
  EXPECT_EQ(ResolveHostPathUtf8(*path), answer);
  // The same file through the drive mapping, shown to the toolkit.
  EXPECT_EQ(ResolveHostPathUtf8("C:\\" + GetParam().host), answer);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogPathTest,
    ::testing::Values(DialogNameRow{"Ascii", "plan.SPX", "plan.SPX"},
                      DialogNameRow{"Umlaut", "pl\xC3\xA4n.SPX", "pl\xE4n.SPX"},
                      DialogNameRow{"EuroSign", "\xE2\x82\xAC.PRX", "\x80.PRX"},
                      DialogNameRow{"UndefinedByteAsItsControl", "a\xC2\x81.PRX", "a\x81.PRX"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogPathRefusalTest, NoHostPathForANameWithoutHostBytes) {
  EXPECT_FALSE(HostPathFromUtf8("/tmp/plan\xE2\x9C\x93.SPX"));  // U+2713
  EXPECT_FALSE(HostPathFromUtf8("/tmp/\xD0\xBF.PRX"));          // Cyrillic
  EXPECT_FALSE(HostPathFromUtf8("/tmp/caf\xE9.SPX"));           // not UTF-8
}

// --- Paths given as command-line arguments -----------------------------------

// A terminal types UTF-8: an argument whose characters all have host bytes
// is taken as those bytes; any other is taken by its own bytes, as a name on
// disk that has no host bytes is listed, so an existing file or folder of
// that name is still found.
struct ArgumentRow {
  const char* name;
  std::string typed;     // the file name as typed (argv bytes)
  std::string host;      // the host path's name
  bool has_host_bytes;   // a new file can be created under the name typed
};

void PrintTo(const ArgumentRow& row, std::ostream* out) { *out << row.name; }

class ArgumentPathTest : public HostNamesTest, public ::testing::WithParamInterface<ArgumentRow> {};

TEST_P(ArgumentPathTest, NamesTheFileOnDiskThatWasTyped) {
  const ArgumentRow& row = GetParam();
  const std::string folder = dir_.path().string();
  EXPECT_EQ(HostPathFromArgument(folder + "/" + row.typed), folder + "/" + row.host);
  EXPECT_EQ(ArgumentNameHasHostBytes(row.typed), row.has_host_bytes);

  // An existing file of the typed name is read through the argument.
  dir_.Write(row.typed, "on disk");
  EXPECT_EQ(ReadBytes(HostPathFromArgument(folder + "/" + row.typed)), "on disk");
  // And so is one in an existing folder of that name, through the mapping too.
  dir_.Write(row.typed + ".d/inner.txt", "inside");
  EXPECT_EQ(ReadBytes(HostPathFromArgument(folder + "/" + row.typed + ".d/inner.txt")), "inside");
  EXPECT_EQ(ListFolder("C:\\" + HostPathFromArgument(row.typed + ".d")), std::vector<std::string>{"inner.txt"});

  // A new file is created under the name typed where that has host bytes;
  // any other would come out under another name (the tool refuses it).
  const std::string fresh = "new " + row.typed;
  WriteBytesSafely(HostPathFromArgument(folder + "/" + fresh), "x");
  EXPECT_EQ(fs::exists(dir_.path() / fresh), row.has_host_bytes);
}

// A folder without host bytes, found by its own bytes, does not keep the
// names below it from being converted, whichever separator stands between.
TEST_F(HostNamesTest, EachNameOfAnArgumentIsTakenOnItsOwn) {
  const std::string folder = dir_.path().string();
  fs::create_directory(dir_.path() / "\xE2\x9C\x93");
  EXPECT_EQ(HostPathFromArgument(folder + "/\xE2\x9C\x93/pl\xC3\xA4n.SPX"), folder + "/\xE2\x9C\x93/pl\xE4n.SPX");
  EXPECT_EQ(HostPathFromArgument("\xC3\xA4\\\xE2\x9C\x93\\\xE2\x82\xAC"), "\xE4\\\xE2\x9C\x93\\\x80");
  EXPECT_EQ(HostPathFromArgument("//\xC3\xA4//"), "//\xE4//");
  EXPECT_EQ(HostPathFromArgument(""), "");
  WriteBytesSafely(HostPathFromArgument(folder + "/\xE2\x9C\x93/pl\xC3\xA4n.SPX"), "x");
  EXPECT_EQ(DiskNames(dir_.path() / "\xE2\x9C\x93"), std::vector<std::string>{"pl\xC3\xA4n.SPX"});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArgumentPathTest,
    ::testing::Values(ArgumentRow{"Ascii", "plan.SPX", "plan.SPX", true},
                      ArgumentRow{"Umlaut", "pl\xC3\xA4n.SPX", "pl\xE4n.SPX", true},
                      ArgumentRow{"EuroSign", "\xE2\x82\xAC.PRX", "\x80.PRX", true},
                      ArgumentRow{"OutsideTheCodePageKeepsItsBytes", "\xE2\x9C\x93", "\xE2\x9C\x93", false},
                      ArgumentRow{"HanKeepsItsBytes", "\xE7\x94\xA8\xE6\x88\xB7", "\xE7\x94\xA8\xE6\x88\xB7", false},
                      ArgumentRow{"NotUtf8KeepsItsBytes", "caf\xE9", "caf\xE9", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
