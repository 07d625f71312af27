#pragma once
// The client index "Clients.index" in the client data path: a cache of the
// live scan, one client dictionary as an object stream in the binary form,
// read and written as exact bytes. And the list lines that the selection
// dialogs show, built from the index or from a scan.
//
// Decisions:
// - An index that cannot be read or decoded for any reason (larger than
//   kIndexFileCap, no object stream, out of memory, a record whose strings
//   expand past the budget below) or is not a dictionary of well-formed
//   records (a tuple or list of the id, full name and GUID code as strings
//   and a list of class codes as strings) counts as missing: it is rebuilt by
//   a scan and written again.
// - Records may share strings through the stream's memo; what they expand
//   to is charged against kIndexExpansionFactor times the file's size (plus
//   kIndexExpansionSlack), which every index the registry writes stays far
//   within, so a small hostile file cannot ask for gigabytes.
// - The index is written in full to a temporary file, which takes the name
//   "Clients.indexWORK" (replacing, never following, whatever stands there)
//   and then the name "Clients.index" (replacing the old index in one step,
//   so that concurrent rebuilds always leave a whole index).
// - When the index cannot be written, RebuildIndex uses the scanned
//   dictionary as it is and shows nothing (unless asked to throw);
//   WriteIndex throws.
// - The list lines are made from records seen straight in the index's bytes
//   (formats/record_dict_view.h) whenever the index is written plainly, as
//   every writer of it does; they cost no decoded copy of the index, which
//   for a short-lived process is most of the work. Any other index is
//   decoded, and the decode decides: both ways give the same lines.
// - Text strings in an index are taken only when they are ASCII (the
//   registry keeps host bytes, which only the byte string form holds exactly).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/client_registry.h"
#include "common/installation.h"
#include "formats/stream_value.h"

namespace vantrel::clients {

inline constexpr std::string_view kIndexName = common::kClientIndexName;
inline constexpr std::string_view kIndexWorkName = common::kClientIndexWorkName;

// Larger than any index of a real installation (10,000 clients take about
// 1 MiB); a larger file is not read.
inline constexpr size_t kIndexFileCap = size_t{64} << 20;
inline constexpr size_t kIndexExpansionFactor = 8;
inline constexpr size_t kIndexExpansionSlack = size_t{1} << 20;

// The scan with its repairs: the registry's scan under its busy notice, the
// GUID repairs written together before the notice ends, and, when repairs
// were made, the index rebuilt once (without notice) so that it holds the
// new codes. Throws std::invalid_argument for a malformed `pattern`.
ClientDict ScanClients(const ClientRegistry& registry, ScanKind kind = ScanKind::kLive,
                       const std::optional<std::string>& pattern = std::nullopt);

// What to do when the index cannot be written: go on with the scanned
// dictionary, or throw platform::FileError (for callers that report it).
enum class IndexWriteFailure { kIgnore, kThrow };

// Scans the client data folder live under the busy notice, repairs, and
// writes the dictionary to "Clients.indexWORK", which then takes the name
// "Clients.index" (replacing the old index in one step), so that a
// complete index or none is in place at every moment. Answers the scanned
// dictionary, which stays in use when the index could not be written. The
// scan's own result becomes the index, so its repairs need no second scan.
ClientDict RebuildIndex(const ClientRegistry& registry, IndexWriteFailure failure = IndexWriteFailure::kIgnore);

// Removes the index (a missing file is no error); the next live list rebuilds it.
void DeleteIndex(const ClientRegistry& registry);

// Writes `clients` as the index (see the decisions above). Throws
// platform::FileError naming the file that could not be written or renamed;
// the old index is then untouched.
void WriteIndex(const ClientRegistry& registry, const ClientDict& clients);

// The client dictionary of the index, rebuilt first when the file is
// missing or unusable.
ClientDict LoadIndex(const ClientRegistry& registry);

// ClientRegistry::RepairGuid of the file at `identity_file`, then, when a
// code was added, the index rebuilt without notice.
GuidRepair RepairGuidAndIndex(const ClientRegistry& registry, std::string_view identity_file);

// The host's names for the above, on the installation of `edict` and with
// the busy notice shown through `reporter`.

enum class IndexUpdate {
  kDelete,   // remove the index; the next live list rebuilds it
  kRebuild,  // scan the data path and write the index again
};

// DeleteIndex or RebuildIndex. Never throws for a file that cannot be
// written or removed.
void NewClientIndexNeeded(RegistryReporter* reporter, const common::Edict& edict, IndexUpdate forceflag);

// RebuildIndex.
ClientDict RebuildClientIndex(RegistryReporter* reporter, const common::Edict& edict,
                              IndexWriteFailure failure = IndexWriteFailure::kIgnore);

// WriteIndex.
void WriteClientIndex(const common::Edict& edict, const ClientDict& clients);

// LoadIndex.
ClientDict _loadCdict(RegistryReporter* reporter, const common::Edict& edict);

// ScanClients, of the data path when `pathn` is absent.
ClientDict makeCDlist(RegistryReporter* reporter, const common::Edict& edict,
                      const std::optional<std::string>& pathn = std::nullopt, ScanKind live = ScanKind::kLive);

// The sham scan of the data path.
ClientDict ShamClientList(RegistryReporter* reporter, const common::Edict& edict);

// RepairGuidAndIndex of the identity file of client `id`, as an integer code
// (kGuidPresent, kGuidNoIdentityFile, kGuidNoClientId).
int UpdateClientGUIDEntry(std::string_view id, const common::Edict& edict);

enum class IndexAfterRepair { kKeep, kRebuild };

// The repair of the identity file at `path` itself, as UpdateClientGUIDEntry;
// with kKeep the index is left as it is.
int _updateGUIDentry(std::string_view path, const common::Edict& edict, IndexAfterRepair index);

// The index's stored form of a client dictionary, and back. FromStream
// answers no value for anything but a dictionary of well-formed records,
// and for one whose strings, counted each time a record holds them, with a
// fixed charge per record, pass `budget` bytes.
formats::StreamValue ClientDictToStream(const ClientDict& clients);
std::optional<ClientDict> ClientDictFromStream(const formats::StreamValue& value, size_t budget = SIZE_MAX);

enum class ProtocolMode {
  kPlain,     // one line per client
  kProtocol,  // one line per client and protocol class with stages files
};

// One line of a selection list with the client and class it stands for, so
// that an answer never has to be read back out of the text.
struct ClientLine {
  std::string text;   // host bytes
  std::string id;     // the client id
  std::string pcode;  // the protocol class code; empty in plain mode

