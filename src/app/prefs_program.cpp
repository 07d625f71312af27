/*
 * Picks which preference definitions to edit and runs the editor on them. PrefsTargetFor maps the
 * arguments to a PrefsTarget. By default this is prefdict.pkl with values in the value folder;
 * configdict.pkl instead keeps its values in the definition folder. Both share the installation's
 * lock file. RunPrefsEditor opens a preferences toplevel and runs PrefSetup in it. It destroys the
 * window if it still exists, then reports failures on the given stream and in an error box.
 */
#include "app/prefs_program.h"

#include "common/installation.h"
#include "common/installation_lock.h"
#include "prefs/ui/gui_reporter.h"
#include "prefs/ui/pref_setup.h"
#include "tk/modal.h"
#include "tk/native_dialogs.h"
#include "tk/window.h"

namespace vantrel::app {

std::optional<PrefsTarget> PrefsTargetFor(const std::vector<std::string>& arguments,
                                          const std::string& program_folder) {
  const common::Installation installation(program_folder);
  const std::string definitions = installation.DefinitionFolder().str();
  const std::string lock = common::InstallLockFile(installation).str();
  std::optional<PrefsTarget> target =
      PrefsTarget{"prefdict.pkl", installation.ValueFolder().str(), definitions, lock};
  // Once configdict.pkl is seen it stays chosen, because prefdict.pkl is only skipped:
  // "configdict.pkl prefdict.pkl" still edits configdict.pkl. Any other word yields no target.
  for (const std::string& argument : arguments) {
    if (argument == "IN_ARVEL") continue;
    if (argument == "configdict.pkl") {
      target = PrefsTarget{"configdict.pkl", definitions, definitions, lock};
    } else if (argument != "prefdict.pkl") {
      return std::nullopt;
    }
  }
  return target;
}

int RunPrefsEditor(tk::Interp& interp, const PrefsTarget& target, std::ostream& errors) {
  const tk::Window window = interp.Root().NewChild("preferences");
  interp.Call({"toplevel", window});
  interp.Call({"wm", "title", window, kPrefsWindowTitle});
  interp.Call({"wm", "geometry", window, "800x700+0+0"});
  tk::ShowNow(window);
  prefs::GuiPrefsReporter reporter(interp);
  std::string reason;
  int code = 0;
  try {
    code = prefs::PrefSetup(window, target.deffile, reporter,
                            {.basepath = target.basepath,
                             .deffilebase = target.deffilebase,
                             .failure_reason = &reason,
                             .lock_file = target.lock_file});
  } catch (const std::exception& failure) {
    reason = std::string("The preferences cannot be shown: ") + failure.what();
    // A thrown failure becomes kPrefsProgramFailed, carrying its message as the reason.
    code = kPrefsProgramFailed;
  }
  // The window may already be gone, so it is destroyed only when it still exists.
  if (window.Exists()) window.Destroy();
  // Only the two open or decode codes and a thrown failure are reported. The reason is flushed to
  // the stream before the modal box, so it appears even while the box waits.
  if (code == prefs::kPrefSetupCannotOpen || code == prefs::kPrefSetupCannotDecode || code == kPrefsProgramFailed) {
    errors << "vantrel-prefs: " << reason << '\n' << std::flush;
    tk::ShowMessageBox(interp.Root(), {.type = tk::MessageBoxType::kOk,
                                       .icon = tk::MessageBoxIcon::kError,
                                       .title = kPrefsWindowTitle,
                                       .message = reason});
  }
  return code;
}

}  // namespace vantrel::app
