// The vantrel-prefs executable: the preferences editor, started as the
// utility is (refused while the host runs unless given IN_ARVEL). Exits with
// the editor's code: 0 after "Close preferences window", 255 (-1) after the
// window was closed, 4 or 5 when the definitions cannot be used and 1 when a
// page fails (the reason then in a message box and on standard error), 2 or 3
// from the guard, 1 for bad arguments or no display. "--version" or "--help"
// alone is answered without a display.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_menu.h"
#include "app/prefs_program.h"
#include "app/program_info.h"
#include "app/recovery_notice.h"
#include "app/startup.h"
#include "common/edict.h"

namespace {

constexpr std::string_view kHelp =
    "usage: vantrel-prefs [IN_ARVEL] [prefdict.pkl | configdict.pkl]\n"
    "       vantrel-prefs --version | --help\n"
    "Edits Arvel's preferences, one tab per page of a definition file in BIN\\SETTINGS.\n"
    "\n"
    "  IN_ARVEL          a start by Arvel itself: no check that Arvel is already running\n"
    "  prefdict.pkl      the preference pages (the default)\n"
    "  configdict.pkl    the device pages, whose value files are in BIN\\SETTINGS\n"
    "  --version         print the program's name and version\n"
    "  --help            print this help\n"
    "\n"
    "Exit codes: 0 after \"Close preferences window\", 255 after the window was closed, 4 or 5 when\n"
    "the definitions cannot be used, 2 or 3 when Arvel appears to be running, 1 for other arguments,\n"
    "a failing page or no display.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto code = vantrel::app::AnswerInformationRequest(arguments, "vantrel-prefs", kHelp, std::cout)) {
    return *code;
  }
  const auto target = vantrel::app::PrefsTargetFor(arguments, std::string(vantrel::common::kDefaultProgramFolder));
  if (!target) {
    std::cerr << "usage: vantrel-prefs [IN_ARVEL] [prefdict.pkl | configdict.pkl] | --version | --help\n";
    return 1;
  }
  try {
    return vantrel::app::RunGuarded(arguments, [&](vantrel::tk::Interp& interp) {
      const std::string program(vantrel::common::kDefaultProgramFolder);
      vantrel::app::RecoverOnStart(interp, vantrel::app::StandaloneEdict(program));
      return vantrel::app::RunPrefsEditor(interp, *target, std::cerr);
    });
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-prefs: " << failure.what() << '\n';
    return 1;
  }
}
