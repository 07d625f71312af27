#include "clients/client_registry.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "clients/client_index.h"
#include "clients/guid_codes.h"
#include "clients/protocols.h"
#include "formats/settings_file.h"
#include "platform/files.h"
#include "platform/host_folder.h"
#include "platform/host_text.h"

namespace vantrel::clients {

namespace {

// Shows the busy notice for one scope, also when the scan throws.
class BusyScope {
 public:
  BusyScope(RegistryReporter* reporter, std::string_view text) : reporter_(reporter) {
    if (reporter_ != nullptr) reporter_->BeginBusy(std::string(text));
  }
  ~BusyScope() {
    if (reporter_ != nullptr) reporter_->EndBusy();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  RegistryReporter* reporter_;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder in which a scan pattern's clients lie, with its separator.
std::string PatternFolder(std::string_view pathn) {
  if (pathn.size() < 2 || pathn.back() != '*' || !IsSeparator(pathn[pathn.size() - 2])) {
    throw std::invalid_argument("a client folder pattern ends in a path separator and \"*\": " + std::string(pathn));
  }
  return std::string(pathn.substr(0, pathn.size() - 1));
}

bool HasStagesFile(const platform::HostFolder& client, std::string_view pclass) {
  const std::optional<std::string> entry = client.Find(pclass);
  return entry && client.IsFolder(*entry) && client.SubHasMatch(*entry, "Stages.*");
}

// GetClientFile on a folder already listed.
std::optional<ConfigDict> ReadIdentity(const platform::HostFolder& client) {
  const std::optional<std::string> entry = client.Find("Client.");
  if (!entry) return std::nullopt;
  try {
    ConfigDict record =
        formats::LoadConfigString(platform::FromHostText(client.ReadBytes(*entry, platform::kSmallHostFileCap)));
    if (!record.Contains("client.clientid")) return std::nullopt;
    record.Set("__filename", JoinPath(client.path(), "Client."));
    return record;
  } catch (const formats::SettingsError&) {
    return std::nullopt;
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
}

struct ScanResult {
  ClientDict clients;
  int repairs = 0;
};

// The GUID repairs of one scan, written together: a first scan of an old
// installation rewrites thousands of identity files, and one flush per file
// would cost minutes where the batch costs seconds.
class GuidRepairs {
 public:
  // Gives `record` (read from its file in this scan) a fresh code and queues
  // the rewrite of its file. The code, or no value when the file cannot be
  // rewritten.
  std::optional<std::string> Add(ConfigDict& record) {
    try {
      const std::optional<std::string> code = xconvert(getGUID());
      if (!code) return std::nullopt;
      const std::string file = record.At("__filename");
      record.Set("client.xguid", *code);
      std::string text;
      formats::WriteConfigFD(text, &record, formats::Force::kYes, {}, file);
      batch_.AddText(file, text);
      queued_.push_back({file, record.At("client.clientid"), *code});
      return code;
    } catch (const std::runtime_error&) {
      // No GUID, or the file cannot be written: the code stays unknown.
      return std::nullopt;
    }
  }

  // Puts the rewritten files in place; an entry whose file could not be
  // replaced goes back to the unknown code. Answers the count of repairs.
  int Commit(ClientDict& clients) {
    const std::vector<platform::SafeWriteBatch::Failure> failures = batch_.Commit();
    int repairs = static_cast<int>(queued_.size());
    if (failures.empty()) return repairs;
    std::unordered_map<std::string_view, const Queued*> by_file;
    for (const Queued& queued : queued_) by_file.emplace(queued.file, &queued);
    for (const platform::SafeWriteBatch::Failure& failure : failures) {
      const auto found = by_file.find(failure.path);
      if (found == by_file.end()) continue;
      const Queued& queued = *found->second;
      by_file.erase(found);  // a file fails once, however many reasons it has
      --repairs;
      ClientEntry* entry = clients.Find(queued.id);
      if (entry != nullptr && entry->guid_code == queued.code) {
        entry->guid_code = std::string(kUnknownGuidCode);
      }
    }
    return repairs;
  }

 private:
  platform::SafeWriteBatch batch_;
  struct Queued {
    std::string file;  // the identity file, as the batch names it
    std::string id;
    std::string code;
  };
  std::vector<Queued> queued_;
};

ScanResult Scan(RegistryReporter* root, const common::Edict& edict, const std::optional<std::string>& pathn,
                ScanKind live) {
  BusyScope busy(root, kScanBusyText);
  const std::string folder = pathn ? PatternFolder(*pathn) : DataPath(edict) + "\\";

  std::optional<platform::HostFolder> data;
  try {
    data = platform::HostFolder::Open(folder);
  } catch (const platform::FileError&) {
    return {};
  }
  // (lower-cased name, name): the order is by the lower-cased name, but each
  // folder is opened under its own spelling, so that two folders whose names
  // differ only in case on this file system are both visited.
  std::vector<std::pair<std::string, std::string>> kept;
  for (const std::string& name : data->names()) {
    if (!data->IsFolder(name)) continue;
    const platform::FileAttributes attributes = data->Attributes(name);
    const bool sham = attributes.hidden || attributes.system;
    if (sham != (live == ScanKind::kSham)) continue;
    kept.emplace_back(platform::AsciiLower(name), name);
  }
  std::sort(kept.begin(), kept.end());

  ScanResult result;
  GuidRepairs repairs;
  for (const auto& [lower_name, name] : kept) {
    std::optional<platform::HostFolder> client;
    try {
      client = data->Sub(name);
    } catch (const platform::FileError&) {
      continue;
    }
    std::optional<ConfigDict> record = ReadIdentity(*client);
    if (!record) continue;
    const std::string id = record->At("client.clientid");
    if (live == ScanKind::kLive && platform::AsciiLower(id) != lower_name) continue;

    ClientEntry entry;
    entry.id = id;
    if (const std::string* full = record->Find("client.fullname")) entry.full_name = *full;
    if (const std::string* code = record->Find("client.xguid")) {
      entry.guid_code = *code;
    } else {
      entry.guid_code = repairs.Add(*record).value_or(std::string(kUnknownGuidCode));
    }
    for (std::string_view pclass : vals) {
      if (HasStagesFile(*client, pclass)) entry.classes.emplace_back(pclass);
    }
    result.clients.Set(id, std::move(entry));
  }
  // Still under the busy notice: the flushes are part of the scan's work.
  result.repairs = repairs.Commit(result.clients);
  return result;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !IsSeparator(path.back())) path += '\\';
  path += name;
  return path;
}

std::string DataPath(const common::Edict& edict) { return edict.TextOr("DATAPATH", "C:\\Arvel\\Clients"); }

std::optional<ConfigDict> ReadClientFile(std::string_view pathname) {
  try {
    ConfigDict record = formats::LoadConfigString(platform::ReadTextCapped(pathname));
    record.Set("__filename", std::string(pathname));
    return record;
  } catch (const formats::SettingsError&) {
    return std::nullopt;
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
}

std::optional<ConfigDict> GetClientFile(std::string_view pathbase) {
  std::optional<ConfigDict> record = ReadClientFile(JoinPath(pathbase, "Client."));
  if (!record || !record->Contains("client.clientid")) return std::nullopt;
  return record;
}

int WriteClientFile(ConfigDict& client, const common::Edict& edict, const std::optional<std::string>& override) {
  client.Erase("pcode");
  std::string target;
  if (override) {
    target = *override;
  } else {
    const std::string* id = client.Find("client.clientid");
    if (id == nullptr) throw std::invalid_argument("a client record without \"client.clientid\" has no file");
    target = JoinPath(JoinPath(DataPath(edict), *id), "CLIENT.");
  }
  // The writer copies the lines of the record's own file only when the
  // target is another file; rewriting the record's own file gives exactly
  // the record's entries, as when the file was emptied before writing.
  std::string text;
  formats::WriteConfigFD(text, &client, formats::Force::kYes, {}, target);
  platform::WriteTextSafely(target, text);
  return 0;
}

int _updateGUIDentry(std::string_view path, const common::Edict& edict, IndexAfterRepair index) {
  if (!platform::IsRegularFile(path)) return kGuidNoIdentityFile;
  std::optional<ConfigDict> record = ReadClientFile(path);
  if (!record || !record->Contains("client.clientid")) return kGuidNoClientId;
  if (record->Contains("client.xguid")) return kGuidPresent;
  const std::optional<std::string> code = xconvert(getGUID());
  if (!code) throw std::runtime_error("the platform gave a GUID that cannot be converted");
  record->Set("client.xguid", *code);
  WriteClientFile(*record, edict, std::string(path));
  if (index == IndexAfterRepair::kRebuild) NewClientIndexNeeded(nullptr, edict, IndexUpdate::kRebuild);
  return kGuidPresent;
}

int UpdateClientGUIDEntry(std::string_view id, const common::Edict& edict) {
  return _updateGUIDentry(JoinPath(JoinPath(DataPath(edict), id), "CLIENT."), edict, IndexAfterRepair::kRebuild);
}

ClientDict makeCDlist(RegistryReporter* root, const common::Edict& edict, const std::optional<std::string>& pathn,
                      ScanKind live) {
  ScanResult result = Scan(root, edict, pathn, live);
  if (result.repairs > 0) NewClientIndexNeeded(nullptr, edict, IndexUpdate::kRebuild);
  return std::move(result.clients);
}

ClientDict ShamClientList(RegistryReporter* root, const common::Edict& edict) {
  return makeCDlist(root, edict, std::nullopt, ScanKind::kSham);
}

namespace detail {

// The rebuild's own scan: its result becomes the index, so its repairs need
// no further rebuild.
ClientDict ScanForIndex(RegistryReporter* root, const common::Edict& edict) {
  return Scan(root, edict, std::nullopt, ScanKind::kLive).clients;
}

}  // namespace detail

}  // namespace vantrel::clients
