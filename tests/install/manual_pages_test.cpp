// Each program's manual page names every command and option that the
// program's --help names, read from the built program at test time, so that
// a command added to a program fails here until its page describes it.

#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "install/manual_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ProgramRow {
  const char* name;
  const char* path;
};

void PrintTo(const ProgramRow& row, std::ostream* out) { *out << row.name; }

class ManualPageTest : public ::testing::TestWithParam<ProgramRow> {};

TEST_P(ManualPageTest, NamesEveryCommandAndOptionOfTheHelp) {
  const ProgramRow& row = GetParam();
  // Without a display, so that the help is shown before any toolkit starts.
  const testing::ProcessResult help = testing::RunProcess({row.path, "--help"}, {{"DISPLAY", ""}});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  const std::vector<std::string> terms = testing::TermsOfHelp(row.name, help.out);
  // The help names at least its own --version and --help; fewer means it
  // was not read as help at all.
  ASSERT_GE(terms.size(), 2u) << help.out;
  const std::string page = testing::ReadFileBytes(std::string(VANTREL_PACKAGING_DIR) + "/man/" + row.name + ".1");
  EXPECT_THAT(testing::MissingFromManual(row.name, help.out, page), IsEmpty()) << "--help of " << row.name << ":\n"
                                                                                  << help.out;
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPageTest,
                         ::testing::Values(ProgramRow{"vantrel", VANTREL_APP_PATH},
                                           ProgramRow{"vantrel-tool", VANTREL_TOOL_PATH},
                                           ProgramRow{"vantrel-clients", VANTREL_CLIENTS_PATH},
                                           ProgramRow{"vantrel-prefs", VANTREL_PREFS_PATH}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

// The check itself, on small pages: each row a way that a page can fall
// short of its help, or a way of writing roff that must still count.
struct CheckRow {
  const char* quirk;
  const char* help;
  const char* roff;
  std::vector<std::string> missing;
};

void PrintTo(const CheckRow& row, std::ostream* out) { *out << row.quirk; }

class ManualCheckTest : public ::testing::TestWithParam<CheckRow> {};

TEST_P(ManualCheckTest, FindsWhatThePageLeavesOut) {
  const CheckRow& row = GetParam();
  EXPECT_EQ(testing::MissingFromManual("prog", row.help, row.roff), row.missing);
}

INSTANTIATE_TEST_SUITE_P(
    Quirks, ManualCheckTest,
    ::testing::Values(
        CheckRow{"EscapedHyphensCount", "usage: prog --version | --help\n", ".B prog \\-\\-version\n.B \\-\\-help\n", {}},
        CheckRow{"MissingOption", "usage: prog [--sham] FILE\n       prog --help\n", ".B \\-\\-help\n", {"--sham"}},
        CheckRow{"LongerOptionDoesNotCount", "usage: prog --form FORM\n", ".B \\-\\-format\n", {"--form"}},
        CheckRow{"MissingCommand",
                 "usage:\n  prog guid new    print a GUID\n  prog guid decode CODE    print a GUID\n",
                 ".B prog guid new\n.BI \"prog guid encode \" CODE\n",
                 {"prog guid decode"}},
        CheckRow{"CommandAcrossFontChanges", "  prog stream show [--text-mode] FILE    print\n",
                 ".BI \"prog stream show \" \"\\fR[\\fB\\-\\-text\\-mode\\fR]\\fI FILE\"\n", {}},
        CheckRow{"AlternatingFontsRunTogether", "  prog clients list    print\n", ".BR prog \" clients\" \" list\"\n", {}},
        CheckRow{"AlternatingFontsDoNotInventBlanks", "  prog clients list    print\n", ".BR prog clients list\n",
                 {"prog clients list"}},
        CheckRow{"IndentedArgumentTerm", "usage: prog [IN_ARVEL]\n\n  IN_ARVEL    started by the host\n",
                 ".SH OPTIONS\n.TP\n.B IN_ARVELX\n", {"IN_ARVEL"}},
        CheckRow{"DescriptionIsNotRead", "  prog show FILE    see --verbose elsewhere\n", ".B prog show\n", {}},
        CheckRow{"CommentDoesNotCount", "usage: prog --sham\n", ".\\\" --sham\n", {"--sham"}},
        CheckRow{"ProseLineIsNotATerm", "Moves plans between installations.\n", ".SH NAME\n", {}}),
    [](const auto& info) { return std::string(info.param.quirk); });

TEST(ManualTextTest, ReadsRequestsEscapesAndBlanksAsAReader) {
  EXPECT_EQ(testing::ManualText(".TH X 1\n.SH NAME\nprog \\- does\\ \\fBthings\\fR\n.RB [ IN_ARVEL ]\nin C:\\eArvel\n"),
            "X 1 NAME prog - does things [IN_ARVEL] in C:\\Arvel");
  EXPECT_THAT(testing::TermsOfHelp("prog", "usage: prog sub cmd [-h] X  text --not\n  -v    verbose\n"),
              ElementsAre("prog sub cmd", "-h", "-v"));
}

}  // namespace
}  // namespace vantrel
