#include "transfer/ui/actions.h"

#include <string>

#include "clients/ui/layout_dialogs.h"
#include "platform/files.h"
#include "tk/native_dialogs.h"
#include "tk/text.h"
#include "transfer/packages.h"
#include "transfer/presets.h"
#include "transfer/ui/preset_dialogs.h"

namespace vantrel::transfer {

namespace {

// Reports as the message boxes of the action.
class MessageBoxReporter : public Reporter {
 public:
  explicit MessageBoxReporter(tk::Window parent) : parent_(parent) {}
  void Error(std::string_view title, std::string_view text) override { Show(tk::MessageBoxIcon::kError, title, text); }
  void Info(std::string_view title, std::string_view text) override { Show(tk::MessageBoxIcon::kInfo, title, text); }

 private:
  void Show(tk::MessageBoxIcon icon, std::string_view title, std::string_view text) {
    tk::ShowMessageBox(parent_, {.type = tk::MessageBoxType::kOk,
                                 .icon = icon,
                                 .title = std::string(title),
                                 .message = std::string(text)});
  }
  tk::Window parent_;
};

// The export folder as a host path for the file dialogs; "" (the platform's
// choice) when it has no mapping.
std::string ExportFolder(const common::Edict& edict) {
  const std::optional<std::string> folder = edict.Text("EXPORTPATH");
  if (!folder) return {};
  try {
    return platform::ResolveHostPath(*folder);
  } catch (const platform::FileError&) {
    return {};
  }
}

std::string Shown(const PackageTitle& title) { return title.unicode ? title.data : tk::HostToUtf8(title.data); }

// The actions arrive one by one; until then the menu says so plainly
// instead of pretending to work.
void NotAvailable(const common::MainWindow& main_window, const std::string& title) {
  tk::ShowMessageBox(main_window.window, {.type = tk::MessageBoxType::kOk,
                                          .icon = tk::MessageBoxIcon::kInfo,
                                          .title = title,
                                          .message = "This action is not available in this build."});
}

}  // namespace

void CreateInstallableSessionPlan(const common::MainWindow& main_window, const common::Edict&) {
  NotAvailable(main_window, "Creating Installable Session Plan");
}

void InstallSessionPlan(const common::MainWindow& main_window, const common::Edict&) {
  NotAvailable(main_window, "Installing Session Plan");
}

void CreateInstallablePresets(const common::MainWindow& main_window, const common::Edict& edict) {
  const tk::Window parent = main_window.window;
  MessageBoxReporter reporter(parent);
  const std::optional<std::string> pclass =
      clients::SelectProtocol(parent, "Select Protocol Class of Presets to Export", "Cancel");
  if (!pclass) return;
  const std::optional<std::vector<std::string>> codes = GetSelectedLayouts(parent);
  if (!codes) return;

  PresetPackage package;
  try {
    package.layouts = CollectPresets(edict.TextOr("PROGRAMPATH", ""), *pclass, *codes);
  } catch (const PresetFileError& error) {
    reporter.Error(kExportPresetsTitle, std::string(error.what()) + "\n\nNo package was written.");
    return;
  }
  if (package.layouts.empty()) return;

  const std::optional<std::string> typed = GetTitle(parent, "Purpose for presets");
  if (!typed) return;
  const std::optional<std::string> title = TrimmedTitle(*typed);
  if (!title) return;
  package.title = TitleFromTyped(*title);
  package.pclass = *pclass;

  const std::optional<std::string> destination =
      tk::AskSaveFile(parent, {.title = "Select a filename to write PRX to",
                               .file_types = {{"Installable Preset files", {".PRX"}}, {"All files", {"*"}}},
                               .initial_dir = ExportFolder(edict),
                               .default_extension = ".PRX"});
  if (!destination) return;
  FinishPresetExport(package, *destination, reporter);
}

void InstallPresets(const common::MainWindow& main_window, const common::Edict& edict) {
  const tk::Window parent = main_window.window;
  MessageBoxReporter reporter(parent);
  const std::optional<std::string> source =
      tk::AskOpenFile(parent, {.title = "Select a filename to read PRX from",
                               .file_types = {{"Installable Presets", {".PRX"}}, {"All files", {"*"}}},
                               .initial_dir = ExportFolder(edict),
                               .default_extension = ".PRX"});
  if (!source) return;
  PresetPackage package;
  try {
    package = ReadPresetPackage(*source);
  } catch (const PackageError& error) {
    reporter.Error(kInstallPresetsTitle, error.what());
    return;
  }
  const std::string prompt = "This " + tk::HostToUtf8(package.pclass) + " presets file : " + Shown(package.title) +
                             "\n\nSelect Protocol Class of Presets to install";
  const std::optional<std::string> chosen = clients::SelectProtocol(parent, prompt, "Cancel");
  if (!chosen) return;
  InstallPresetPackage(edict.TextOr("PROGRAMPATH", ""), package, *chosen, reporter);
}

}  // namespace vantrel::transfer
