/*
 * Runs the modal prompts that create or edit a client: an id prompt that lists the existing
 * clients, then full name, date of birth and sex prompts, each answering no value on cancel so
 * that the caller stops. CreateNewClient lists the client lines under a busy notice, asks the id
 * and the details, writes the new entry and deletes the index. EditClient picks a record through
 * ChooseClient, rewrites its identity file and rebuilds the index. Both first make the passed
 * edict the registry environment, and texts turn between UTF-8 widgets and host bytes at every
 * prompt.
 */
#include "clients/ui/client_creation.h"

#include <functional>
#include <utility>
#include <vector>

#include "clients/client_index.h"
#include "clients/registry_environment.h"
#include "clients/ui/client_selection.h"
#include "platform/files.h"
#include "tk/entry_validation.h"
#include "tk/font.h"
#include "tk/native_dialogs.h"
#include "tk/prompt_dialog.h"
#include "tk/scrolled_listbox.h"
#include "tk/text.h"

namespace vantrel::clients {
namespace {

constexpr const char* kInvalidBackground = "pink";

constexpr const char* kIdHelpText =
    "Enter codename of new client, 1 to 31 characters\n"
    " Must start with alphabetic character, no embedded spaces or punctuation\n"
    "\n"
    "Pink background means invalid name (or matches existing name)";

// "OK" of a prompt ends the dialog only when `accept` agrees with the entry's
// text; otherwise the press (or the Return key, which invokes the button)
// does nothing. The handle must live until the dialog is answered.
tk::CommandHandle GuardOkButton(tk::PromptDialog& dialog, std::function<bool(const std::string& text)> accept) {
  // The command lives in the entry's interpreter; a unique name keeps it from replacing another
  // command of that interpreter.
  tk::Interp& interp = dialog.entry().interp();
  tk::CommandHandle handle =
      interp.CreateCommand(interp.UniqueCommandName("prompt_ok"), [&dialog, accept = std::move(accept)](
                                                                      const tk::CommandArgs&) {
        // A refused text leaves the dialog open and unchanged; only an accepted one ends it with
        // the "OK" answer.
        if (accept(dialog.text())) dialog.End("OK");
      });
  // Replacing the button's -command, rather than binding a press, covers every way the button can
  // be invoked.
  dialog.button("OK").Configure({"-command", tk::List{handle.name()}});
  return handle;
}

// Paints the entry pink while `valid` is false, and back otherwise.
class EntryTint {
 public:
  // The background at construction is remembered as the valid colour, so a tint must be made
  // before its first Show(false).
  explicit EntryTint(tk::Window entry) : entry_(entry), normal_(entry.Cget("-background")) {}
  void Show(bool valid) const { entry_.Configure({"-background", valid ? normal_ : kInvalidBackground}); }

