#include "app/main_menu.h"

#include "clients/layouts.h"
#include "clients/registry.h"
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

common::Edict StandaloneEdict(const std::string& program_folder) {
  common::Edict edict;
  edict.SetText("PROGRAMPATH", program_folder);
  edict.SetText("DATAPATH", program_folder + "\\CLIENTS");
  edict.SetText("RAWPATH", program_folder + "\\CLIENTS");
  edict.SetText("ARCHIVES", program_folder + "\\ARCHIVES");
  edict.SetText("EXPORTPATH", program_folder + "\\Export");
  edict.SetText("PRINTPATH", program_folder + "\\Print");
  edict.SetText("RESULTSPATH", program_folder + "\\Results");
  edict.SetText("IDPATH", "A:\\");
  edict.SetSettings(formats::StreamValue::Dict());
  edict.SetFixFont({"Lucida Console", 10});
  return edict;
}

std::optional<std::string> ShowMenuOnce(const common::MainWindow& main_window) {
  tk::MessageDialog dialog(main_window.window, {.title = kMenuTitle,
                                                .text = "",
                                                .buttons = {},
                                                .button_box_side = tk::ButtonBoxSide::kEast,
                                                .geometry = kMenuGeometry});
  dialog.message().Configure({"-background", kMenuBackground});
  dialog.main_area().Configure({"-background", kMenuBackground});
  smart_buttonlist(dialog, MenuEntries());
  tk::PinGeometry(dialog.toplevel(), kMenuGeometry);
  return dialog.Activate();
}

void main(tk::Interp& interp, std::optional<tk::Window> root, std::optional<common::Edict> edict,
          const std::vector<MenuActionEntry>& actions) {
  (void)root;  // the main window always hangs from the application's root window
  if (!edict) edict = StandaloneEdict(kProgramFolder);
  clients::fixup_lookups(edict->TextOr("PROGRAMPATH", kProgramFolder) + "\\BIN\\Protocol\\seqdb.dat");
  clients::SetEdict(*edict);
  const common::MainWindow main_window = common::CreateMainWindow(interp);

  while (true) {
    const std::optional<int> choice = DispatchAnswer(ShowMenuOnce(main_window));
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

}  // namespace vantrel::app
