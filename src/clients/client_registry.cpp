/*
 * Reads the client identity files under the client data folder into a client dictionary, and gives
 * clients that lack a GUID code a new one. Scan lists the folder's subfolders in order of their
 * lower-cased names and keeps those whose hidden or system flags match the scan kind. For each
 * kept folder it reads the "Client." file and records the protocol classes that have stages files.
 * Records without "client.xguid" are queued in the findings. RepairGuids then writes codes for
 * them in one batch and updates only the entries whose files were written. RepairGuid and
 * WriteIdentityFile work on a single identity file, and the free functions wrap them for callers
 * that hold a path or an edict.
 */
#include "clients/client_registry.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "clients/guid_codes.h"
#include "clients/protocols.h"
#include "formats/settings_file.h"
#include "platform/files.h"
#include "platform/host_folder.h"
#include "platform/host_text.h"

namespace vantrel::clients {

namespace {

using platform::WinPath;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder in which a scan pattern's clients lie, with its separator.
std::string PatternFolder(std::string_view pathn) {
  // The pattern must be at least two characters and end in a separator followed by "*"; for
  // "data\\*" the answer is "data\\", keeping the separator so that names can be appended
  // directly.
  if (pathn.size() < 2 || pathn.back() != '*' || !IsSeparator(pathn[pathn.size() - 2])) {
    throw std::invalid_argument("a client folder pattern ends in a path separator and \"*\": " + std::string(pathn));
  }
  return std::string(pathn.substr(0, pathn.size() - 1));
}

// A class counts only when its entry is a folder holding something that matches "Stages.*"; a
// plain file carrying the class's name does not count.
bool HasStagesFile(const platform::HostFolder& client, std::string_view pclass) {
  const std::optional<std::string> entry = client.Find(pclass);
  return entry && client.IsFolder(*entry) && client.SubHasMatch(*entry, "Stages.*");
}

// GetClientFile on a folder already listed.
std::optional<ConfigDict> ReadIdentity(const platform::HostFolder& client) {
  // A folder without "Client.", a file that cannot be read or parsed, or one without
  // "client.clientid" gives no record. "__filename" keeps the path that the GUID repair later
  // writes back to.
  const std::optional<std::string> entry = client.Find("Client.");
  if (!entry) return std::nullopt;
  try {
    ConfigDict record =
        formats::LoadConfigString(platform::FromHostText(client.ReadBytes(*entry, platform::kSmallHostFileCap)));
    if (!record.Contains("client.clientid")) return std::nullopt;
    record.Set("__filename", WinPath(client.path()).Join("Client.").str());
    return record;
  } catch (const formats::SettingsError&) {
    return std::nullopt;
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
}

}  // namespace

// An added code counts as present. The final return only covers values outside the enumerators.
int GuidRepairCode(GuidRepair repair) {
  switch (repair) {
    case GuidRepair::kPresent:
    case GuidRepair::kAdded:
      return kGuidPresent;
    case GuidRepair::kNoIdentityFile:
      return kGuidNoIdentityFile;
    case GuidRepair::kNoClientId:
      return kGuidNoClientId;
  }
  return kGuidNoClientId;
}

// The notice is shown only with a reporter, and the destructor ends it only then, so begin and end
// always pair for the notice's lifetime.
BusyNotice::BusyNotice(RegistryReporter* reporter, std::string_view text) : reporter_(reporter) {
  if (reporter_ != nullptr) reporter_->BeginBusy(std::string(text));
}

BusyNotice::~BusyNotice() {
  if (reporter_ != nullptr) reporter_->EndBusy();
}

ClientRegistry::ClientRegistry(common::Installation installation, PrivacySettings privacy, RegistryReporter* reporter)
    : installation_(std::move(installation)), privacy_(std::move(privacy)), reporter_(reporter) {}

ClientRegistry ClientRegistry::FromEdict(const common::Edict& edict, RegistryReporter* reporter) {
  return ClientRegistry(common::Installation::FromEdict(edict), PrivacySettings::FromEdict(edict), reporter);
}

ClientRegistry ClientRegistry::WithReporter(RegistryReporter* reporter) const {
  return ClientRegistry(installation_, privacy_, reporter);
}

std::string ClientRegistry::IdentityFile(std::string_view id) const {
  return installation_.ClientIdentityFile(id).str();
}

ScanFindings ClientRegistry::Scan(ScanKind kind, const std::optional<std::string>& pattern) const {
  const std::string folder =
      pattern ? PatternFolder(*pattern) : installation_.ClientDataFolder().str() + "\\";

  std::optional<platform::HostFolder> data;
  try {
    data = platform::HostFolder::Open(folder);
  } catch (const platform::FileError&) {
    // A data folder that cannot be opened yields empty findings: no clients and nothing to repair.
    return {};
  }
  // (lower-cased name, name): the order is by the lower-cased name, but each
  // folder is opened under its own spelling, so that two folders whose names
  // differ only in case on this file system are both visited.
  std::vector<std::pair<std::string, std::string>> kept;
  for (const std::string& name : data->names()) {
    if (!data->IsFolder(name)) continue;
    const platform::FileAttributes attributes = data->Attributes(name);
    // Live scans keep only folders that are neither hidden nor system; sham scans keep only
    // folders that are one or both.
    const bool sham = attributes.hidden || attributes.system;
    if (sham != (kind == ScanKind::kSham)) continue;
    kept.emplace_back(platform::AsciiLower(name), name);
  }
  std::sort(kept.begin(), kept.end());

  ScanFindings findings;
  // The missing code of the entry now listed under each id.
  std::unordered_map<std::string, size_t> missing_of_id;
  // The counter is sized by the kept folders and stepped once per folder, including folders
  // skipped below.
  common::ProgressCounter progress(reporter_ != nullptr ? reporter_->progress() : nullptr, kScanProgressText,
                                   kept.size());
  for (const auto& [lower_name, name] : kept) {
    progress.Step();
    std::optional<platform::HostFolder> client;
    try {
      client = data->Sub(name);
    } catch (const platform::FileError&) {
      continue;
    }
    std::optional<ConfigDict> record = ReadIdentity(*client);
    if (!record) continue;
    const std::string id = record->At("client.clientid");
    // In a live scan the id must equal the folder name apart from ASCII case: folder "abc" with id
    // "ABC" is kept, and id "abd" is skipped. Sham scans take any id.
    if (kind == ScanKind::kLive && platform::AsciiLower(id) != lower_name) continue;

    ClientEntry entry;
    entry.id = id;
    if (const std::string* full = record->Find("client.fullname")) entry.full_name = *full;
    // A later folder with the same id replaces the earlier entry through Set. The earlier
    // missing-code record stays queued so its file is still repaired, but it is marked unlisted so
    // that its code is not put on the replacing entry.
    if (const auto earlier = missing_of_id.find(id); earlier != missing_of_id.end()) {
      findings.missing_guids[earlier->second].listed = false;
      missing_of_id.erase(earlier);
    }
    if (const std::string* code = record->Find("client.xguid")) {
      entry.guid_code = *code;
    } else {
      entry.guid_code = std::string(kUnknownGuidCode);
      // The position the record takes in missing_guids just below.
      missing_of_id[id] = findings.missing_guids.size();
      findings.missing_guids.push_back({std::move(*record), true});
    }
    for (std::string_view pclass : vals) {
      if (HasStagesFile(*client, pclass)) entry.classes.emplace_back(pclass);
    }
    findings.clients.Set(id, std::move(entry));
  }
  return findings;
}

// Returns the number of identity files actually written, counting unlisted records too. Nothing is
// written until Commit, so all repairs land together.
int ClientRegistry::RepairGuids(ScanFindings& findings) const {
  struct Queued {
    std::string file;  // the identity file, as the batch names it
    const MissingGuid* missing;
    std::string code;
  };
  platform::SafeWriteBatch batch;
  std::vector<Queued> queued;
  for (MissingGuid& missing : findings.missing_guids) {
    try {
      // A code that cannot be converted, or any runtime_error while preparing the text, leaves
      // that client's code unknown and moves on.
      const std::optional<std::string> code = xconvert(getGUID());
      if (!code) continue;
      const std::string file = missing.record.At("__filename");
      ConfigDict record = missing.record;
      record.Set("client.xguid", *code);
      std::string text;
      formats::WriteConfigFD(text, &record, formats::Force::kYes, {}, file);
      batch.AddText(file, text);
      queued.push_back({file, &missing, *code});
    } catch (const std::runtime_error&) {
      // No GUID, or the file cannot be written: the code stays unknown.
    }
  }
  const std::vector<platform::SafeWriteBatch::Failure> failures = batch.Commit();
  // The keys view the failure paths, which live in `failures` until the end of the function; a
  // queued file is matched by its exact string.
  std::unordered_map<std::string_view, bool> failed;
  for (const platform::SafeWriteBatch::Failure& failure : failures) failed.emplace(failure.path, true);
  int repairs = 0;
  for (const Queued& item : queued) {
    if (failed.contains(item.file)) continue;
    ++repairs;
    // An unlisted record's file is written, but the dictionary is left alone, because its id now
    // belongs to another entry.
    if (!item.missing->listed) continue;
    ClientEntry* entry = findings.clients.Find(item.missing->record.At("client.clientid"));
    if (entry != nullptr) entry->guid_code = item.code;
  }
  return repairs;
}

// The checks run in order: not a regular file, then unreadable or without a client id, then a code
// already there, in which case nothing is written. An unconvertible GUID or a write failure throws
// rather than returning a code.
GuidRepair ClientRegistry::RepairGuid(std::string_view identity_file) const {
  if (!platform::IsRegularFile(identity_file)) return GuidRepair::kNoIdentityFile;
  std::optional<ConfigDict> record = ReadClientFile(identity_file);
  if (!record || !record->Contains("client.clientid")) return GuidRepair::kNoClientId;
  if (record->Contains("client.xguid")) return GuidRepair::kPresent;
  const std::optional<std::string> code = xconvert(getGUID());
  if (!code) throw std::runtime_error("the platform gave a GUID that cannot be converted");
  record->Set("client.xguid", *code);
  WriteIdentityFile(*record, std::string(identity_file));
  return GuidRepair::kAdded;
}

void ClientRegistry::WriteIdentityFile(ConfigDict& record, const std::optional<std::string>& target) const {
  // The caller's record loses its "pcode" key, so that key is never written to the file.
  record.Erase("pcode");
  std::string path;
  // An explicit target wins; otherwise the path comes from the record's client id, and a record
  // without one throws.
  if (target) {
    path = *target;
  } else {
    const std::string* id = record.Find("client.clientid");
    if (id == nullptr) throw std::invalid_argument("a client record without \"client.clientid\" has no file");
    path = IdentityFile(*id);
  }
  // The writer copies the lines of the record's own file only when the
  // target is another file; rewriting the record's own file gives exactly
  // the record's entries, as when the file was emptied before writing.
  std::string text;
  formats::WriteConfigFD(text, &record, formats::Force::kYes, {}, path);
  platform::WriteTextSafely(path, text);
}

std::optional<ConfigDict> ReadClientFile(std::string_view pathname) {
  try {
    // Any parse or file error gives no record. Unlike GetClientFile, a record without
    // "client.clientid" is still returned.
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
  std::optional<ConfigDict> record = ReadClientFile(WinPath(std::string(pathbase)).Join("Client.").str());
  if (!record || !record->Contains("client.clientid")) return std::nullopt;
  return record;
}

// Always answers 0; failures surface only as exceptions from WriteIdentityFile.
int WriteClientFile(ConfigDict& client, const common::Edict& edict, const std::optional<std::string>& override) {
  ClientRegistry::FromEdict(edict).WriteIdentityFile(client, override);
  return 0;
}

}  // namespace vantrel::clients
