#include "clients/client_index.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "clients/privacy.h"
#include "clients/registry_environment.h"
#include "formats/object_stream.h"
#include "formats/record_dict_view.h"
#include "platform/files.h"
#include "platform/host_text.h"

namespace vantrel::clients {

namespace {

using formats::StreamValue;

// A string of the index as host bytes; see the header for text strings.
std::optional<std::string_view> IndexString(const StreamValue& value) {
  if (value.is_bytes()) return value.AsBytes();
  if (!value.is_text()) return std::nullopt;
  const std::string_view text = value.AsText();
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return std::nullopt;
  }
  return text;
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

// Whether `value` is a well-formed record whose copy fits the budget. The
// lines are made from records that passed this, without copying them, so
// the charges are those of the copy ClientDictFromStream would make.
bool IsIndexEntry(const StreamValue& value, Expansion& expansion) {
  if (!(value.is_tuple() || value.is_list()) || value.size() != 4) return false;
  if (!expansion.Charge(kRecordCharge)) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (!expansion.ChargeString(value[i]) || !IndexString(value[i])) return false;
  }
  const StreamValue& classes = value[3];
  if (!(classes.is_list() || classes.is_tuple())) return false;
  if (!expansion.Charge(classes.size() * sizeof(std::string))) return false;
  for (const StreamValue& pclass : classes.items()) {
    if (!expansion.ChargeString(pclass) || !IndexString(pclass)) return false;
  }
  return true;
}

// Whether `value` is a dictionary of well-formed records within `budget`.
bool IsIndex(const StreamValue& value, size_t budget) {
  if (!value.is_dict()) return false;
  Expansion expansion(budget);
  for (const formats::StreamEntry& item : value.entries()) {
    if (!expansion.ChargeString(item.key) || !IndexString(item.key)) return false;
    if (!IsIndexEntry(item.value, expansion)) return false;
  }
  return true;
}

// The entry of a record that passed IsIndexEntry.
ClientEntry IndexEntry(const StreamValue& value) {
  ClientEntry entry;
  entry.id = *IndexString(value[0]);
  entry.full_name = *IndexString(value[1]);
  entry.guid_code = *IndexString(value[2]);
  entry.classes.reserve(value[3].size());
  for (const StreamValue& pclass : value[3].items()) entry.classes.emplace_back(*IndexString(pclass));
  return entry;
}

// The index file's bytes when it is there and can be read, else no value.
std::optional<std::string> ReadIndexBytes(const ClientRegistry& registry) {
  const std::string index = registry.installation().ClientIndex().str();
  if (!platform::Exists(index)) return std::nullopt;
  try {
    return platform::ReadBytesCapped(index, kIndexFileCap);
  } catch (const std::exception&) {
    // Whatever kept the file from being read, the cure is the same: the
    // caller rebuilds it.
    return std::nullopt;
  }
}

size_t ExpansionBudget(std::string_view bytes) {
  return bytes.size() * kIndexExpansionFactor + kIndexExpansionSlack;
}

// The decoded index when `bytes` are usable (see the header), else no value.
std::optional<StreamValue> DecodeIndex(std::string_view bytes) {
  try {
    StreamValue value = formats::ReadObjectStream(bytes);
    if (IsIndex(value, ExpansionBudget(bytes))) return value;
  } catch (const std::exception&) {
    // A bad stream or memory: rebuilt like a missing index.
  }
  return std::nullopt;
}

std::optional<StreamValue> ReadIndexValue(const ClientRegistry& registry) {
  std::optional<std::string> bytes = ReadIndexBytes(registry);
  if (!bytes) return std::nullopt;
  // The bytes go as soon as they are decoded.
  std::optional<StreamValue> value = DecodeIndex(*bytes);
  bytes.reset();
  return value;
}

// Whether the records of a view fit the budget a decoded index is held to,
// charged as IsIndex charges them, so that both ways agree on every index.
bool FitsExpansion(const formats::RecordDictView& view, size_t budget) {
  Expansion expansion(budget);
  for (const formats::StreamRecordView& record : view.records()) {
    if (!expansion.Charge(record.key.size) || !expansion.Charge(kRecordCharge)) return false;
    for (const formats::StreamStringRef& field : record.fields) {
      if (!expansion.Charge(field.size)) return false;
    }
    if (!expansion.Charge(size_t{record.item_count} * sizeof(std::string))) return false;
    for (const formats::StreamStringRef& item : view.Items(record)) {
      if (!expansion.Charge(item.size)) return false;
    }
  }
  return true;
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
  if (std::optional<StreamValue> value = ReadIndexValue(registry)) return *ClientDictFromStream(*value);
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

void AppendPadded(std::string& out, std::string_view text, size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void AppendClientLine(std::string& out, std::string_view id, std::string_view display_name) {
  AppendPadded(out, id, 32);
  out.push_back(' ');
  out.append(display_name);
}

void AppendProtocolLine(std::string& out, std::string_view pcode, std::string_view id,
                        std::string_view display_name) {
  AppendPadded(out, pcode.substr(0, 3), 5);
  AppendClientLine(out, id, display_name);
}

// The order of AsciiLower(a) < AsciiLower(b), without making either.
bool LowerLess(std::string_view a, std::string_view b) noexcept {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(platform::AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(platform::AsciiLower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Makes the lines of records in one reused buffer and hands each over as
// it is made. `Record` is a ClientEntry or an index record that passed
// IsIndexEntry; the records are taken by their keys' lower-cased order.
// Records seen in the index's bytes are given field by field.
class LineMaker {
 public:
  LineMaker(ProtocolMode mode, std::string_view privacy, const ClientLineSink& sink)
      : mode_(mode), privacy_(privacy), sink_(sink) {}

  template <class Record>
  void Emit(std::vector<std::pair<std::string_view, const Record*>>& order) {
    const auto less = [](const auto& a, const auto& b) { return LowerLess(a.first, b.first); };
    // An index written by a scan is already in this order (folders are
    // visited by their lower-cased names): one pass finds that out.
    if (!std::is_sorted(order.begin(), order.end(), less)) std::stable_sort(order.begin(), order.end(), less);
    for (const auto& [key, record] : order) Emit(*record);
  }

 private:
  static std::string_view Id(const ClientEntry& entry) { return entry.id; }
  static std::string_view FullName(const ClientEntry& entry) { return entry.full_name; }
  static std::string_view GuidCode(const ClientEntry& entry) { return entry.guid_code; }
  static const std::vector<std::string>& Classes(const ClientEntry& entry) { return entry.classes; }
  static std::string_view Id(const StreamValue& record) { return *IndexString(record[0]); }
  static std::string_view FullName(const StreamValue& record) { return *IndexString(record[1]); }
  static std::string_view GuidCode(const StreamValue& record) { return *IndexString(record[2]); }
  static std::span<const StreamValue> Classes(const StreamValue& record) { return record[3].items(); }
  static std::string_view Class(const std::string& pclass) { return pclass; }
  static std::string_view Class(const StreamValue& pclass) { return *IndexString(pclass); }

  template <class Record>
  void Emit(const Record& record) {
    Emit(Id(record), FullName(record), GuidCode(record), Classes(record), [](const auto& item) { return Class(item); });
  }

 public:
  // One record's lines; `class_text` gives the text of an element of `classes`.
  template <class Classes, class ClassText>
  void Emit(std::string_view id, std::string_view full_name, std::string_view guid_code, const Classes& classes,
            const ClassText& class_text) {
    if (mode_ == ProtocolMode::kProtocol && classes.empty()) return;
    shown_ = HIPAAstring(full_name, guid_code, privacy_);
    if (mode_ == ProtocolMode::kPlain) {
      line_.clear();
      AppendClientLine(line_, id, shown_);
      sink_({line_, id, {}});
      return;
    }
    for (const auto& item : classes) {
      const std::string_view pclass = class_text(item);
      line_.clear();
      AppendProtocolLine(line_, pclass, id, shown_);
      sink_({line_, id, pclass});
    }
  }

 private:
  ProtocolMode mode_;
  std::string_view privacy_;
  const ClientLineSink& sink_;
  std::string line_;
  std::string shown_;
};

void EmitLines(const ClientDict& clients, ProtocolMode mode, std::string_view privacy, const ClientLineSink& sink) {
  std::vector<std::pair<std::string_view, const ClientEntry*>> order;
  order.reserve(clients.size());
  for (const auto& [id, entry] : clients) order.emplace_back(id, &entry);
  LineMaker(mode, privacy, sink).Emit(order);
}

void EmitLines(const StreamValue& index, ProtocolMode mode, std::string_view privacy, const ClientLineSink& sink) {
  std::vector<std::pair<std::string_view, const StreamValue*>> order;
  order.reserve(index.size());
  for (const formats::StreamEntry& item : index.entries()) order.emplace_back(*IndexString(item.key), &item.value);
  LineMaker(mode, privacy, sink).Emit(order);
}

// The lines straight from the index's bytes, sorted in place when the index
// is not in order already.
void EmitLines(formats::RecordDictView& view, ProtocolMode mode, std::string_view privacy,
               const ClientLineSink& sink) {
  const std::span<formats::StreamRecordView> records = view.records();
  const auto less = [&view](const formats::StreamRecordView& a, const formats::StreamRecordView& b) {
    return LowerLess(view.String(a.key), view.String(b.key));
  };
  if (!std::is_sorted(records.begin(), records.end(), less)) std::stable_sort(records.begin(), records.end(), less);
  LineMaker maker(mode, privacy, sink);
  const auto text = [&view](formats::StreamStringRef ref) { return view.String(ref); };
  for (const formats::StreamRecordView& record : records) {
    maker.Emit(text(record.fields[0]), text(record.fields[1]), text(record.fields[2]), view.Items(record), text);
  }
}

ClientLineSink Collect(std::vector<ClientLine>& lines) {
  return [&lines](const ClientLineView& line) {
    lines.push_back({std::string(line.text), std::string(line.id), std::string(line.pcode)});
  };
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
  if (!IsIndex(value, budget)) return std::nullopt;
  ClientDict clients;
  clients.Reserve(value.size());
  for (const formats::StreamEntry& item : value.entries()) clients.Set(*IndexString(item.key), IndexEntry(item.value));
  return clients;
}

std::string ClientLineText(std::string_view id, std::string_view display_name) {
  std::string text;
  AppendClientLine(text, id, display_name);
  return text;
}

std::string ProtocolLineText(std::string_view pcode, std::string_view id, std::string_view display_name) {
  std::string text;
  AppendProtocolLine(text, pcode, id, display_name);
  return text;
}

std::string ArchiveLineText(std::string_view id, std::string_view display_name) {
  std::string text;
  AppendPadded(text, id, 32);
  text += "  ";
  text.append(display_name);
  return text;
}

std::vector<ClientLine> ClientLinesOf(const ClientDict& clients, ProtocolMode protoflag, std::string_view mode) {
  std::vector<ClientLine> lines;
  lines.reserve(clients.size() * (protoflag == ProtocolMode::kProtocol ? 2 : 1));
  EmitLines(clients, protoflag, mode, Collect(lines));
  return lines;
}

void ForEachClientLine(const ClientRegistry& registry, ProtocolMode mode, const ClientLineSink& sink,
                       const std::optional<std::string>& pattern, ScanKind kind) {
  const std::string_view privacy = registry.privacy().selection;
  if (pattern) {
    EmitLines(ScanClients(registry, kind, pattern), mode, privacy, sink);
  } else if (kind == ScanKind::kSham) {
    EmitLines(ScanClients(registry, ScanKind::kSham), mode, privacy, sink);
  } else if (std::optional<std::string> bytes = ReadIndexBytes(registry)) {
    // Most indexes are seen in their bytes as they stand; the others are
    // decoded, which decides whether they are usable at all.
    if (std::optional<formats::RecordDictView> view = formats::ViewRecordDict(*bytes);
        view && FitsExpansion(*view, ExpansionBudget(*bytes))) {
      EmitLines(*view, mode, privacy, sink);
    } else if (std::optional<StreamValue> index = DecodeIndex(*bytes)) {
      bytes.reset();
      // A text string key and a byte string key of the same characters are
      // one client of the dictionary; only the copy merges them.
      const auto entries = index->entries();
      if (std::any_of(entries.begin(), entries.end(),
                      [](const formats::StreamEntry& item) { return item.key.is_text(); })) {
        EmitLines(*ClientDictFromStream(*index), mode, privacy, sink);
      } else {
        EmitLines(*index, mode, privacy, sink);
      }
    } else {
      bytes.reset();
      EmitLines(RebuildIndex(registry), mode, privacy, sink);
    }
  } else {
    EmitLines(RebuildIndex(registry), mode, privacy, sink);
  }
}

std::vector<ClientLine> ListClientLines(const ClientRegistry& registry, ProtocolMode mode,
                                        const std::optional<std::string>& pattern, ScanKind kind) {
  std::vector<ClientLine> lines;
  ForEachClientLine(registry, mode, Collect(lines), pattern, kind);
  return lines;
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
