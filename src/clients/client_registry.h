#pragma once
// Client folders and their identity files: reading and writing a client's
// record, the scan that turns the client folders into a client dictionary,
// and the repair that gives an old identity file its compact GUID code.
//
// Layout under the client data path (edict "DATAPATH"):
//   <id>\CLIENT.            the identity file, a sectioned settings file
//   <id>\SMR|AT|EXP\        the client's stages files ("Stages.*", any case)
//   Clients.index           the client index (client_index.h)
// A client folder carrying the hidden or the system attribute is a sham
// client: live scans leave it out, sham scans list only such folders.
//
// File names are matched as the host matches them (any letter case,
// "CLIENT." names "CLIENT"); paths are Windows or host paths (platform/files.h).
// Nothing here shows anything: a scan tells the user it is busy through the
// RegistryReporter its caller passes (none: nothing is shown).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/edict.h"
#include "formats/settings_dict.h"

namespace vantrel::clients {

using formats::ConfigDict;

// What the registry tells the user while it works. The GUI shows the busy
// notice as a BusyBox over the main window; the tool shows nothing.
class RegistryReporter {
 public:
  virtual ~RegistryReporter() = default;
  // Shows the busy notice with `text` until EndBusy.
  virtual void BeginBusy(const std::string& text) = 0;
  virtual void EndBusy() = 0;
};

// The busy notice text of scans.
inline constexpr std::string_view kScanBusyText = "Busy examining client files...";

// One client of a client dictionary (an index entry).
struct ClientEntry {
  std::string id;          // as the identity file spells it
  std::string full_name;   // empty when the file has none
  std::string guid_code;   // the compact GUID code, or "Unknown"
  std::vector<std::string> classes;  // protocol classes with a "Stages.*" file, in table order

  friend bool operator==(const ClientEntry&, const ClientEntry&) = default;
};

// Client id to entry, in scan order (folder names lower-cased, byte order).
using ClientDict = formats::OrderedDict<ClientEntry>;

// The GUID code an entry carries when the file had none and none could be added.
inline constexpr std::string_view kUnknownGuidCode = "Unknown";

// Reads the identity file "Client." in folder `pathbase`. No value when the
// file is missing, unreadable or unparseable, or holds no "client.clientid".
std::optional<ConfigDict> GetClientFile(std::string_view pathbase);

// Reads the identity file at `pathname`. No value when it cannot be read or
// parsed; the client id is not required.
std::optional<ConfigDict> ReadClientFile(std::string_view pathname);

// Writes `client` to "CLIENT." in the folder named by its "client.clientid"
// under edict "DATAPATH", or to `override` when given. "pcode" is erased from
// `client` first (the caller's dictionary loses it).
// When the target is the file the record was read from ("__filename"), or
// the record names no file, the file then holds exactly the record's entries
// grouped in sections, under the names as spelled in the record, without
// comments or "__filename". When `override` names another file, the record's
// own file's lines are copied and updated (formats::WriteConfigFD).
// The file is replaced through the safe write. Returns 0.
// Throws platform::FileError when the file cannot be written, and
// std::invalid_argument when neither `override` nor a client id names a target.
int WriteClientFile(ConfigDict& client, const common::Edict& edict,
                    const std::optional<std::string>& override = std::nullopt);

enum class ScanKind { kSham, kLive };

// The scan: the client dictionary of the folders matching `pathn` (a folder
// followed by a path separator and "*"; the data path followed by "\*" when
// absent). Live scans keep the folders without hidden or system attribute
// whose identity file names them (letter case aside); sham scans keep the
// others, whatever id their files hold. Folders are visited by lower-cased
// name in byte order; a later folder with the same id replaces the entry.
// Identity files without "xguid" are repaired on the way (their code is
// "Unknown" when the file cannot be rewritten). When `root` is given, the
// busy notice is shown for the scan's duration. A folder that cannot be
// listed gives an empty dictionary.
// When repairs were made, the client index is rebuilt once at the end
// (without notice), so that it holds the new codes; the scan that rebuilds
// the index needs no such second scan, since its own result becomes the
// index. Throws std::invalid_argument for a malformed `pathn`.
ClientDict makeCDlist(RegistryReporter* root, const common::Edict& edict,
                      const std::optional<std::string>& pathn = std::nullopt, ScanKind live = ScanKind::kLive);

// The sham scan of the data path.
ClientDict ShamClientList(RegistryReporter* root, const common::Edict& edict);

// Results of the GUID repair.
inline constexpr int kGuidPresent = 0;         // the file has (now) a code
inline constexpr int kGuidNoIdentityFile = 1;  // no identity file in the client's folder
inline constexpr int kGuidNoClientId = 2;      // the file names no client (or cannot be parsed)

// Gives the identity file of client `id` (folder `id` under edict
// "DATAPATH") a fresh compact GUID code when it has none, rewriting the whole
// file (lower-case names, no comments), then rebuilds the client index
// without notice. Answers one of the codes above; in cases 1 and 2 nothing
// is touched. Throws platform::FileError when the file cannot be rewritten,
// std::runtime_error when the platform gives no GUID.
int UpdateClientGUIDEntry(std::string_view id, const common::Edict& edict);

enum class IndexAfterRepair { kKeep, kRebuild };

// The repair of the identity file at `path` itself, for callers that read a
// file other than the data path's folder of its id. As UpdateClientGUIDEntry.
int _updateGUIDentry(std::string_view path, const common::Edict& edict, IndexAfterRepair index);

// Joins a Windows path and a name with "\" (none added after a separator).
std::string JoinPath(std::string_view folder, std::string_view name);

// The client data path of `edict` ("C:\Arvel\Clients" when it has none).
std::string DataPath(const common::Edict& edict);

}  // namespace vantrel::clients
