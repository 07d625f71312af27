/*
 * Runs the four transfer actions of the main menu, each as a chain of modal questions that ends
 * silently at the first cancel. The export actions gather a package, which is either a client's
 * stage lines or a protocol class's presets. They then ask for a title and a save file and pass
 * the package to FinishSessionPlanExport or FinishPresetExport. The install actions read a package
 * through OpenPackage, ask where it goes, and pass it to FinishSessionPlanInstall or
 * InstallPresetPackage. Each action builds its own MessageBoxReporter on the main window, so
 * helpers and finishing calls report through OK boxes. A file dialog's answer becomes a host path
 * only through ChosenFile.
 */
#include "transfer/ui/actions.h"

#include <string>

#include "clients/ui/client_selection.h"
#include "common/installation.h"
#include "clients/ui/layout_dialogs.h"
#include "platform/files.h"
#include "tk/native_dialogs.h"
#include "tk/text.h"
#include "transfer/packages.h"
#include "transfer/presets.h"
#include "transfer/session_plans.h"
#include "transfer/ui/preset_dialogs.h"
#include "transfer/ui/session_plan_dialogs.h"

namespace vantrel::transfer {

namespace {

// Reports as the message boxes of the action.
class MessageBoxReporter : public Reporter {
 public:
  explicit MessageBoxReporter(tk::Window parent) : parent_(parent) {}
  void Error(std::string_view title, std::string_view text) override { Show(tk::MessageBoxIcon::kError, title, text); }
  void Info(std::string_view title, std::string_view text) override { Show(tk::MessageBoxIcon::kInfo, title, text); }

