// The vantrel executable: a stand-alone start of the utility. "--version" or
// "--help" alone is answered on standard output without a display; any other
// arguments start the utility, which looks only for IN_ARVEL among them.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_info.h"
#include "app/startup.h"

namespace {

constexpr std::string_view kHelp =
    "usage: vantrel [IN_ARVEL]\n"
    "       vantrel --version | --help\n"
    "Moves session plans and presets between installations of Arvel through a menu of four actions.\n"
    "\n"
    "  IN_ARVEL     a start by Arvel itself: no check that Arvel is already running\n"
    "  --version    print the program's name and version\n"
    "  --help       print this help\n"
    "\n"
    "Other arguments are ignored. Exit codes: 0 after the menu, 2 or 3 when Arvel appears to be running,\n"
    "1 without a display.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto code = vantrel::app::AnswerInformationRequest(arguments, "vantrel", kHelp, std::cout)) return *code;
  try {
    return vantrel::app::RunStandalone(arguments);
  } catch (const std::exception& failure) {
    // Only a failure to start the toolkit (no display) gets here.
    std::cerr << "vantrel: " << failure.what() << '\n';
    return 1;
  }
}
