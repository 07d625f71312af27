// vantrel-tool settings show, run as a separate process.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using testing::RunProcess;

// The file has a comment line, a DEFAULT section, an inline "; note", a continuation line and a
// colon separator; the output lowercases section and option, drops the inline comment, joins the
// continuation with a newline and tab, and repeats root in each section.
TEST(SettingsToolTest, ShowPrintsEveryEntryInDictionaryOrder) {
  testing::TempDir dir;
  dir.Write("Arvel/CLIENTS/C1/Client",
            "; identity\r\n[DEFAULT]\r\nroot=C:\\A\r\n[Client]\r\nFullName = Ann Lee ; note\r\n"
            "Note = one\r\n  two\r\n[Info]\r\nOriginDate : 2024\r\n");
  // The stored name is "Client" while the path asks for "CLIENT." with a trailing dot, and the
  // file is still found.
  const auto result = RunProcess({VANTREL_TOOL_PATH, "settings", "show", "C:\\Arvel\\CLIENTS\\C1\\CLIENT."},
                                 {{"VANTREL_DRIVE_C", dir.path().string()}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "client.fullname=Ann Lee\nclient.note=one\n\ttwo\nclient.root=C:\\A\n"
            "info.origindate=2024\ninfo.root=C:\\A\n");
  EXPECT_EQ(result.err, "");
}

// Without VANTREL_DRIVE_C the argument is taken as a host path, and a file with LF line ends is
// read.
TEST(SettingsToolTest, ShowTakesAHostPath) {
  testing::TempDir dir;
  dir.Write("seqdb.dat", "[layouts]\n8=Eight\n");
  const auto result = RunProcess({VANTREL_TOOL_PATH, "settings", "show", (dir / "seqdb.dat").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "layouts.8=Eight\n");
}

// Failure exits with 1, keeps standard output empty and names the path as given.
TEST(SettingsToolTest, MissingFileFailsWithTheErrorOnStandardError) {
  testing::TempDir dir;
  const auto result = RunProcess({VANTREL_TOOL_PATH, "settings", "show", "C:\\Arvel\\nothing.dat"},
                                 {{"VANTREL_DRIVE_C", dir.path().string()}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("no config file: C:\\Arvel\\nothing.dat"));
}

// "not an option" has no separator, so parsing stops on the third line and the error quotes it.
TEST(SettingsToolTest, ParseErrorNamesTheLine) {
  testing::TempDir dir;
  dir.Write("bad.dat", "[s]\na=1\nnot an option\n");
  const auto result = RunProcess({VANTREL_TOOL_PATH, "settings", "show", (dir / "bad.dat").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("[line 3]: not an option"));
}

TEST(SettingsToolTest, WrongCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"settings"}, {"settings", "show"}, {"settings", "list", "x"}, {"settings", "show", "a", "b"}}) {
    std::vector<std::string> argv{VANTREL_TOOL_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    const auto result = RunProcess(argv);
    // The word count is printed on failure to tell the four command lines apart.
    EXPECT_EQ(result.exit_code, 64) << words.size();
    EXPECT_THAT(result.err, HasSubstr("vantrel-tool settings show FILE"));
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace vantrel
