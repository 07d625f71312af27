#pragma once
// The utility's entry: the environment, the layout catalogue, the main window
// and the main menu loop, for a stand-alone start and for a host that runs
// the menu in its own process.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/menu_panel.h"
#include "common/edict.h"
#include "common/ui/main_window.h"
#include "tk/interp.h"

namespace vantrel::app {

// The title of the menu dialog.
inline constexpr const char* kMenuTitle = "Arvel Vantrel Menu 3.2";
// Where the menu stands, and its size; it is held there.
inline constexpr const char* kMenuGeometry = "800x600+0+0";
// The background of the menu's main area.
inline constexpr const char* kMenuBackground = "#d9c9ff";

// The five entries of the main menu: label and help lines.
const std::vector<MenuEntry>& MenuEntries();

// One action of the menu: runs to its end with the main window as the parent
// of its dialogs.
using MenuAction = std::function<void(const common::MainWindow& main_window, const common::Edict& edict)>;

struct MenuActionEntry {
  std::string name;  // the action's title, used to report an unexpected failure
  MenuAction run;
};

// The four actions, answers "0" to "3": the transfer actions of the product.
std::vector<MenuActionEntry> DefaultMenuActions();

// What a menu answer asks for: the index of an action (0 to 3), or no value
// to end the loop ("4", a closed window, or anything that is not a number
// of at most two digits from 0 to 3).
std::optional<int> DispatchAnswer(const std::optional<std::string>& answer);

// The default folders under `program_folder`, an empty "SETTINGS" and
// "FIXFONT" ("Lucida Console", 10), without reading the host's settings: an
// environment for tests and for hosts that have no settings to offer.
common::Edict StandaloneEdict(const std::string& program_folder);

// The environment of a start without a host-given edict: the host's
// settings and folders under common::kDefaultProgramFolder (their messages
// hang from the hidden root window) and "FIXFONT" ("Lucida Console", 10).
common::Edict HostEdict(tk::Interp& interp);

// Runs the menu: with no `edict`, builds the stand-alone one for
// common::kDefaultProgramFolder from the host's settings (ReadSomeEnvSettings,
// whose messages hang from the hidden root) and adds "FIXFONT"; loads the layout
// catalogue from the installation's sequence database
// (common::Installation::SequenceDatabase); hands edict to the client
// registry; makes the main window under the application's root window; then
// shows the menu until "Done" or a closed menu. An action that fails
// unexpectedly is reported in an error box titled with its name, and the
// menu comes back. `actions` replaces the transfer actions (tests).
void RunMenu(tk::Interp& interp, std::optional<common::Edict> edict = std::nullopt,
             const std::vector<MenuActionEntry>& actions = DefaultMenuActions());

// The entry a host calls to run the menu in its own process: RunMenu with
// the host's `edict`. `root`, the host's root window, is accepted for the
// host's sake and not used: the main window always hangs from the
// application's root window.
void main(tk::Interp& interp, std::optional<tk::Window> root = std::nullopt,
          std::optional<common::Edict> edict = std::nullopt);

// Builds one menu dialog on `main_window` and waits for its answer.
std::optional<std::string> ShowMenuOnce(const common::MainWindow& main_window);

}  // namespace vantrel::app
