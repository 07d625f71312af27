#include "clients/client_index.h"

#include <algorithm>
#include <cstdio>

#include "clients/privacy.h"
#include "clients/registry_environment.h"
#include "formats/object_stream.h"
#include "platform/files.h"
#include "platform/host_text.h"

namespace vantrel::clients {

namespace {

using formats::StreamValue;

// A string of the index as host bytes; see the header for text strings.
std::optional<std::string> IndexString(const StreamValue& value) {
  if (value.is_bytes()) return std::string(value.AsBytes());
  if (!value.is_text()) return std::nullopt;
  const std::string_view text = value.AsText();
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return std::nullopt;
  }
  return std::string(text);
}

// What a record costs beyond its strings: the entry, its strings' and its
// list's own parts.
constexpr size_t kRecordCharge = sizeof(ClientEntry) + 64;

// Counts the bytes a decoded index expands to; false once past the budget.
class Expansion {
 public:
  explicit Expansion(size_t budget) : left_(budget) {}
  bool Charge(size_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  // The string's size when it fits the budget, before it is copied.
  bool ChargeString(const StreamValue& value) {
    if (value.is_bytes()) return Charge(value.AsBytes().size());
    if (value.is_text()) return Charge(value.AsText().size());
    return true;  // not a string: IndexString refuses it
  }

 private:
  size_t left_;
};

std::optional<ClientEntry> IndexEntry(const StreamValue& value, Expansion& expansion) {
  if (!(value.is_tuple() || value.is_list()) || value.size() != 4) return std::nullopt;
  if (!expansion.Charge(kRecordCharge)) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (!expansion.ChargeString(value[i])) return std::nullopt;
  }
  ClientEntry entry;
  std::optional<std::string> id = IndexString(value[0]);
  std::optional<std::string> full = IndexString(value[1]);
  std::optional<std::string> code = IndexString(value[2]);
  if (!id || !full || !code) return std::nullopt;
  const StreamValue& classes = value[3];
  if (!(classes.is_list() || classes.is_tuple())) return std::nullopt;
  if (!expansion.Charge(classes.size() * sizeof(std::string))) return std::nullopt;
  for (const StreamValue& pclass : classes.items()) {
    if (!expansion.ChargeString(pclass)) return std::nullopt;
    std::optional<std::string> text = IndexString(pclass);
    if (!text) return std::nullopt;
    entry.classes.push_back(std::move(*text));
  }
  entry.id = std::move(*id);
  entry.full_name = std::move(*full);
  entry.guid_code = std::move(*code);
  return entry;
}

// The same registry without its reporter: the rebuilds that follow a
// repair show no notice.
ClientRegistry Quiet(const ClientRegistry& registry) { return registry.WithReporter(nullptr); }

// The scan and its repairs under one busy notice: the flushes are part of
// the scan's work. Answers the count of repairs.
int ScanAndRepair(const ClientRegistry& registry, ScanKind kind, const std::optional<std::string>& pattern,
                  ClientDict& clients) {
  const BusyNotice busy(registry.reporter(), kScanBusyText);
  ScanFindings findings = registry.Scan(kind, pattern);
  const int repairs = registry.RepairGuids(findings);
  clients = std::move(findings.clients);
  return repairs;
}

void RemoveIfThere(const std::string& path) {
  try {
    platform::RemoveFile(path);
  } catch (const platform::FileError&) {
    // Missing, or not ours to remove: either way there is nothing more to do.
  }
}

}  // namespace

void WriteIndex(const ClientRegistry& registry, const ClientDict& clients) {
  const std::string work = registry.installation().ClientIndexWork().str();
  const std::string index = registry.installation().ClientIndex().str();
  platform::WriteBytesSafely(work,
                             formats::WriteObjectStream(ClientDictToStream(clients), formats::StreamForm::kBinary),
                             platform::TargetLinks::kReplace);
  try {
    // The rename replaces the old index in one step; removing it first would
    // leave a moment without an index, in which a concurrent rebuild's
    // removal could take the index this one just put in place.
    platform::RenamePath(work, index);
  } catch (const platform::FileError& error) {
    // Only a complete index ever takes the work file's name: when a
    // concurrent rebuild renamed this one's (or its own) into place first,
    // a whole index stands there and nothing failed.
    if (error.kind() == platform::FileErrorKind::kNotFound && platform::IsRegularFile(index)) return;
    RemoveIfThere(work);
    throw;
  }
}

