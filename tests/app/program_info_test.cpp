// Which arguments ask a program for its version or help: only "--version" or
// "--help" as the only argument, so that the host's start with IN_ARVEL, and
// every other argument the start ignores, stay as they were.

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_info.h"
#include "vantrel_version.h"

namespace vantrel::app {
namespace {

// One case: a name for the quirk tested, the arguments, and the request they should give.
struct RequestRow {
  const char* quirk;
  std::vector<std::string> arguments;
  InformationRequest expected;
};

// Lets the test output name each row by its quirk.
void PrintTo(const RequestRow& row, std::ostream* out) { *out << row.quirk; }

class InformationRequestTest : public ::testing::TestWithParam<RequestRow> {};

// A request counts only when the argument list has exactly one entry that equals "--version" or
// "--help" exactly.
TEST_P(InformationRequestTest, AsksOnlyWhenAlone) {
  EXPECT_EQ(InformationRequestFor(GetParam().arguments), GetParam().expected);
}

// Any second argument cancels a request, even IN_ARVEL or the same flag again; a case change, one
// dash, an "=value" or a trailing blank each give no request.
INSTANTIATE_TEST_SUITE_P(
    Rows, InformationRequestTest,
    ::testing::Values(RequestRow{"NoArguments", {}, InformationRequest::kNone},
                      RequestRow{"VersionAlone", {"--version"}, InformationRequest::kVersion},
                      RequestRow{"HelpAlone", {"--help"}, InformationRequest::kHelp},
                      RequestRow{"HostStart", {"IN_ARVEL"}, InformationRequest::kNone},
                      RequestRow{"VersionWithHostStart", {"--version", "IN_ARVEL"}, InformationRequest::kNone},
                      RequestRow{"HostStartWithHelp", {"IN_ARVEL", "--help"}, InformationRequest::kNone},
                      RequestRow{"VersionTwice", {"--version", "--version"}, InformationRequest::kNone},
                      RequestRow{"LetterCaseDiffers", {"--Version"}, InformationRequest::kNone},
                      RequestRow{"SingleDash", {"-version"}, InformationRequest::kNone},
                      RequestRow{"WithAValue", {"--version=1"}, InformationRequest::kNone},
                      RequestRow{"TrailingBlank", {"--help "}, InformationRequest::kNone}),
    [](const auto& info) { return std::string(info.param.quirk); });

// Version writes the program name, a blank, kVersion and a newline; help writes the usage text
// unchanged; both return 0. Without a request it returns no code and writes nothing, so the caller
// goes on with its normal start.
TEST(AnswerInformationRequestTest, PrintsTheVersionLineOrTheHelpOrNothing) {
  std::ostringstream version;
  EXPECT_EQ(AnswerInformationRequest({"--version"}, "vantrel-prefs", "usage\n", version), 0);
  EXPECT_EQ(version.str(), std::string("vantrel-prefs ") + kVersion + "\n");

  std::ostringstream help;
  EXPECT_EQ(AnswerInformationRequest({"--help"}, "vantrel-prefs", "usage\n", help), 0);
  EXPECT_EQ(help.str(), "usage\n");

  std::ostringstream start;
  EXPECT_EQ(AnswerInformationRequest({"IN_ARVEL"}, "vantrel-prefs", "usage\n", start), std::nullopt);
  EXPECT_EQ(start.str(), "");
}

// With badbit set the write fails, so a valid request still returns 1 instead of 0.
TEST(AnswerInformationRequestTest, OutputThatCannotBeWrittenAnswersOne) {
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_EQ(AnswerInformationRequest({"--version"}, "vantrel", "usage\n", broken), 1);
}

}  // namespace
}  // namespace vantrel::app
