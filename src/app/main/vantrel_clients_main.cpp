// The vantrel-clients executable: creating and editing clients, started as
// the utility is (refused while the host runs unless given IN_ARVEL). Exits
// with 0, 2 or 3 from the guard, 1 for bad arguments or no display.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/clients_program.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  for (const std::string& argument : arguments) {
    if (argument != "IN_ARVEL") {
      std::cerr << "usage: vantrel-clients [IN_ARVEL]\n";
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