ClientDict RebuildIndex(const ClientRegistry& registry, IndexWriteFailure failure) {
  ClientDict clients;
  ScanAndRepair(registry, ScanKind::kLive, std::nullopt, clients);
  try {
    WriteIndex(registry, clients);
  } catch (const platform::FileError&) {
    // The scan's dictionary serves; the next live list tries again.
    if (failure == IndexWriteFailure::kThrow) throw;
  }
  return clients;
}

void DeleteIndex(const ClientRegistry& registry) { RemoveIfThere(registry.installation().ClientIndex().str()); }

ClientDict ScanClients(const ClientRegistry& registry, ScanKind kind, const std::optional<std::string>& pattern) {
  ClientDict clients;
  if (ScanAndRepair(registry, kind, pattern, clients) > 0) RebuildIndex(Quiet(registry));
  return clients;
}

GuidRepair RepairGuidAndIndex(const ClientRegistry& registry, std::string_view identity_file) {
  const GuidRepair repair = registry.RepairGuid(identity_file);
  if (repair == GuidRepair::kAdded) RebuildIndex(Quiet(registry));
  return repair;
}

ClientDict LoadIndex(const ClientRegistry& registry) {
  const std::string index = registry.installation().ClientIndex().str();
  if (platform::Exists(index)) {
    try {
      const std::string bytes = platform::ReadBytesCapped(index, kIndexFileCap);
      const size_t budget = bytes.size() * kIndexExpansionFactor + kIndexExpansionSlack;
      if (std::optional<ClientDict> clients = ClientDictFromStream(formats::ReadObjectStream(bytes), budget)) {
        return std::move(*clients);
      }
    } catch (const std::exception&) {
      // Whatever kept the index from being read (a file error, a bad stream,
      // memory), the cure is the same: the rebuild below replaces it.
    }
  }
  return RebuildIndex(registry);
}

void NewClientIndexNeeded(RegistryReporter* reporter, const common::Edict& edict, IndexUpdate forceflag) {
  const ClientRegistry registry = ClientRegistry::FromEdict(edict, reporter);
  if (forceflag == IndexUpdate::kDelete) {
    DeleteIndex(registry);
  } else {
    RebuildIndex(registry);
  }
}

ClientDict RebuildClientIndex(RegistryReporter* reporter, const common::Edict& edict, IndexWriteFailure failure) {
  return RebuildIndex(ClientRegistry::FromEdict(edict, reporter), failure);
}

void WriteClientIndex(const common::Edict& edict, const ClientDict& clients) {
  WriteIndex(ClientRegistry::FromEdict(edict), clients);
}

ClientDict _loadCdict(RegistryReporter* reporter, const common::Edict& edict) {
  return LoadIndex(ClientRegistry::FromEdict(edict, reporter));
}

ClientDict makeCDlist(RegistryReporter* reporter, const common::Edict& edict, const std::optional<std::string>& pathn,
                      ScanKind live) {
  return ScanClients(ClientRegistry::FromEdict(edict, reporter), live, pathn);
}

ClientDict ShamClientList(RegistryReporter* reporter, const common::Edict& edict) {
  return makeCDlist(reporter, edict, std::nullopt, ScanKind::kSham);
}

int _updateGUIDentry(std::string_view path, const common::Edict& edict, IndexAfterRepair index) {
  const ClientRegistry registry = ClientRegistry::FromEdict(edict);
  const GuidRepair repair =
      index == IndexAfterRepair::kRebuild ? RepairGuidAndIndex(registry, path) : registry.RepairGuid(path);
  return GuidRepairCode(repair);
}

int UpdateClientGUIDEntry(std::string_view id, const common::Edict& edict) {
  const ClientRegistry registry = ClientRegistry::FromEdict(edict);
  return GuidRepairCode(RepairGuidAndIndex(registry, registry.IdentityFile(id)));
}

