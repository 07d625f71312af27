#pragma once
// Client folders and their identity files: reading and writing a client's
// record, the scan that turns the client folders into a client dictionary,
// and the repair that gives an old identity file its compact GUID code.
//
// Layout under the client data folder (common::Installation):
//   <id>\CLIENT.            the identity file, a sectioned settings file
//   <id>\SMR|AT|EXP\        the client's stages files ("Stages.*", any case)
//   Clients.index           the client index (client_index.h)
// A client folder carrying the hidden or the system attribute is a sham
// client: live scans leave it out, sham scans list only such folders.
//
// File names are matched as the host matches them (any letter case,
// "CLIENT." names "CLIENT"); paths are Windows or host paths (platform/files.h).
// Nothing here shows anything; the busy notice goes through the registry's
// RegistryReporter (none: nothing is shown).
//
// The ClientRegistry reads and writes identity files and scans client
// folders; it knows nothing of the client index. The index module
// (client_index.h) sits above it and runs scan, repair and index write
// under the busy notice.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/privacy.h"
#include "common/edict.h"
#include "common/installation.h"
#include "common/progress.h"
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
  // Where a scan counts the client folders it examines; none by default
  // (the GUI's notice is drawn once and not updated).
  virtual common::ProgressSink* progress() { return nullptr; }
};

// What a scan's progress is called.
inline constexpr std::string_view kScanProgressText = "Examining client folders";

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

enum class ScanKind { kSham, kLive };

// What became of a GUID repair.
enum class GuidRepair {
  kPresent,         // the file had a code already
  kAdded,           // the file lacked a code and now has one
  kNoIdentityFile,  // no identity file in the client's folder
  kNoClientId,      // the file names no client (or cannot be parsed)
};

// The same, as the integer codes of UpdateClientGUIDEntry (0 for both
// kPresent and kAdded).
inline constexpr int kGuidPresent = 0;
inline constexpr int kGuidNoIdentityFile = 1;
inline constexpr int kGuidNoClientId = 2;
int GuidRepairCode(GuidRepair repair);

// An identity file that a scan found without a GUID code: its record as
// read (with "__filename"). `listed` is false when a later folder with the
// same id took its place in the dictionary; the file still gets its code.
struct MissingGuid {
  ConfigDict record;
  bool listed = true;
};

// What a scan found: the client dictionary (entries whose file lacks a code
// carry kUnknownGuidCode) and the identity files that need a code.
struct ScanFindings {
  ClientDict clients;
  std::vector<MissingGuid> missing_guids;
};

// Shows the reporter's busy notice for one scope, also when the work throws.
class BusyNotice {
 public:
  BusyNotice(RegistryReporter* reporter, std::string_view text);
  ~BusyNotice();
  BusyNotice(const BusyNotice&) = delete;
  BusyNotice& operator=(const BusyNotice&) = delete;

 private:
  RegistryReporter* reporter_;
};

// The client registry of one installation: where its clients lie, how their
// names are masked, and whom to tell that it is busy (`reporter` may be
// null, and must outlive the registry otherwise).
class ClientRegistry {
 public:
  ClientRegistry(common::Installation installation, PrivacySettings privacy, RegistryReporter* reporter = nullptr);
  // The installation and privacy modes that `edict` names.
  static ClientRegistry FromEdict(const common::Edict& edict, RegistryReporter* reporter = nullptr);

  const common::Installation& installation() const { return installation_; }
  const PrivacySettings& privacy() const { return privacy_; }
  RegistryReporter* reporter() const { return reporter_; }
  // The same installation and modes, telling `reporter` (null: nobody).
  ClientRegistry WithReporter(RegistryReporter* reporter) const;

  // The identity file "CLIENT." of client `id` in the client data folder.
  std::string IdentityFile(std::string_view id) const;

  // The scan: reads the folders matching `pattern` (a folder followed by a
  // path separator and "*"; the client data folder when absent) and writes
  // nothing. Live scans keep the folders without hidden or system attribute
  // whose identity file names them (letter case aside); sham scans keep the
  // others, whatever id their files hold. Folders are visited by lower-cased
  // name in byte order; a later folder with the same id replaces the entry.
  // A folder that cannot be listed gives nothing. Shows no notice. Throws
  // std::invalid_argument for a malformed `pattern`.
  ScanFindings Scan(ScanKind kind, const std::optional<std::string>& pattern = std::nullopt) const;

  // Gives every file of `findings.missing_guids` a fresh code, written
  // together at the end (one flush per file would cost minutes on an old
  // installation of thousands of clients), and puts the codes into the
  // listed entries. A file that cannot be rewritten keeps its entry at
  // kUnknownGuidCode. Answers the count of files repaired.
  int RepairGuids(ScanFindings& findings) const;

  // Gives the identity file at `identity_file` a fresh code when it has
  // none, rewriting the whole file (lower-case names, no comments). Nothing
  // is touched unless the answer is kAdded.
  // Throws platform::FileError when the file cannot be rewritten,
  // std::runtime_error when the platform gives no GUID.
  GuidRepair RepairGuid(std::string_view identity_file) const;

  // Writes `record` to `target`, or to the identity file of its
  // "client.clientid". "pcode" is erased from `record` first (the caller's
  // dictionary loses it). When the target is the file the record was read
  // from ("__filename"), or the record names no file, the file then holds
  // exactly the record's entries grouped in sections, under the names as
  // spelled in the record, without comments or "__filename". When `target`
  // names another file, the record's own file's lines are copied and
  // updated (formats::WriteConfigFD). The file is replaced through the safe
  // write. Throws platform::FileError when the file cannot be written, and
  // std::invalid_argument when neither `target` nor a client id names one.
  void WriteIdentityFile(ConfigDict& record, const std::optional<std::string>& target = std::nullopt) const;

 private:
  common::Installation installation_;
  PrivacySettings privacy_;
  RegistryReporter* reporter_;
};

// Reads the identity file "Client." in folder `pathbase`. No value when the
// file is missing, unreadable or unparseable, or holds no "client.clientid".
std::optional<ConfigDict> GetClientFile(std::string_view pathbase);

// Reads the identity file at `pathname`. No value when it cannot be read or
// parsed; the client id is not required.
std::optional<ConfigDict> ReadClientFile(std::string_view pathname);

// ClientRegistry::WriteIdentityFile for the installation of `edict`, to
// `override` when given. Returns 0.
int WriteClientFile(ConfigDict& client, const common::Edict& edict,
                    const std::optional<std::string>& override = std::nullopt);

}  // namespace vantrel::clients
