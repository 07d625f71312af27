/*
 * Answers the --version and --help requests before anything else starts: InformationRequestFor
 * classifies the arguments, and AnswerInformationRequest prints the version line or the help text
 * and turns the stream's state into the exit code.
 */
#include "app/program_info.h"

#include <ostream>

#include "vantrel_version.h"

namespace vantrel::app {

InformationRequest InformationRequestFor(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return InformationRequest::kNone;
  if (arguments[0] == "--version") return InformationRequest::kVersion;
  if (arguments[0] == "--help") return InformationRequest::kHelp;
  return InformationRequest::kNone;
}

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += ' ';
  line += kVersion;
  line += '\n';
  return line;
}

std::optional<int> AnswerInformationRequest(const std::vector<std::string>& arguments, std::string_view program,
                                            std::string_view help, std::ostream& out) {
  switch (InformationRequestFor(arguments)) {
    case InformationRequest::kNone:
      return std::nullopt;
    case InformationRequest::kVersion:
      out << VersionLine(program);
      break;
    case InformationRequest::kHelp:
      out << help;
      break;
  }
  out.flush();
  // After the flush, a stream whose write or flush failed tests false, so a closed or full output
  // yields 1 rather than 0.
  return out ? 0 : 1;
}

}  // namespace vantrel::app
