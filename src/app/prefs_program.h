#pragma once
// vantrel-prefs: the preferences editor on the host's definitions of the
// program folder, in a window of its own.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tk/interp.h"

namespace vantrel::app {

// The title of the editor's window.
inline constexpr const char* kPrefsWindowTitle = "Arvel Preferences";

// The exit code when the editor fails while it runs.
inline constexpr int kPrefsProgramFailed = 1;

// Which definitions to edit, from the arguments after the program name:
// "configdict.pkl" names the device settings (value files beside the
// definitions in BIN\SETTINGS); otherwise "prefdict.pkl" (value files in
// Preferences\Settings). Any other name is refused: no value.
struct PrefsTarget {
  std::string deffile;
  std::string basepath;
  std::string deffilebase;
  std::string lock_file = {};  // the installation's lock, held while a page is stored
  friend bool operator==(const PrefsTarget&, const PrefsTarget&) = default;
};
std::optional<PrefsTarget> PrefsTargetFor(const std::vector<std::string>& arguments,
                                          const std::string& program_folder);

// Opens the editor for `target` in a new 800 by 700 top-level window and
// answers the editor's code (prefs/ui/pref_setup.h). When the editor cannot
// run, the user started from a desktop must still learn why: the reason goes
// to `errors` and into an error message box titled kPrefsWindowTitle (through
// the native dialog provider), and the answer is the code: 4 or 5 when the
// definitions cannot be opened or used, 1 when a page fails (a value file
// that cannot be read or written).
int RunPrefsEditor(tk::Interp& interp, const PrefsTarget& target, std::ostream& errors);

}  // namespace vantrel::app
