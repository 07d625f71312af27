#pragma once
// vantrel-prefs: the preferences editor on the host's definitions of the
// program folder, in a window of its own.

#include <optional>
#include <string>
#include <vector>

#include "tk/interp.h"

namespace vantrel::app {

// The title of the editor's window.
inline constexpr const char* kPrefsWindowTitle = "Arvel Preferences";

// Which definitions to edit, from the arguments after the program name:
// "configdict.pkl" names the device settings (value files beside the
// definitions in BIN\SETTINGS); otherwise "prefdict.pkl" (value files in
// Preferences\Settings). Any other name is refused: no value.
struct PrefsTarget {
  std::string deffile;
  std::string basepath;
  std::string deffilebase;
};
std::optional<PrefsTarget> PrefsTargetFor(const std::vector<std::string>& arguments,
                                          const std::string& program_folder);

// Opens the editor for `target` in a new 800 by 700 top-level window and
// answers the editor's code (prefs/ui/pref_setup.h).
int RunPrefsEditor(tk::Interp& interp, const PrefsTarget& target);

}  // namespace vantrel::app
