/*
 * Runs the clients utility. It takes the given edict or reads the host's settings, hands the edict
 * to the client registry and recovers on start. It then loops a three-button choice dialog over
 * the main window. A failure thrown by creating or editing a client is shown in an error box and
 * the choice returns. "Done" or a closed dialog ends the loop, and the main window is destroyed.
 */
#include "app/clients_program.h"

#include <exception>
#include <string>

#include "app/main_menu.h"
#include "app/recovery_notice.h"
#include "clients/registry_environment.h"
#include "clients/ui/client_creation.h"
#include "common/ui/main_window.h"
#include "tk/message_dialog.h"
#include "tk/native_dialogs.h"

namespace vantrel::app {

int RunClientsProgram(tk::Interp& interp, std::optional<common::Edict> edict) {
  if (!edict) edict = HostEdict(interp);
  clients::SetEdict(*edict);
  RecoverOnStart(interp, *edict);
  const common::MainWindow main_window = common::CreateMainWindow(interp);
  for (;;) {
    tk::MessageDialog choice(main_window.window, {.title = kClientsTitle,
                                                  .text = kClientsText,
                                                  .buttons = {kNewClientButton, kEditClientButton, kClientsDoneButton}});
    const std::optional<std::string> answer = choice.Activate();
    // A closed dialog gives no answer, which equals neither label, so closing it ends the loop as
    // "Done" does.
    if (answer != kNewClientButton && answer != kEditClientButton) break;
    try {
      // Only these two labels reach here, so the else branch always means "Edit client".
      if (answer == kNewClientButton) {
        clients::CreateNewClient(main_window, *edict);
      } else {
        clients::EditClient(main_window, *edict);
      }
    } catch (const std::exception& failure) {
      // The choice must come back whatever an operation does.
      tk::ShowMessageBox(interp.Root(), {.type = tk::MessageBoxType::kOk,
                                         .icon = tk::MessageBoxIcon::kError,
                                         .title = *answer,
                                         .message = failure.what()});
    }
  }
  main_window.window.Destroy();
  return 0;
}

}  // namespace vantrel::app