  friend bool operator==(const ClientLine&, const ClientLine&) = default;
};

// A line as it is made: the views hold only during the call it is handed to.
struct ClientLineView {
  std::string_view text;   // host bytes
  std::string_view id;
  std::string_view pcode;  // empty in plain mode
};
using ClientLineSink = std::function<void(const ClientLineView&)>;

// "%-32s %s": the id padded to 32 columns (never cut), a blank, the name.
std::string ClientLineText(std::string_view id, std::string_view display_name);
// "%-5.3s" followed by the client line: the first three characters of the
// code padded to 5 columns.
std::string ProtocolLineText(std::string_view pcode, std::string_view id, std::string_view display_name);
// "%-32s  %s": the archive selection's lines carry two blanks.
std::string ArchiveLineText(std::string_view id, std::string_view display_name);

// The lines of a selection list in display order: a scan of `pattern` (a
// sham scan for kSham), a sham scan of the client data folder for kSham
// alone, else the index. Clients in order of their lower-cased ids; names
// masked with the registry's selection privacy mode; in protocol mode one
// line per class of the entry, none for a client without stages files.
std::vector<ClientLine> ListClientLines(const ClientRegistry& registry, ProtocolMode mode,
                                        const std::optional<std::string>& pattern = std::nullopt,
                                        ScanKind kind = ScanKind::kLive);

// The lines of ListClientLines handed to `sink` one by one as they are
// made, none kept. From the index they are made straight from the decoded
// stream, without a copy of its clients.
void ForEachClientLine(const ClientRegistry& registry, ProtocolMode mode, const ClientLineSink& sink,
                       const std::optional<std::string>& pattern = std::nullopt, ScanKind kind = ScanKind::kLive);

// ListClientLines of the registry environment (localedict), with the busy
// notice shown through `reporter`.
std::vector<ClientLine> makeClientLines(RegistryReporter* reporter, ProtocolMode protoflag,
                                        const std::optional<std::string>& pathn = std::nullopt,
                                        ScanKind shamselect = ScanKind::kLive);

// The text of makeClientLines' lines.
std::vector<std::string> makeClist(RegistryReporter* reporter, ProtocolMode protoflag,
                                   const std::optional<std::string>& pathn = std::nullopt,
                                   ScanKind shamselect = ScanKind::kLive);

// The lines of a client dictionary as makeClientLines orders and masks them.
std::vector<ClientLine> ClientLinesOf(const ClientDict& clients, ProtocolMode protoflag, std::string_view mode);

}  // namespace vantrel::clients
