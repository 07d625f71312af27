/*
 * Shows the live and archived client lists through one shared modal dialog and turns the chosen
 * position back into a record. Each selection resets the process-wide SelectionState and lists the
 * lines under a busy notice. It then asks through AskForLine, which records the pressed button and
 * the selected line texts. A live choice is read fresh from the client's identity file, while an
 * archived choice becomes a record holding only the id. SelectClient and SelectArchiveClient first
 * install the edict as the registry environment.
 */
#include "clients/ui/client_selection.h"

#include <algorithm>

#include "clients/archive_clients.h"
#include "clients/privacy.h"
#include "clients/registry_environment.h"
#include "platform/host_text.h"
#include "tk/font.h"
#include "tk/geometry.h"
#include "tk/selection_dialog.h"
#include "tk/text.h"

namespace vantrel::clients {

namespace {

// One state for the whole process, overwritten by each selection and read through
// LastSelectionState.
SelectionState& State() {
  static SelectionState state;
  return state;
}

// The list dialog of both selections: answers the position of the chosen
// line, or no value.
std::optional<size_t> AskForLine(const common::MainWindow& root, const common::Edict& edict, const std::string& title,
                                 const std::vector<ClientLine>& lines, std::optional<size_t> preselect) {
  tk::Interp& interp = root.window.interp();
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  for (const ClientLine& line : lines) shown.push_back(tk::HostToUtf8(line.text));
  const common::FontSpec font = edict.FixFont().value_or(common::FontSpec{"Lucida Console", 10});
  // With maxw 800 and maxh 600 this gives "=800x510+0+25"; the leading "=" is dropped when the
  // geometry is pinned.
  const std::string geometry =
      "=" + std::to_string(root.maxw) + "x" + std::to_string(root.maxh - 90) + "+0+" + std::to_string(25);

  tk::SelectionDialog dialog(
      root.window,
      {.title = title,
       .items = std::move(shown),
       .mode = tk::SelectMode::kSingle,
       .initial_selection = preselect ? std::vector<int>{static_cast<int>(*preselect)} : std::vector<int>{},
       .buttons = {"OK", "Cancel"},
       .double_click_button = "OK",
       .width = 80,
       .font = tk::Font(interp, font.family, font.size, {}, tk::Pitch::kFixed),
       .geometry = geometry});
  // Held from the start, so that the window manager's first placement is
  // the last word only when it grants this geometry.
  tk::PinGeometry(dialog.toplevel(), geometry.substr(1));
  const tk::SelectionAnswer answer = dialog.Ask();

  SelectionState& state = State();
  state.button = answer.button;
  // Out-of-range positions are skipped, so the state holds only texts of lines that exist.
  for (int position : answer.selected) {
    if (position >= 0 && static_cast<size_t>(position) < lines.size()) {
      state.selected.push_back(lines[static_cast<size_t>(position)].text);
    }
  }
  // The state is filled even on "Cancel" or a closed window, before this early return.
  if (answer.button != "OK" || answer.selected.empty()) return std::nullopt;
  const int first = answer.selected.front();
  // Guards the indexing by the caller, which uses this position in `lines` directly.
  if (first < 0 || static_cast<size_t>(first) >= lines.size()) return std::nullopt;
  return static_cast<size_t>(first);
}

// Reads the chosen client's identity file fresh; see SelectClient.
std::optional<ConfigDict> ReadChosenClient(const ClientRegistry& registry, const std::string& client_folder,
                                           const ClientLine& line) {
  // The folder comes from the line's id, never from its displayed text.
  const std::string path = platform::WinPath(client_folder).Join(line.id).Join("CLIENT.").str();
  std::optional<ConfigDict> record = ReadClientFile(path);
  if (!record) return std::nullopt;
  const std::string* id = record->Find("client.clientid");
  // A file that names no client, or another client (letter case aside), is refused rather than
  // answered for the wrong folder.
  if (id == nullptr || platform::AsciiLower(*id) != platform::AsciiLower(line.id)) return std::nullopt;
  if (!record->Contains("client.xguid")) {
    try {
      const GuidRepair repair = RepairGuidAndIndex(registry, path);
      // The file is read again only when the repair reports the code present or added, and the new
      // read replaces the first only if it still holds an id.
      if (repair == GuidRepair::kPresent || repair == GuidRepair::kAdded) {
        std::optional<ConfigDict> again = ReadClientFile(path);
        if (again && again->Contains("client.clientid")) record = std::move(again);
      }
    } catch (const std::runtime_error&) {
      // The record goes back without a code.
    }
  }
  return record;
}

}  // namespace

void BusyBoxReporter::BeginBusy(const std::string& text) {
  // The old box is destroyed before the new one is made, so a second BeginBusy replaces the notice
  // instead of stacking it.
  box_.reset();
  box_.emplace(parent_, text);
}

void BusyBoxReporter::EndBusy() { box_.reset(); }

const SelectionState& LastSelectionState() { return State(); }

std::optional<ConfigDict> ChooseClient(const common::MainWindow& root, ProtocolMode mode, const common::Edict& edict,
                                       const SelectClientOptions& options) {
  // Cleared first, so the state never mixes answers from two selections.
  State() = {};
  const ClientRegistry registry = ClientRegistry::FromEdict(edict);
  const std::string& privacy = registry.privacy().selection;
  std::vector<ClientLine> lines;
  {
    BusyBoxReporter busy(root.window);
    lines = ListClientLines(registry.WithReporter(&busy), mode, options.pathn, options.shamselect);
  }
  // A pattern ending in "\*" loses only the "*", which keeps its trailing backslash; the default
  // client folder gets one appended, so both forms end in a backslash.
  const std::string client_folder = options.pathn ? options.pathn->substr(0, options.pathn->size() - 1)
                                                  : registry.installation().ClientDataFolder().str() + "\\";

  std::optional<size_t> preselect;
  if (options.prevclient) {
    const std::string* id = options.prevclient->Find("client.clientid");
    if (id != nullptr) {
      // The previous client's line is rebuilt with the same masking and format as the listed lines
      // and then matched by exact text; without a match nothing is preselected.
      const std::string shown = MaskedRecordName(*options.prevclient, privacy);
      const std::string text = mode == ProtocolMode::kProtocol ? ProtocolLineText(options.prevproto, *id, shown)
                                                               : ClientLineText(*id, shown);
      const auto found = std::find_if(lines.begin(), lines.end(), [&](const ClientLine& l) { return l.text == text; });
      if (found != lines.end()) preselect = static_cast<size_t>(found - lines.begin());
    }
  }

  const std::optional<size_t> chosen = AskForLine(root, edict, options.title, lines, preselect);
  if (!chosen) return std::nullopt;
  const ClientLine& line = lines[*chosen];
  std::optional<ConfigDict> record = ReadChosenClient(registry, client_folder, line);
  if (!record) return std::nullopt;
  // "pcode" is taken from the chosen line, not from the identity file.
  if (mode == ProtocolMode::kProtocol) record->Set("pcode", line.pcode);
  return record;
}

std::optional<ConfigDict> ChooseArchivedClient(const common::MainWindow& root, const common::Edict& edict) {
  State() = {};
  const ClientRegistry registry = ClientRegistry::FromEdict(edict);
  std::vector<ClientLine> lines;
  {
    BusyBoxReporter busy(root.window);
    lines = ListArchiveClientLines(registry.WithReporter(&busy));
  }
  const std::optional<size_t> chosen = AskForLine(root, edict, "Select client", lines, std::nullopt);
  if (!chosen) return std::nullopt;
  ConfigDict record;
  // Archived clients answer just the id; nothing is read from the archive.
  record.Set("client.clientid", lines[*chosen].id);
  return record;
}

std::optional<ConfigDict> SelectClient(const common::MainWindow& root, ProtocolMode protoflag,
                                       const common::Edict& edict, int /*nonew*/, const SelectClientOptions& options) {
  // The environment is set before choosing and stays in force after the dialog closes.
  SetEdict(edict);
  return ChooseClient(root, protoflag, edict, options);
}

std::optional<ConfigDict> SelectArchiveClient(const common::MainWindow& root, ProtocolMode /*protoflag*/,
                                              const common::Edict& edict, int /*nonew*/) {
  SetEdict(edict);
  return ChooseArchivedClient(root, edict);
}

}  // namespace vantrel::clients
