/*
 * Each of the four transfer actions ignores its edict and shows an information box over the main
 * window, titled with the action's name, saying that the action is not available in this build.
 */
#include "transfer/actions.h"

#include <string>

#include "tk/native_dialogs.h"

namespace vantrel::transfer {

namespace {

// The actions arrive one by one; until then the menu says so plainly
// instead of pretending to work.
void NotAvailable(const common::MainWindow& main_window, const std::string& title) {
  // The box offers only an OK button, so the call returns when the user dismisses it, and nothing
  // else is changed.
  tk::ShowMessageBox(main_window.window, {.type = tk::MessageBoxType::kOk,
                                          .icon = tk::MessageBoxIcon::kInfo,
                                          .title = title,
                                          .message = "This action is not available in this build."});
}

}  // namespace

// The edict parameter is unnamed and unused; the four actions differ only in the title passed on.
void CreateInstallableSessionPlan(const common::MainWindow& main_window, const common::Edict&) {
  NotAvailable(main_window, "Creating Installable Session Plan");
}

void InstallSessionPlan(const common::MainWindow& main_window, const common::Edict&) {
  NotAvailable(main_window, "Installing Session Plan");
}

void CreateInstallablePresets(const common::MainWindow& main_window, const common::Edict&) {
  NotAvailable(main_window, "Creating Installable Presets");
}

void InstallPresets(const common::MainWindow& main_window, const common::Edict&) {
  NotAvailable(main_window, "Installing Presets");
}

}  // namespace vantrel::transfer
