/*
 * Runs the recovery of an interrupted install in the edict's installation at start and reports the
 * outcome in one message box: an information box on success, an error box when recovery throws.
 */
#include "app/recovery_notice.h"

#include <optional>
#include <string>

#include "common/installation.h"
#include "tk/native_dialogs.h"
#include "transfer/install_transaction.h"

namespace vantrel::app {

void RecoverOnStart(tk::Interp& interp, const common::Edict& edict) {
  const common::Installation installation = common::Installation::FromEdict(edict);
  std::string text;
  tk::MessageBoxIcon icon = tk::MessageBoxIcon::kInfo;
  try {
    const std::optional<transfer::Recovery> recovery = transfer::RecoverInterruptedInstall(installation);
    // No journal to put back: returns before any box is shown.
    if (!recovery) return;
    text = transfer::RecoveryText(installation, *recovery);
  } catch (const transfer::InstallError& error) {
    text = error.what();
    icon = tk::MessageBoxIcon::kError;
  }
  tk::ShowMessageBox(interp.Root(),
                     {.type = tk::MessageBoxType::kOk, .icon = icon, .title = kRecoveryTitle, .message = text});
}

}  // namespace vantrel::app
