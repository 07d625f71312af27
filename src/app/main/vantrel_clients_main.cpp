// The vantrel-clients executable: creating and editing clients, started as
// the utility is (refused while the host runs unless given IN_ARVEL). Exits
// with 0, 2 or 3 from the guard, 1 for bad arguments or no display.
// "--version" or "--help" alone is answered without a display.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/clients_program.h"
#include "app/program_info.h"
#include "app/startup.h"

namespace {

constexpr std::string_view kHelp =
    "usage: vantrel-clients [IN_ARVEL]\n"
    "       vantrel-clients --version | --help\n"
    "Creates and edits Arvel's clients.\n"
    "\n"
    "  IN_ARVEL     a start by Arvel itself: no check that Arvel is already running\n"
    "  --version    print the program's name and version\n"
    "  --help       print this help\n"
    "\n"
    "Exit codes: 0 after \"Done\", 2 or 3 when Arvel appears to be running, 1 for other arguments\n"
    "or without a display.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto code = vantrel::app::AnswerInformationRequest(arguments, "vantrel-clients", kHelp, std::cout)) {
    return *code;
  }
  for (const std::string& argument : arguments) {
    if (argument != "IN_ARVEL") {
      std::cerr << "usage: vantrel-clients [IN_ARVEL] | --version | --help\n";
      return 1;
    }
  }
  try {
    return vantrel::app::RunGuarded(arguments,
                                    [](vantrel::tk::Interp& interp) { return vantrel::app::RunClientsProgram(interp); });
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-clients: " << failure.what() << '\n';
    return 1;
  }
}