 private:
  // Errors and information both become a single OK box that differs only in its icon; title and
  // text are copied into strings because the request holds std::string fields.
  void Show(tk::MessageBoxIcon icon, std::string_view title, std::string_view text) {
    tk::ShowMessageBox(parent_, {.type = tk::MessageBoxType::kOk,
                                 .icon = icon,
                                 .title = std::string(title),
                                 .message = std::string(text)});
  }
  tk::Window parent_;
};

// The export folder as a host path for the file dialogs; "" (the platform's
// choice) when the installation names none or it has no mapping.
std::string ExportFolder(const common::Installation& installation) {
  const std::optional<common::Installation::Path>& folder = installation.ExportFolder();
  if (!folder) return {};
  // A FileError from the mapping is absorbed here, so a bad export setting only costs the dialogs
  // their starting folder and never ends the action.
  try {
    return platform::ResolveHostPathUtf8(folder->str());
  } catch (const platform::FileError&) {
    return {};
  }
}

// The file a dialog chose, as the path the file calls take (host bytes): the
// dialog answers UTF-8, and each name must reach the disk converted once. No
// value, told in an error box titled `action`, when the name holds a
// character that the host's file names cannot store.
std::optional<std::string> ChosenFile(const std::string& answer, Reporter& reporter, std::string_view action) {
  // HostPathFromUtf8 gives no value when some character has no host encoding; that same empty
  // optional is returned so the caller stops.
  std::optional<std::string> path = platform::HostPathFromUtf8(answer);
  if (!path) {
    // The box quotes the name in its UTF-8 form, as the user saw it in the dialog.
    reporter.Error(action, "The file " + answer +
                               " cannot be used: its name holds a character that Arvel's file names cannot store "
                               "(Windows-1252).\n\nNothing was written.");
  }
  return path;
}

// A package file dialog: the package's own type first, then "All files";
// the export folder shown first.
tk::FileDialogRequest PackageFileRequest(const common::Installation& installation, std::string title,
                                         std::string type_label, std::string extension) {
  // The extension serves both as the filter pattern for the package type and as the dialog's
  // default extension, for example ".SPX".
  return {.title = std::move(title),
          .file_types = {{std::move(type_label), {extension}}, {"All files", {"*"}}},
          .initial_dir = ExportFolder(installation),
          .default_extension = extension};
}

// The title prompt, trimmed; no value when it was cancelled, closed or left
// blank, which ends the action silently.
std::optional<PackageTitle> AskPackageTitle(tk::Window parent, const std::string& base,
                                            const std::optional<std::string>& extra = std::nullopt) {
  const std::optional<std::string> typed = GetTitle(parent, base, extra);
  if (!typed) return std::nullopt;
  // Trimming comes first, so a blank or all-space entry ends the action like Cancel, and
  // TitleFromTyped sees only the trimmed text.
  const std::optional<std::string> title = TrimmedTitle(*typed);
  if (!title) return std::nullopt;
  return TitleFromTyped(*title);
}

// The open dialog, then the package read with `read`; no value when the
// dialog was cancelled or the package was refused (told in an error box
// titled `action`).
template <typename Package>
std::optional<Package> OpenPackage(tk::Window parent, const tk::FileDialogRequest& request, Reporter& reporter,
                                   std::string_view action, Package (*read)(std::string_view)) {
  const std::optional<std::string> answer = tk::AskOpenFile(parent, request);
  if (!answer) return std::nullopt;
  const std::optional<std::string> source = ChosenFile(*answer, reporter, action);
  if (!source) return std::nullopt;
  // Only PackageError is turned into a box; any other exception from `read` leaves the action and
  // reaches its caller.
  try {
    // `read` gets the host path; the callers here pass ReadSessionPlanPackage or
    // ReadPresetPackage.
    return read(*source);
  } catch (const PackageError& error) {
    reporter.Error(action, error.what());
    return std::nullopt;
  }
}

}  // namespace

void CreateInstallableSessionPlan(const common::MainWindow& main_window, const common::Edict& edict) {
  const tk::Window parent = main_window.window;
  MessageBoxReporter reporter(parent);
  // Built once per action from the edict; the client plan path, the export folder and the
  // destinations below all come from it.
  const common::Installation installation = common::Installation::FromEdict(edict);
  const std::optional<formats::ConfigDict> client =
      clients::SelectClient(main_window, clients::ProtocolMode::kProtocol, edict, 1);
  if (!client) return;
  // A client record without either key ends the action with no message, before any layout is
  // asked.
  const std::string* id = client->Find("client.clientid");
  const std::string* pclass = client->Find("pcode");
  if (id == nullptr || pclass == nullptr) return;
  const std::optional<std::string> layout = clients::GetLayoutSelection(parent, *pclass, edict, "Cancel");
  if (!layout) return;

  SessionPlanPackage package;
  try {
    std::optional<std::vector<std::string>> lines =
        ReadStagesFile(installation.ClientPlan(*id, *pclass, *layout).str());
    // If ReadStagesFile answers no value, the action ends without a box; only a StagesFileError is
    // reported.
    if (!lines) return;
    package.stage = std::move(*lines);
  } catch (const StagesFileError& error) {
    // The failure is reported under the export title before the title or save dialogs open, so
    // nothing is asked in vain.
    reporter.Error(kExportSessionPlanTitle, std::string(error.what()) + "\n\nNo package was written.");
    return;
  }
  package.layout = *layout;
  package.pclass = *pclass;

  // The label's extra part is the class and layout converted from host bytes to UTF-8, for example
  // "SMR layout 8" for class SMR and layout 8.
  std::optional<PackageTitle> title = AskPackageTitle(
      parent, "Title of session plan", tk::HostToUtf8(*pclass) + " layout " + tk::HostToUtf8(*layout));
  if (!title) return;
  package.title = std::move(*title);

  const std::optional<std::string> answer = tk::AskSaveFile(
      parent,
      PackageFileRequest(installation, "Select a filename to write SPX to", "Installable Session Plan files", ".SPX"));
  if (!answer) return;
  const std::optional<std::string> destination = ChosenFile(*answer, reporter, kExportSessionPlanTitle);
  if (!destination) return;
  // Writing the file and reporting its outcome belong to FinishSessionPlanExport, through the same
  // reporter.
  FinishSessionPlanExport(package, *destination, reporter);
}

// Installs a .SPX package. After the package is confirmed by its ConfirmationText, the user picks
// the pool or a client. The pool branch takes its protocol class from a chooser, not from the
// package. Both branches use the package's own layout.
void InstallSessionPlan(const common::MainWindow& main_window, const common::Edict& edict) {
  const tk::Window parent = main_window.window;
  MessageBoxReporter reporter(parent);
  const common::Installation installation = common::Installation::FromEdict(edict);
  const std::optional<SessionPlanPackage> opened = OpenPackage(
      parent, PackageFileRequest(installation, "Select a filename to read SPX from", "Installable Stage Files", ".SPX"),
      reporter, kInstallSessionPlanTitle, &ReadSessionPlanPackage);
  if (!opened) return;
  const SessionPlanPackage& package = *opened;
  if (!ConfirmSessionPlan(parent, ConfirmationText(package))) return;
  const std::optional<PlanDestinationKind> kind = AskPlanDestinationKind(parent);
  if (!kind) return;

  PlanDestination destination;
  if (*kind == PlanDestinationKind::kPool) {
    const std::optional<std::string> pclass =
        clients::SelectProtocol(parent, "Select Protocol Class of Session Plan to import", "Cancel");
    if (!pclass) return;
    // The name is not checked: "Default" yields no value, and PoolDestination receives it as is
    // rather than treating it as a cancel.
    const std::optional<std::string> name = AskPoolPlanName(parent, ShownTitle(package.title));
    destination = PoolDestination(installation, *pclass, package.layout, name);
  } else {
    // The client is chosen the same way as in the export: its id and protocol code must both be
    // present, or the action ends quietly.
    const std::optional<formats::ConfigDict> client =
        clients::SelectClient(main_window, clients::ProtocolMode::kProtocol, edict, 1);
    if (!client) return;
    const std::string* id = client->Find("client.clientid");
    const std::string* pclass = client->Find("pcode");
    if (id == nullptr || pclass == nullptr) return;
    destination = ClientDestination(installation, *id, *pclass, package.layout);
  }
  // Only the destination differs between the branches; the install and its reporting are left to
  // FinishSessionPlanInstall.
  FinishSessionPlanInstall(installation, package, destination, reporter);
}

void CreateInstallablePresets(const common::MainWindow& main_window, const common::Edict& edict) {
  const tk::Window parent = main_window.window;
  MessageBoxReporter reporter(parent);
  const common::Installation installation = common::Installation::FromEdict(edict);
  const std::optional<std::string> pclass =
      clients::SelectProtocol(parent, "Select Protocol Class of Presets to Export", "Cancel");
  if (!pclass) return;
  const std::optional<std::vector<std::string>> codes = GetSelectedLayouts(parent);
  if (!codes) return;

  PresetPackage package;
  try {
    package.layouts = CollectPresets(installation, *pclass, *codes);
  } catch (const PresetFileError& error) {
    reporter.Error(kExportPresetsTitle, std::string(error.what()) + "\n\nNo package was written.");
    return;
  }
  // If no presets were collected, the action ends without a box and before any title is asked.
  if (package.layouts.empty()) return;

  // No extra part is passed, so the prompt's label is just "Purpose for presets".
  std::optional<PackageTitle> title = AskPackageTitle(parent, "Purpose for presets");
  if (!title) return;
  package.title = std::move(*title);
  package.pclass = *pclass;

  const std::optional<std::string> answer = tk::AskSaveFile(
      parent,
      PackageFileRequest(installation, "Select a filename to write PRX to", "Installable Preset files", ".PRX"));
  if (!answer) return;
  const std::optional<std::string> destination = ChosenFile(*answer, reporter, kExportPresetsTitle);
  if (!destination) return;
  FinishPresetExport(package, *destination, reporter);
}

// Installs a .PRX package into a protocol class that the user picks after seeing the package's own
// class and title.
void InstallPresets(const common::MainWindow& main_window, const common::Edict& edict) {
  const tk::Window parent = main_window.window;
  MessageBoxReporter reporter(parent);
  const common::Installation installation = common::Installation::FromEdict(edict);
  const std::optional<PresetPackage> opened = OpenPackage(
      parent, PackageFileRequest(installation, "Select a filename to read PRX from", "Installable Presets", ".PRX"),
      reporter, kInstallPresetsTitle, &ReadPresetPackage);
  if (!opened) return;
  const PresetPackage& package = *opened;
  // The package's class is converted to UTF-8 for display, and its title goes through ShownTitle.
  const std::string prompt = "This " + tk::HostToUtf8(package.pclass) + " presets file : " + ShownTitle(package.title) +
                             "\n\nSelect Protocol Class of Presets to install";
  const std::optional<std::string> chosen = clients::SelectProtocol(parent, prompt, "Cancel");
  if (!chosen) return;
  // The chosen class, which may differ from package.pclass, decides where the presets are merged.
  InstallPresetPackage(installation, package, *chosen, reporter);
}

}  // namespace vantrel::transfer
