#pragma once
// The two client selection dialogs: a live client (from the client index or
// a scan) and an archived client.
//
// Both show a modal list of fixed-width lines in the edict's "FIXFONT" with
// the buttons "OK" and "Cancel"; a double-click on a line is "OK" with that
// line. The window is sized from the main window's usable size (width maxw,
// height maxh - 90, at 0, 25: 800x510+0+25 under the shell) and held there:
// moving or resizing it has no lasting effect.
//
// Answers are taken from the chosen line's position in the list that was
// built, never by reading the line's text back, so ids holding blanks answer
// their own client.

#include <optional>
#include <string>
#include <vector>

#include "clients/client_index.h"
#include "clients/client_registry.h"
#include "common/ui/busy_box.h"
#include "common/edict.h"
#include "common/ui/main_window.h"

namespace vantrel::clients {

// The busy notice as a BusyBox over a window.
class BusyBoxReporter : public RegistryReporter {
 public:
  explicit BusyBoxReporter(tk::Window parent) : parent_(parent) {}
  void BeginBusy(const std::string& text) override;
  void EndBusy() override;

 private:
  tk::Window parent_;
  std::optional<common::BusyBox> box_;
};

// The answer state of the selection dialogs, shared by both: the pressed
// button ("OK", "Cancel", or no value when the window was closed) and the
// lines selected at that moment (host bytes). Reset at the start of every
// selection.
struct SelectionState {
  std::optional<std::string> button{};
  std::vector<std::string> selected{};
};
const SelectionState& LastSelectionState();

struct SelectClientOptions {
  std::string title = "Select client";
  std::optional<ConfigDict> prevclient{};  // the client to preselect
  std::string prevproto{};                 // its protocol class, in protocol mode
  std::optional<std::string> pathn{};      // a folder pattern ("...\*") to scan instead of the index
  ScanKind shamselect = ScanKind::kLive;   // kSham lists sham clients
};

// Asks for a client of the installation that `edict` names (its "FIXFONT"
// sets the list). Lines come from the index (built first when missing) or,
// with a pattern or a sham selection, from a scan under the busy notice. The
// answer is the chosen client's record read fresh from "CLIENT." in its
// folder of the list's client folder, with "pcode" in protocol mode. No
// value when the window was closed, "Cancel" was pressed, no line was
// selected, or the file cannot be read, names no client, or names a client
// other than its folder (letter case aside). A file without "xguid" is
// repaired (and the index rebuilt) first; when that fails, the record comes
// back without a code.
std::optional<ConfigDict> ChooseClient(const common::MainWindow& root, ProtocolMode mode,
                                       const common::Edict& edict, const SelectClientOptions& options = {});

// Asks for an archived client of the installation that `edict` names (see
// archive_clients.h). Answers a record holding only "client.clientid", or
// no value.
std::optional<ConfigDict> ChooseArchivedClient(const common::MainWindow& root, const common::Edict& edict);

// The host's names: `edict` becomes the registry environment, then
// ChooseClient and ChooseArchivedClient. `nonew` and the archive
// selection's `protoflag` change nothing; the host's callers pass them.
std::optional<ConfigDict> SelectClient(const common::MainWindow& root, ProtocolMode protoflag,
                                       const common::Edict& edict, int nonew = 1,
                                       const SelectClientOptions& options = {});
std::optional<ConfigDict> SelectArchiveClient(const common::MainWindow& root, ProtocolMode protoflag,
                                              const common::Edict& edict, int nonew = 1);

}  // namespace vantrel::clients
