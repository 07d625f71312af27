#include "prefs/ui/gui_reporter.h"

#include "tk/message_dialog.h"
#include "tk/native_dialogs.h"

namespace vantrel::prefs {

void GuiPrefsReporter::ConfigurationError(const std::string& message) {
  tk::ShowMessageBox(interp_.Root(), {.type = tk::MessageBoxType::kOk,
                                      .icon = tk::MessageBoxIcon::kError,
                                      .title = "Configuration Error",
                                      .message = message});
}

void GuiPrefsReporter::InvalidDataPaths(const std::string& message) {
  // "OK" is the default button, so the Return key closes the message too.
  tk::MessageDialog dialog(interp_.Root(),
                           {.title = "", .text = message, .buttons = {"OK"}, .default_button = "OK"});
  (void)dialog.Activate();  // closed by the button, the Return key or the close box alike
}

void GuiPrefsReporter::SettingsProblem(const std::string& title, const std::string& message) {
  tk::ShowMessageBox(interp_.Root(), {.type = tk::MessageBoxType::kOk,
                                      .icon = tk::MessageBoxIcon::kError,
                                      .title = title,
                                      .message = message});
}

}  // namespace vantrel::prefs
