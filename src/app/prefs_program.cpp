#include "app/prefs_program.h"

#include "prefs/ui/gui_reporter.h"
#include "prefs/ui/pref_setup.h"
#include "tk/modal.h"
#include "tk/window.h"

namespace vantrel::app {

std::optional<PrefsTarget> PrefsTargetFor(const std::vector<std::string>& arguments,
                                          const std::string& program_folder) {
  const std::string definitions = program_folder + "\\BIN\\SETTINGS";
  std::optional<PrefsTarget> target =
      PrefsTarget{"prefdict.pkl", program_folder + "\\Preferences\\Settings", definitions};
  for (const std::string& argument : arguments) {
    if (argument == "IN_ARVEL") continue;
    if (argument == "configdict.pkl") {
      target = PrefsTarget{"configdict.pkl", definitions, definitions};
    } else if (argument != "prefdict.pkl") {
      return std::nullopt;
    }
  }
  return target;
}

int RunPrefsEditor(tk::Interp& interp, const PrefsTarget& target) {
  const tk::Window window = interp.Root().NewChild("preferences");
  interp.Call({"toplevel", window});
  interp.Call({"wm", "title", window, kPrefsWindowTitle});
  interp.Call({"wm", "geometry", window, "800x700+0+0"});
  tk::ShowNow(window);
  prefs::GuiPrefsReporter reporter(interp);
  const int code = prefs::PrefSetup(window, target.deffile, reporter,
                                    {.basepath = target.basepath, .deffilebase = target.deffilebase});
  window.Destroy();
  return code;
}

}  // namespace vantrel::app