namespace {

std::string Padded(std::string_view text, size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

}  // namespace

StreamValue ClientDictToStream(const ClientDict& clients) {
  StreamValue dict = StreamValue::Dict();
  for (const auto& [id, entry] : clients) {
    std::vector<StreamValue> classes;
    classes.reserve(entry.classes.size());
    for (const std::string& pclass : entry.classes) classes.push_back(StreamValue::Bytes(pclass));
    dict.Set(StreamValue::Bytes(id),
             StreamValue::Tuple({StreamValue::Bytes(entry.id), StreamValue::Bytes(entry.full_name),
                                 StreamValue::Bytes(entry.guid_code), StreamValue::List(std::move(classes))}));
  }
  return dict;
}

std::optional<ClientDict> ClientDictFromStream(const StreamValue& value, size_t budget) {
  if (!value.is_dict()) return std::nullopt;
  Expansion expansion(budget);
  ClientDict clients;
  clients.Reserve(value.size());
  for (const formats::StreamEntry& item : value.entries()) {
    if (!expansion.ChargeString(item.key)) return std::nullopt;
    std::optional<std::string> key = IndexString(item.key);
    std::optional<ClientEntry> entry = IndexEntry(item.value, expansion);
    if (!key || !entry) return std::nullopt;
    clients.Set(*key, std::move(*entry));
  }
  return clients;
}

std::string ClientLineText(std::string_view id, std::string_view display_name) {
  return Padded(id, 32) + " " + std::string(display_name);
}

std::string ProtocolLineText(std::string_view pcode, std::string_view id, std::string_view display_name) {
  return Padded(pcode.substr(0, 3), 5) + ClientLineText(id, display_name);
}

std::string ArchiveLineText(std::string_view id, std::string_view display_name) {
  return Padded(id, 32) + "  " + std::string(display_name);
}

std::vector<ClientLine> ClientLinesOf(const ClientDict& clients, ProtocolMode protoflag, std::string_view mode) {
  std::vector<std::pair<std::string, const ClientEntry*>> order;
  order.reserve(clients.size());
  for (const auto& [id, entry] : clients) order.emplace_back(platform::AsciiLower(id), &entry);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<ClientLine> lines;
  lines.reserve(order.size() * (protoflag == ProtocolMode::kProtocol ? 2 : 1));
  for (const auto& [lower, entry] : order) {
    const std::string shown = HIPAAstring(entry->full_name, entry->guid_code, mode);
    if (protoflag == ProtocolMode::kPlain) {
      lines.push_back({ClientLineText(entry->id, shown), entry->id, {}});
      continue;
    }
    for (const std::string& pclass : entry->classes) {
      lines.push_back({ProtocolLineText(pclass, entry->id, shown), entry->id, pclass});
    }
  }
  return lines;
}

std::vector<ClientLine> ListClientLines(const ClientRegistry& registry, ProtocolMode mode,
                                        const std::optional<std::string>& pattern, ScanKind kind) {
  ClientDict clients;
  if (pattern) {
    clients = ScanClients(registry, kind, pattern);
  } else if (kind == ScanKind::kSham) {
    clients = ScanClients(registry, ScanKind::kSham);
  } else {
    clients = LoadIndex(registry);
  }
  return ClientLinesOf(clients, mode, registry.privacy().selection);
}

std::vector<ClientLine> makeClientLines(RegistryReporter* reporter, ProtocolMode protoflag,
                                        const std::optional<std::string>& pathn, ScanKind shamselect) {
  return ListClientLines(ClientRegistry::FromEdict(localedict(), reporter), protoflag, pathn, shamselect);
}

std::vector<std::string> makeClist(RegistryReporter* reporter, ProtocolMode protoflag,
                                   const std::optional<std::string>& pathn, ScanKind shamselect) {
  std::vector<std::string> texts;
  for (ClientLine& line : makeClientLines(reporter, protoflag, pathn, shamselect)) texts.push_back(std::move(line.text));
  return texts;
}

}  // namespace vantrel::clients
