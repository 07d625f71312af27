#include "app/main_menu.h"
#include "app/recovery_notice.h"

#include "clients/layouts.h"
#include "clients/registry_environment.h"
#include "common/installation.h"
#include "prefs/env_settings.h"
#include "prefs/ui/gui_reporter.h"
#include "tk/geometry.h"
#include "tk/native_dialogs.h"
#include "transfer/ui/actions.h"

namespace vantrel::app {

const std::vector<MenuEntry>& MenuEntries() {
  static const std::vector<MenuEntry> entries = {
      {"Create Installable Session Plan from Existing Client\n",
       {"This lets you select a session plan from a client and creates a file that can be installed elsewhere\n",
        "Steps", "1. Select source client", "2. Select layout", "3. Enter title of session plan",
        "4.  Enter destination filename", "SUCCESS!"}},
      {"Install Session Plan ",
       {"This copies the session plan from the selected file to a client or pool of plans\n", "Steps",
        "1. Select source SPX file", "2. Verify the title is the one you want",
        "3. Select destination client or custom plan pool", "Success!"}},
      {"Create Installable Presets from Existing Presets",
       {"Creates a file of presets that can be installed in the list of presets.\n", "Steps",
        "1. Select protocol class", "2. Select layouts", "3. Enter purpose for preset",
        "4. Enter destination filename", "Success"}},
      {"Install Presets\n (You select protocol class)",
       {"Presets represent a single setup stage to be selected when editing a session plan\n", "Steps",
        "1. Select PRX file", "2. Select protocol class", "Success"}},
      {"Done", {"Exit this utility"}},
  };
  return entries;
}

std::vector<MenuActionEntry> DefaultMenuActions() {
  return {
      {"Creating Installable Session Plan", transfer::CreateInstallableSessionPlan},
      {"Installing Session Plan", transfer::InstallSessionPlan},
      {"Creating Installable Presets", transfer::CreateInstallablePresets},
      {"Installing Presets", transfer::InstallPresets},
  };
}

std::optional<int> DispatchAnswer(const std::optional<std::string>& answer) {
  if (!answer || answer->empty() || answer->size() > 2) return std::nullopt;
  int number = 0;
  for (const char c : *answer) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > 3) return std::nullopt;
  return number;
}

namespace {
const common::FontSpec kFixFont{"Lucida Console", 10};
}  // namespace

common::Edict HostEdict(tk::Interp& interp) {
  prefs::GuiPrefsReporter reporter(interp);
  common::Edict edict = prefs::ReadSomeEnvSettings(std::string(common::kDefaultProgramFolder), reporter);
  edict.SetFixFont(kFixFont);
  return edict;
}

common::Edict StandaloneEdict(const std::string& program_folder) {
  common::Edict edict;
  common::SetDefaultFolders(edict, program_folder);
  edict.SetSettings(formats::StreamValue::Dict());
  edict.SetFixFont(kFixFont);
  return edict;
}

namespace {

// The menu dialog now waiting for its answer, if any: closing the main
// window ends it.
struct MenuSession {
  tk::MessageDialog* menu = nullptr;
};

std::optional<std::string> RunMenuDialog(const common::MainWindow& main_window, MenuSession& session) {
  // The menu shows one font, its buttons'; made in it, the empty message
  // (whose line is as high in it as in Tk's default font) and the help
  // labels need no other.
  tk::MessageDialog dialog(main_window.window, {.title = kMenuTitle,
                                                .text = "",
                                                .font = MenuButtonFont(main_window.window.interp()),
                                                .buttons = {},
                                                .button_box_side = tk::ButtonBoxSide::kEast,
                                                .geometry = kMenuGeometry});
  dialog.message().Configure({"-background", kMenuBackground});
  dialog.main_area().Configure({"-background", kMenuBackground});
  smart_buttonlist(dialog, MenuEntries());
  tk::PinGeometry(dialog.toplevel(), kMenuGeometry);
  session.menu = &dialog;
  struct Clear {
    MenuSession& session;
    ~Clear() { session.menu = nullptr; }
  } clear{session};
  return dialog.Activate();
}

// Closing the main window while the menu waits ends the menu as "Done" does.
// While an action runs, its box is in front and holds the grab; the close is
// refused with the bell and the box is brought forward, as a window that
// owns a modal box does not close under it.
void OnMainWindowClose(tk::Interp& interp, const common::MainWindow& main_window, MenuSession& session) {
  if (session.menu != nullptr) {
    session.menu->End(std::nullopt);
    return;
  }
  interp.Call({"bell", "-displayof", main_window.window});
  const std::vector<std::string> grabs = interp.Call({"grab", "current"}).Strings();
  if (grabs.empty()) return;
  const std::string box = interp.Call({"winfo", "toplevel", grabs.front()}).String();
  interp.Call({"raise", box});
  // Back to the widget of the box that had the focus, so its keys still work.
  interp.Call({"focus", interp.Call({"focus", "-lastfor", box})});
}

}  // namespace

std::optional<std::string> ShowMenuOnce(const common::MainWindow& main_window) {
  MenuSession session;
  return RunMenuDialog(main_window, session);
}

void RunMenu(tk::Interp& interp, std::optional<common::Edict> edict, const std::vector<MenuActionEntry>& actions) {
  if (!edict) edict = HostEdict(interp);
  clients::fixup_lookups(common::Installation::FromEdict(*edict).SequenceDatabase().str());
  clients::SetEdict(*edict);
  RecoverOnStart(interp, *edict);
  const common::MainWindow main_window = common::CreateMainWindow(interp);
  MenuSession session;
  const tk::CommandHandle on_close =
      interp.CreateCommand(interp.UniqueCommandName("main_window_close"),
                           [&](const tk::CommandArgs&) { OnMainWindowClose(interp, main_window, session); });
  interp.Call({"wm", "protocol", main_window.window, "WM_DELETE_WINDOW", tk::List{on_close.name()}});

  // The main window only goes away here, unless a host destroys it; the
  // menu cannot stand without its parent.
  while (main_window.window.Exists()) {
    const std::optional<int> choice = DispatchAnswer(RunMenuDialog(main_window, session));
    if (!choice || static_cast<size_t>(*choice) >= actions.size()) break;
    const MenuActionEntry& action = actions[static_cast<size_t>(*choice)];
    try {
      action.run(main_window, *edict);
    } catch (const std::exception& failure) {
      // The menu must come back whatever an action does; the user learns
      // what went wrong and can go on.
      tk::ShowMessageBox(interp.Root(), {.type = tk::MessageBoxType::kOk,
                                         .icon = tk::MessageBoxIcon::kError,
                                         .title = action.name,
                                         .message = failure.what()});
    }
  }
  main_window.window.Destroy();
}

void main(tk::Interp& interp, std::optional<tk::Window> root, std::optional<common::Edict> edict) {
  (void)root;
  RunMenu(interp, std::move(edict));
}

}  // namespace vantrel::app
