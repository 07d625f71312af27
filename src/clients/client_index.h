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
// - When the index cannot be written, RebuildClientIndex uses the scanned
//   dictionary as it is and shows nothing; WriteClientIndex throws.
// - Text strings in an index are taken only when they are ASCII (the
//   registry keeps host bytes, which only the byte string form holds exactly).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/client_registry.h"
#include "formats/stream_value.h"

namespace vantrel::clients {

inline constexpr std::string_view kIndexName = "Clients.index";
inline constexpr std::string_view kIndexWorkName = "Clients.indexWORK";

// Larger than any index of a real installation (10,000 clients take about
// 1 MiB); a larger file is not read.
inline constexpr size_t kIndexFileCap = size_t{64} << 20;
inline constexpr size_t kIndexExpansionFactor = 8;
inline constexpr size_t kIndexExpansionSlack = size_t{1} << 20;

enum class IndexUpdate {
  kDelete,   // remove the index; the next live list rebuilds it
  kRebuild,  // scan the data path and write the index again
};

// Deletes (a missing file is no error) or rebuilds the index of edict's data
// path. A rebuild scans live (with the busy notice when `root` is given),
// writes the dictionary to "Clients.indexWORK", removes "Clients.index" and
// renames the work file to it, so that a complete index or none is in
// place at every moment. Never throws for a file that cannot be written or
// removed (see the decisions above).
void NewClientIndexNeeded(RegistryReporter* root, const common::Edict& edict, IndexUpdate forceflag);

// The rebuild of NewClientIndexNeeded; answers the scanned dictionary,
// which stays in use when the index could not be written. With
// IndexWriteFailure::kThrow (for callers that report what failed) a file
// that cannot be written throws platform::FileError instead.
enum class IndexWriteFailure { kIgnore, kThrow };
ClientDict RebuildClientIndex(RegistryReporter* root, const common::Edict& edict,
                              IndexWriteFailure failure = IndexWriteFailure::kIgnore);

// Writes `clients` as the index of edict's data path (see the decisions
// above). Throws platform::FileError naming the file that could not be
// written or renamed; the old index is then untouched.
void WriteClientIndex(const common::Edict& edict, const ClientDict& clients);

// The client dictionary of the index, rebuilt first when the file is
// missing or unusable.
ClientDict _loadCdict(RegistryReporter* root, const common::Edict& edict);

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

// "%-32s %s": the id padded to 32 columns (never cut), a blank, the name.
std::string ClientLineText(std::string_view id, std::string_view display_name);
// "%-5.3s" followed by the client line: the first three characters of the
// code padded to 5 columns.
std::string ProtocolLineText(std::string_view pcode, std::string_view id, std::string_view display_name);
// "%-32s  %s": the archive selection's lines carry two blanks.
std::string ArchiveLineText(std::string_view id, std::string_view display_name);

// The lines of a selection list in display order, from the registry
// environment (localedict): a scan of `pathn` (a sham scan with
// `shamselect`), a sham scan of the data path with `shamselect` alone, else
// the index. Clients in order of their lower-cased ids; names masked with the
// selection privacy mode; in protocol mode one line per class of the entry,
// none for a client without stages files.
std::vector<ClientLine> makeClientLines(RegistryReporter* root, ProtocolMode protoflag,
                                        const std::optional<std::string>& pathn = std::nullopt,
                                        ScanKind shamselect = ScanKind::kLive);

// The text of makeClientLines' lines.
std::vector<std::string> makeClist(RegistryReporter* root, ProtocolMode protoflag,
                                   const std::optional<std::string>& pathn = std::nullopt,
                                   ScanKind shamselect = ScanKind::kLive);

// The lines of a client dictionary as makeClientLines orders and masks them.
std::vector<ClientLine> ClientLinesOf(const ClientDict& clients, ProtocolMode protoflag, std::string_view mode);

}  // namespace vantrel::clients
