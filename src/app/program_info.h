#pragma once
// What the utility's programs answer before they start the toolkit: their
// version and their help, each asked for as the only argument, so that both
// work without a display and never take the guard.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

enum class InformationRequest { kNone, kVersion, kHelp };

// kVersion for "--version" and kHelp for "--help" when that is the only
// argument after the program name; kNone otherwise. The host starts the
// utility with IN_ARVEL and the start ignores every other argument, so
// "--version IN_ARVEL" stays a start by the host and "--Version" or
// "--version=1" stay ignored words.
InformationRequest InformationRequestFor(const std::vector<std::string>& arguments);

// "<program> <version>" and a line end: the answer to --version.
std::string VersionLine(std::string_view program);

// When `arguments` ask for the version or the help, prints the version line
// of `program` or `help` to `out` and answers the exit code: 0, or 1 when
// the output could not be written. Answers nothing for any other arguments,
// and then prints nothing.
std::optional<int> AnswerInformationRequest(const std::vector<std::string>& arguments, std::string_view program,
                                            std::string_view help, std::ostream& out);

}  // namespace vantrel::app
