// The vantrel-prefs executable: the preferences editor, started as the
// utility is (refused while the host runs unless given IN_ARVEL). Exits with
// the editor's code: 0 after "Close preferences window", 255 (-1) after the
// window was closed, 4 or 5 when the definitions cannot be used and 1 when a
// page fails (the reason then in a message box and on standard error), 2 or 3
// from the guard, 1 for bad arguments or no display.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/prefs_program.h"
#include "app/startup.h"
#include "common/edict.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto target = vantrel::app::PrefsTargetFor(arguments, std::string(vantrel::common::kDefaultProgramFolder));
  if (!target) {
    std::cerr << "usage: vantrel-prefs [IN_ARVEL] [prefdict.pkl | configdict.pkl]\n";
    return 1;
  }
  try {
    return vantrel::app::RunGuarded(arguments, [&](vantrel::tk::Interp& interp) {
      return vantrel::app::RunPrefsEditor(interp, *target, std::cerr);
    });
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-prefs: " << failure.what() << '\n';
    return 1;
  }
}