 private:
  tk::Window entry_;
  std::string normal_;
};

std::optional<std::string> AskClientId(const common::MainWindow& root, const common::Edict& edict,
                                       const common::Installation& installation, const std::string& title,
                                       const std::vector<std::string>& lines) {
  tk::Interp& interp = root.window.interp();
  // The known ids are derived once from the listed lines and serve both the live check and the
  // final acceptance.
  const std::vector<std::string> existing = ExistingClientIds(lines);
  tk::PromptDialog dialog(root.window, {.title = title,
                                        .entry_width = 32,
                                        .buttons = {"OK", "Cancel"},
                                        .default_button = "OK",
                                        .host_code_page_only = false,
                                        .geometry = "+0+60"});
  // Without a "FIXFONT" setting the list falls back to a fixed default font of size 10.
  const common::FontSpec font = edict.FixFont().value_or(common::FontSpec{"Lucida Console", 10});
  tk::ScrolledListbox list(dialog.main_area(),
                           {.width = 70, .height = 20, .font = tk::Font(interp, font.family, font.size, {}, tk::Pitch::kFixed)});
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  // The lines are host bytes, while the list widget takes UTF-8.
  for (const std::string& line : lines) shown.push_back(tk::HostToUtf8(line));
  list.SetItems(shown);
  // The list is for reading only: its selection must not become the
  // clipboard's PRIMARY selection.
  list.listbox().Configure({"-exportselection", 0});
  interp.Call({"pack", list.frame(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 10});
  const tk::Window help = dialog.main_area().NewChild("help");
  interp.Call({"label", help, "-text", kIdHelpText, "-justify", "left", "-anchor", "w"});
  interp.Call({"pack", help, "-side", "top", "-fill", "x", "-padx", 10, "-pady", 5});

  const EntryTint tint(dialog.entry());
  // Starts pink because the entry opens empty, which the 1-to-31 character rule of the help text
  // does not accept.
  tint.Show(false);
  // The check returns true for every text, so typing is never blocked; it only scrolls the list to
  // the line the hint points at and recolours the entry.
  tk::SetEntryCheck(dialog.entry(), [&](const std::string& proposed) {
    const ClientIdHint hint = JudgeTypedClientId(proposed, existing);
    if (hint.line) list.See(static_cast<int>(*hint.line));
    tint.Show(hint.valid);
    return true;
  });
  // "OK" ends the prompt only for a text that AcceptClientId turns into a value; `ok` keeps the
  // command alive until Ask returns.
  const tk::CommandHandle ok = GuardOkButton(
      dialog, [&](const std::string& text) { return AcceptClientId(text, existing, installation).has_value(); });
  const tk::PromptAnswer answer = dialog.Ask();
  if (answer.button != "OK") return std::nullopt;
  // Accepts the final text again to obtain the id as AcceptClientId returns it, which the guard
  // only tested for a value.
  return AcceptClientId(answer.text, existing, installation);
}

std::optional<std::string> AskFullName(tk::Window root, const std::string& shown_id,
                                       const std::optional<std::string>& oldfull) {
  // An old full name is preset in UTF-8; without one the entry opens empty.
  tk::PromptDialog dialog(root, {.title = "Entering full name for client ID " + shown_id,
                                 .initial_text = oldfull ? tk::HostToUtf8(*oldfull) : std::string(),
                                 .entry_width = 64,
                                 .buttons = {"OK", "Cancel"},
                                 .default_button = "OK"});
  // Edits that FullNameFitsIdentityFile rejects are refused, on top of the restriction to the host
  // code page.
  tk::RestrictToHostCodePage(dialog.entry(), [](const std::string& proposed) {
    return FullNameFitsIdentityFile(proposed);
  });
  const tk::PromptAnswer answer = dialog.Ask();
  if (answer.button != "OK") return std::nullopt;
  // The entry admits only what the code page holds; a preset text from an
  // old file is host bytes shown losslessly, so it converts back.
  return tk::Utf8ToHost(CutFullName(answer.text));
}

std::optional<std::string> AskBirthDate(tk::Window root, const std::string& shown_id,
                                        const std::optional<std::string>& olddob) {
  // Unlike the full-name prompt, this entry is not held to the code page; DateEntryAllows alone
  // filters the edits.
  tk::PromptDialog dialog(root, {.title = "Entering Client Date of Birth (MM/DD/YYYY) for " + shown_id,
                                 .initial_text = olddob ? tk::HostToUtf8(*olddob) : std::string(),
                                 .entry_width = 64,
                                 .buttons = {"OK", "Cancel"},
                                 .default_button = "OK",
                                 .host_code_page_only = false});
  const EntryTint tint(dialog.entry());
  // Tinted at once from the preset text, so an old valid date opens unmarked and an invalid one
  // opens pink.
  tint.Show(IsValidBirthDate(dialog.text()));
  tk::SetEntryCheck(dialog.entry(), [&](const std::string& proposed) {
    // Returning false refuses the edit; the tint changes only for edits that are let through.
    if (!DateEntryAllows(proposed)) return false;
    tint.Show(IsValidBirthDate(proposed));
    return true;
  });
  // "OK" closes the prompt only on a text that IsValidBirthDate accepts.
  const tk::CommandHandle ok = GuardOkButton(dialog, [](const std::string& text) { return IsValidBirthDate(text); });
  const tk::PromptAnswer answer = dialog.Ask();
  if (answer.button != "OK") return std::nullopt;
  return tk::Utf8ToHost(answer.text);
}

std::optional<std::string> AskSex(tk::Window root, const std::string& shown_id,
                                  const std::optional<std::string>& oldbsex) {
  // Any old value other than "M" or "F", and no value at all, is shown as Unspecified and makes
  // that button the default.
  const std::string current = oldbsex.value_or("U");
  const std::string label = current == "M" ? "Male" : current == "F" ? "Female" : "Unspecified";
  tk::MessageDialog dialog(root, {.title = "Entering Client Biological Sex for " + shown_id,
                                  .text = "Current setting is " + label,
                                  .buttons = {"Male", "Female", "Unspecified", "Cancel"},
                                  .default_button = label});
  const std::optional<std::string> answer = dialog.Activate();
  if (answer == "Male") return "M";
  if (answer == "Female") return "F";
  if (answer == "Unspecified") return "U";
  // "Cancel" and a closed window both end here, with no value.
  return std::nullopt;
}

// Copies the entry out of the record, so a missing key gives no value instead of an error.
std::optional<std::string> Entry(const ConfigDict& record, std::string_view key) {
  const std::string* value = record.Find(key);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

// The three prompts run in order and the first cancel stops the rest, so no partial details are
// returned.
std::optional<ClientDetails> _getfulldob(tk::Window root, const std::string& clientid,
                                         const std::optional<std::string>& oldfull,
                                         const std::optional<std::string>& olddob,
                                         const std::optional<std::string>& oldbsex) {
  // Only the titles show the id in UTF-8; the id passed on stays host bytes.
  const std::string shown_id = tk::HostToUtf8(clientid);
  std::optional<std::string> full = AskFullName(root, shown_id, oldfull);
  if (!full) return std::nullopt;
  std::optional<std::string> dob = AskBirthDate(root, shown_id, olddob);
  if (!dob) return std::nullopt;
  std::optional<std::string> bsex = AskSex(root, shown_id, oldbsex);
  if (!bsex) return std::nullopt;
  return ClientDetails{std::move(*full), std::move(*dob), std::move(*bsex)};
}

std::optional<ConfigDict> CreateNewClient(const common::MainWindow& root, const common::Edict& edict,
                                          const std::string& title, const std::optional<ConfigDict>& oldclient) {
  // Set first, so that every dialog-level function that reads the registry environment sees this
  // edict.
  SetEdict(edict);
  const ClientRegistry registry = ClientRegistry::FromEdict(edict);
  std::vector<std::string> lines;
  {
    // The block ends the busy notice as soon as the lines are listed, before the id prompt opens.
    BusyBoxReporter busy(root.window);
    for (ClientLine& line : ListClientLines(registry.WithReporter(&busy), ProtocolMode::kPlain)) {
      // Only the texts are kept; the id prompt derives the existing ids from them.
      lines.push_back(std::move(line.text));
    }
  }
  const std::optional<std::string> id = AskClientId(root, edict, registry.installation(), title, lines);
  if (!id) return std::nullopt;
  // A new client never gets a preset full name; only the old client's date of birth and sex are
  // offered, and without an old client all three entries start empty.
  const std::optional<ClientDetails> details =
      _getfulldob(root.window, *id, std::nullopt, oldclient ? Entry(*oldclient, "client.dateofbirth") : std::nullopt,
                  oldclient ? Entry(*oldclient, "client.biologicalsex") : std::nullopt);
  if (!details) return std::nullopt;
  ConfigDict written;
  try {
    // Written only after every answer is in, so a cancel at any prompt leaves nothing on disk.
    written = CreateClientEntry(
        registry, {.id = *id, .full_name = details->full, .birth_date = details->dob, .sex = details->bsex});
  } catch (const platform::FileError& failure) {
    tk::ShowMessageBox(root.window, {.type = tk::MessageBoxType::kOk,
                                     .icon = tk::MessageBoxIcon::kError,
                                     .title = title,
                                     .message = tk::HostToUtf8(failure.what())});
    return std::nullopt;
  }
  // The index is deleted rather than updated, so the next live list builds it again with the new
  // client in it.
  DeleteIndex(registry);
  return written;
}

void EditClient(const common::MainWindow& root, const common::Edict& edict) {
  // The selection makes `edict` the registry environment, as every
  // selection by the host's name does.
  SetEdict(edict);
  // The choice runs in plain mode, so the record carries no "pcode".
  std::optional<ConfigDict> record = ChooseClient(root, ProtocolMode::kPlain, edict);
  if (!record) return;
  const ClientRegistry registry = ClientRegistry::FromEdict(edict);
  const std::string id = record->At("client.clientid");
  // An absent full name is preset as empty, while an absent date or sex stays no value, so the sex
  // dialog defaults to Unspecified.
  const std::optional<ClientDetails> details =
      _getfulldob(root.window, id, Entry(*record, "client.fullname").value_or(""),
                  Entry(*record, "client.dateofbirth"), Entry(*record, "client.biologicalsex"));
  if (!details) return;
  // The record changes only after all three answers are in, and the file is written once with all
  // of them.
  record->Set("client.fullname", details->full);
  record->Set("client.dateofbirth", details->dob);
  record->Set("client.biologicalsex", details->bsex);
  try {
    registry.WriteIdentityFile(*record);
  } catch (const platform::FileError& failure) {
    tk::ShowMessageBox(root.window, {.type = tk::MessageBoxType::kOk,
                                     .icon = tk::MessageBoxIcon::kError,
                                     .title = "Editing client",
                                     .message = tk::HostToUtf8(failure.what())});
    return;
  }
  // Reached only after a successful write, so a failed write leaves the index as it was.
  BusyBoxReporter busy(root.window);
  RebuildIndex(registry.WithReporter(&busy));
}

}  // namespace vantrel::clients
