// Every program answers --version with its name and the project's version,
// and --help with its usage, without a display and without the guard; any
// other arguments still start the program.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"
#include "vantrel_version.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct ProgramRow {
  const char* name;
  const char* path;
  const char* help_start;  // how the program's --help begins
};

void PrintTo(const ProgramRow& row, std::ostream* out) { *out << row.name; }

// No display: an answer that needed the toolkit would fail here.
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

class VersionTest : public ::testing::TestWithParam<ProgramRow> {};

TEST_P(VersionTest, AnswersItsNameAndTheProjectVersion) {
  const ProgramRow& row = GetParam();
  const testing::ProcessResult result = testing::RunProcess({row.path, "--version"}, kNoDisplay);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, std::string(row.name) + " " + kVersion + "\n");
  EXPECT_EQ(result.err, "");
}

TEST_P(VersionTest, HelpNamesTheVersionOptionAndTheUsage) {
  const ProgramRow& row = GetParam();
  const testing::ProcessResult result = testing::RunProcess({row.path, "--help"}, kNoDisplay);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, StartsWith(row.help_start));
  EXPECT_THAT(result.out, HasSubstr("--version"));
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, VersionTest,
    ::testing::Values(ProgramRow{"vantrel", VANTREL_APP_PATH, "usage: vantrel [IN_ARVEL]\n"},
                      ProgramRow{"vantrel-tool", VANTREL_TOOL_PATH, "vantrel-tool "},
                      ProgramRow{"vantrel-clients", VANTREL_CLIENTS_PATH, "usage: vantrel-clients [IN_ARVEL]\n"},
                      ProgramRow{"vantrel-prefs", VANTREL_PREFS_PATH, "usage: vantrel-prefs [IN_ARVEL]"}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::erase(name, '-');
      return name;
    });

TEST(VersionTest, ToolHelpStartsWithTheVersion) {
  const testing::ProcessResult result = testing::RunProcess({VANTREL_TOOL_PATH, "--help"});
  EXPECT_THAT(result.out, StartsWith(std::string("vantrel-tool ") + kVersion + ": "));
  EXPECT_THAT(result.out, HasSubstr("\nusage:\n"));
}

// The host's start is untouched: with IN_ARVEL beside it, or any other word,
// --version is one more ignored argument and the utility starts, which
// without a display fails with nothing on standard output.
struct StartRow {
  const char* quirk;
  std::vector<std::string> arguments;
};

void PrintTo(const StartRow& row, std::ostream* out) { *out << row.quirk; }

class VersionAmongOtherArgumentsTest : public ::testing::TestWithParam<StartRow> {};

TEST_P(VersionAmongOtherArgumentsTest, StartsTheUtility) {
  std::vector<std::string> argv = {VANTREL_APP_PATH};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const testing::ProcessResult result = testing::RunProcess(argv, kNoDisplay);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, StartsWith("vantrel: "));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, VersionAmongOtherArgumentsTest,
    ::testing::Values(StartRow{"WithInArvelAfter", {"--version", "IN_ARVEL"}},
                      StartRow{"WithInArvelBefore", {"IN_ARVEL", "--version"}},
                      StartRow{"HelpWithInArvel", {"IN_ARVEL", "--help"}},
                      StartRow{"LetterCaseDiffers", {"--Version"}},
                      StartRow{"WithAValue", {"--version=1"}}),
    [](const auto& info) { return std::string(info.param.quirk); });

TEST(VersionTest, ToolVersionWithMoreWordsIsAnUnknownCommand) {
  const testing::ProcessResult result = testing::RunProcess({VANTREL_TOOL_PATH, "--version", "extra"});
  EXPECT_EQ(result.exit_code, 64);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("unknown command '--version'"));
}

}  // namespace
}  // namespace vantrel
