#include "transfer/backups.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "formats/memory_budget.h"
#include "formats/settings_file.h"
#include "formats/zip_archive.h"
#include "platform/containment.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/win_path.h"

namespace vantrel::transfer {

namespace {

constexpr std::string_view kProgramRoot = "program";
constexpr std::string_view kDataRoot = "data";
// A manifest is a few lines per file; a megabyte is thousands of files.
constexpr std::size_t kManifestCap = std::size_t{1} << 20;
// More archives of one second than this means the clock is stuck.
constexpr int kMaxSequence = 9999;
// Each name lost to another install costs a whole write of the archive;
// more installs than this in one second are no real use.
constexpr int kMaxClaimsLost = 32;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

bool IsPlainClass(std::string_view pclass) {
  if (pclass.empty() || pclass.size() > 16) return false;
  return std::all_of(pclass.begin(), pclass.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

std::optional<BackupKind> KindNamed(std::string_view name) {
  for (BackupKind kind : {BackupKind::kPresets, BackupKind::kPlan, BackupKind::kRestore}) {
    if (BackupKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

bool IsDigits(std::string_view text, std::size_t count) {
  return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What orders archive names: the time in the name, then the sequence.
struct NameKey {
  std::string date;
  std::string time;
  int sequence = 1;
  BackupKind kind = BackupKind::kPresets;
  std::string pclass;
};

std::optional<NameKey> ParseArchiveName(std::string_view name) {
  if (!name.ends_with(".zip")) return std::nullopt;
  name.remove_suffix(4);
  const std::vector<std::string_view> parts = SplitAt(name, '-');
  if (parts.size() != 4 && parts.size() != 5) return std::nullopt;
  NameKey key;
  if (!IsDigits(parts[0], 8) || !IsDigits(parts[1], 6)) return std::nullopt;
  const std::optional<BackupKind> kind = KindNamed(parts[2]);
  if (!kind || !IsPlainClass(parts[3])) return std::nullopt;
  key.date = std::string(parts[0]);
  key.time = std::string(parts[1]);
  key.kind = *kind;
  key.pclass = std::string(parts[3]);
  if (parts.size() == 5) {
    const std::string_view digits = parts[4];
    int sequence = 0;
    if (digits.empty() || digits.size() > 4 || digits.front() == '0' ||
        std::from_chars(digits.data(), digits.data() + digits.size(), sequence).ptr != digits.data() + digits.size() ||
        sequence < 2) {
      return std::nullopt;
    }
    key.sequence = sequence;
  }
  return key;
}

// Whether the entry at `path` in the Backups folder is one that pruning may
// remove: a plain file, never a link, whatever it leads to.
bool IsRemovableArchive(const std::string& path) { return platform::IsPlainFile(path); }

// A manifest's date "2026-12-17 04:45:00" as "20261217044500", comparable
// with the time in an archive's name; no value for any other text.
std::optional<std::string> DateStamp(std::string_view date) {
  constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (date.size() != kShape.size()) return std::nullopt;
  std::string stamp;
  for (std::size_t i = 0; i < date.size(); ++i) {
    if (kShape[i] != '0') {
      if (date[i] != kShape[i]) return std::nullopt;
    } else if (date[i] < '0' || date[i] > '9') {
      return std::nullopt;
    } else {
      stamp += date[i];
    }
  }
  return stamp;
}

bool OlderName(const std::pair<NameKey, std::string>& a, const std::pair<NameKey, std::string>& b) {
  return std::tie(a.first.date, a.first.time, a.first.sequence, a.second) <
         std::tie(b.first.date, b.first.time, b.first.sequence, b.second);
}

// The backup archives of the folder, oldest first.
std::vector<std::pair<NameKey, std::string>> ArchivesOldestFirst(const common::Installation& installation) {
  std::vector<std::string> names;
  try {
    names = platform::ListFolder(installation.BackupsFolder().str(), "*.zip");
  } catch (const platform::FileError&) {
    return {};
  }
  std::vector<std::pair<NameKey, std::string>> archives;
  for (std::string& name : names) {
    if (std::optional<NameKey> key = ParseArchiveName(name)) archives.emplace_back(std::move(*key), std::move(name));
  }
  std::sort(archives.begin(), archives.end(), OlderName);
  return archives;
}

// The components of `path` after `folder`, or no value when `path` is not
// inside it.
std::optional<std::vector<std::string>> Below(const platform::WinPath& folder, const platform::WinPath& path) {
  if (folder.Drive() != path.Drive()) return std::nullopt;
  const std::vector<std::string> base = folder.Components();
  std::vector<std::string> parts = path.Components();
  if (parts.size() <= base.size()) return std::nullopt;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!platform::SameName(base[i], parts[i])) return std::nullopt;
  }
  // A path that starts with the folder's text also agrees on being absolute.
  const bool folder_absolute = !folder.str().empty() && (folder.str()[0] == '/' || folder.str()[0] == '\\');
  const bool path_absolute = !path.str().empty() && (path.str()[0] == '/' || path.str()[0] == '\\');
  if (folder_absolute != path_absolute) return std::nullopt;
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(base.size()));
  return parts;
}

std::string Joined(std::string_view root, const std::vector<std::string>& parts) {
  std::string member(root);
  for (const std::string& part : parts) member += "/" + part;
  return member;
}

std::string DateText(const platform::LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year % 10000, time.month % 100,
                time.day % 100, time.hour % 100, time.minute % 100, time.second % 100);
  return text;
}

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return line;
}

// Makes the Backups folder when it is missing. Throws BackupError.
void EnsureBackupsFolder(const common::Installation& installation) {
  const std::string folder = installation.BackupsFolder().str();
  if (platform::IsFolder(folder)) return;
  try {
    platform::CreateFolder(folder);
  } catch (const platform::FileError& error) {
    // Another install that started with this one may have made it since
    // the check; a folder there now is all that is needed.
    if (error.kind() == platform::FileErrorKind::kAlreadyExists && platform::IsFolder(folder)) return;
    throw BackupError(BackupErrorKind::kCannotWrite,
                      "The backup folder " + folder + " could not be made: " + error.what());
  }
}

BackupError ArchiveDefect(std::string_view path, BackupErrorKind kind, const std::string& detail,
                          std::string data_folder = {}) {
  return BackupError(kind,
                     std::string(path) + ": " + std::string(BackupErrorText(kind)) +
                         (detail.empty() ? "" : " (" + detail + ")"),
                     std::move(data_folder));
}

bool IsDataMember(std::string_view member) { return member.starts_with(std::string(kDataRoot) + "/"); }

// The client data folder as the manifest records it: as the installation
// names it, but a relative host path made absolute, since a restore run
// from another folder would read it against that one.
std::string RecordedDataFolder(const common::Installation& installation) {
  const platform::WinPath& folder = installation.ClientDataFolder();
  const std::string& text = folder.str();
  if (folder.Drive() || text.starts_with('/') || text.starts_with('\\')) return text;
  try {
    // AbsoluteHostPath gives the names as the disk spells them; turned back
    // into host bytes name by name, as a typed path is.
    return platform::HostPathFromArgument(platform::AbsoluteHostPath(text));
  } catch (const platform::FileError&) {
    return text;  // no current folder to read it against: as named
  }
}

// Refuses a backup whose client files come from another client data folder
// than the installation's, so that a restore never puts one client's files
// into another's place.
void CheckDataFolder(const common::Installation& installation, std::string_view archive_path, const Backup& backup) {
  if (!backup.data_folder) return;
  if (std::none_of(backup.files.begin(), backup.files.end(),
                   [](const BackupFile& file) { return IsDataMember(file.member); })) {
    return;
  }
  const std::string& recorded = *backup.data_folder;
  const std::string shown = platform::CutForMessage(platform::HostToUtf8(recorded));
  if (!platform::IsFolder(recorded)) {
    throw ArchiveDefect(archive_path, BackupErrorKind::kDataFolderGone,
                        "its client files come from the client data folder " + shown +
                            ", which does not exist; they can only be restored into that folder",
                        recorded);
  }
  const std::string& current = installation.ClientDataFolder().str();
  bool same = false;
  if (platform::IsFolder(current)) {
    try {
      // Windows keeps the letter case typed; its names are compared without it.
      const std::string a = platform::AbsoluteHostPath(recorded);
      const std::string b = platform::AbsoluteHostPath(current);
      same = a == b || platform::SamePath(a, b);
    } catch (const platform::FileError&) {
      same = false;
    }
  } else {
    same = platform::SamePath(recorded, current);
  }
  if (!same) {
    throw ArchiveDefect(archive_path, BackupErrorKind::kOtherDataFolder,
                        "its client files come from the client data folder " + shown +
                            ", and this installation's client data folder is " + platform::HostToUtf8(current) +
                            "; restore it with " + shown + " as the client data folder",
                        recorded);
  }
}

}  // namespace

std::string_view BackupErrorText(BackupErrorKind kind) {
  switch (kind) {
    case BackupErrorKind::kCannotRead: return "a file to keep does not read";
    case BackupErrorKind::kCannotWrite: return "the backup cannot be written";
    case BackupErrorKind::kUnreadable: return "the file cannot be read";
    case BackupErrorKind::kNotAnArchive: return "not a backup archive";
    case BackupErrorKind::kNoManifest: return "not a backup archive: it has no manifest";
    case BackupErrorKind::kBadManifest: return "the backup's manifest does not read";
    case BackupErrorKind::kUnsafeName: return "the backup names a file outside the installation";
    case BackupErrorKind::kMismatch: return "the backup's files do not match its manifest";
    case BackupErrorKind::kOtherDataFolder: return "the backup belongs to another client data folder";
    case BackupErrorKind::kDataFolderGone: return "the backup's client data folder does not exist";
  }
  return "backup error";
}

BackupError::BackupError(BackupErrorKind kind, const std::string& message, std::string data_folder)
    : std::runtime_error(message), kind_(kind), data_folder_(std::move(data_folder)) {}

std::string_view BackupKindName(BackupKind kind) {
  switch (kind) {
    case BackupKind::kPresets: return "presets";
    case BackupKind::kPlan: return "plan";
    case BackupKind::kRestore: return "restore";
  }
  return "presets";
}

std::optional<std::string> BackupMemberName(const common::Installation& installation, std::string_view path) {
  const platform::WinPath file{std::string(path)};
  if (std::optional<std::vector<std::string>> parts = Below(installation.ProgramFolder(), file)) {
    return Joined(kProgramRoot, *parts);
  }
  if (std::optional<std::vector<std::string>> parts = Below(installation.ClientDataFolder(), file)) {
    return Joined(kDataRoot, *parts);
  }
  return std::nullopt;
}

std::string BackupMemberPath(const common::Installation& installation, std::string_view member) {
  const std::size_t slash = member.find('/');
  const std::string_view root = member.substr(0, slash);
  platform::WinPath path = root == kDataRoot ? installation.ClientDataFolder() : installation.ProgramFolder();
  for (std::string_view part : SplitAt(member.substr(slash + 1), '/')) path = path.Join(part);
  return path.str();
}

bool IsSafeBackupMemberName(std::string_view member) {
  const std::size_t slash = member.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view root = member.substr(0, slash);
  if (root != kProgramRoot && root != kDataRoot) return false;
  const std::vector<std::string_view> parts = SplitAt(member.substr(slash + 1), '/');
  for (std::string_view part : parts) {
    if (std::all_of(part.begin(), part.end(), [](char c) { return c == '.' || c == ' '; })) return false;
    for (char c : part) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f || std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos) {
        return false;
      }
    }
  }
  // The backups themselves are no installed files: an archive may not
  // overwrite other backups or the setting that prunes them.
  if (root == kProgramRoot && platform::SameName(parts.front(), "Backups")) return false;
  return true;
}

std::string BackupArchiveName(BackupKind kind, std::string_view pclass, const platform::LocalTime& time,
                              int sequence) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", time.year % 10000, time.month % 100,
                time.day % 100, time.hour % 100, time.minute % 100, time.second % 100);
  std::string name = std::string(stamp) + "-" + std::string(BackupKindName(kind)) + "-" + std::string(pclass);
  if (sequence > 1) name += "-" + std::to_string(sequence);
  return name + ".zip";
}

bool IsBackupArchiveName(std::string_view name) { return ParseArchiveName(name).has_value(); }

std::string BackupManifestText(const Backup& backup) {
  std::string text(kBackupManifestFirstLine);
  text += "\nkind: " + std::string(BackupKindName(backup.kind));
  text += "\nclass: " + backup.pclass;
  text += "\ndate: " + backup.date;
  if (!backup.title.empty()) text += "\ntitle: " + OneLine(backup.title);
  if (backup.data_folder) text += "\ndata: " + OneLine(*backup.data_folder);
  for (const BackupFile& file : backup.files) text += (file.existed ? "\nexisted: " : "\nnew: ") + file.member;
  return text + "\n";
}

Backup ParseBackupManifest(std::string_view text) {
  const auto bad = [](std::size_t line, const std::string& why) {
    return BackupError(BackupErrorKind::kBadManifest,
                       std::string(BackupErrorText(BackupErrorKind::kBadManifest)) + ": line " +
                           std::to_string(line) + ": " + why);
  };
  if (text.ends_with('\n')) text.remove_suffix(1);
  const std::vector<std::string_view> lines = SplitAt(text, '\n');
  if (Trimmed(lines[0]) != kBackupManifestFirstLine) {
    throw bad(1, "it does not start with \"" + std::string(kBackupManifestFirstLine) + "\"");
  }
  Backup backup;
  std::set<std::string> seen_keys;
  std::set<std::string> seen_names;  // folded to lower case: Windows would take two spellings as one file
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) throw bad(i + 1, "no \"key: value\"");
    const std::string key(Trimmed(line.substr(0, colon)));
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (key == "existed" || key == "new") {
      if (!IsSafeBackupMemberName(value)) {
        throw BackupError(BackupErrorKind::kUnsafeName,
                          std::string(BackupErrorText(BackupErrorKind::kUnsafeName)) + ": line " +
                              std::to_string(i + 1) + ": \"" + platform::CutForMessage(platform::HostToUtf8(value)) +
                              "\"");
      }
      std::string folded;
      for (std::string_view part : SplitAt(value, '/')) {
        folded += platform::AsciiLower(platform::StripTrailingDotsAndBlanks(part)) + "/";
      }
      if (!seen_names.insert(folded).second) {
        throw BackupError(BackupErrorKind::kMismatch, std::string(BackupErrorText(BackupErrorKind::kMismatch)) +
                                                          ": line " + std::to_string(i + 1) +
                                                          ": a file listed twice");
      }
      backup.files.push_back({std::string(value), key == "existed", {}});
      continue;
    }
    if (!seen_keys.insert(key).second) throw bad(i + 1, "\"" + key + "\" given twice");
    if (key == "kind") {
      const std::optional<BackupKind> kind = KindNamed(value);
      if (!kind) throw bad(i + 1, "unknown kind");
      backup.kind = *kind;
    } else if (key == "class") {
      if (!IsPlainClass(value)) throw bad(i + 1, "the class is not a plain code");
      backup.pclass = std::string(value);
    } else if (key == "date") {
      backup.date = std::string(value);
    } else if (key == "title") {
      backup.title = std::string(value);
    } else if (key == "data") {
      if (value.empty()) throw bad(i + 1, "the client data folder is empty");
      backup.data_folder = std::string(value);
    } else {
      throw bad(i + 1, "unknown key \"" + platform::CutForMessage(platform::HostToUtf8(key)) + "\"");
    }
  }
  if (!seen_keys.count("kind") || !seen_keys.count("class") || !seen_keys.count("date")) {
    throw bad(lines.size(), "kind, class and date are required");
  }
  if (backup.files.empty()) throw bad(lines.size(), "no file is listed");
  return backup;
}

std::optional<KeptBackup> KeepBackup(const common::Installation& installation, const BackupRequest& request) {
  const platform::LocalTime now = platform::CurrentLocalTime();
  Backup backup;
  backup.kind = request.kind;
  backup.pclass = request.pclass;
  backup.date = DateText(now);
  backup.title = request.title;
  bool any = false;
  for (const std::string& path : request.paths) {
    const std::optional<std::string> member = BackupMemberName(installation, path);
    if (!member || !IsSafeBackupMemberName(*member)) {
      throw BackupError(BackupErrorKind::kCannotWrite,
                        "The file " + path + " lies outside the installation; it cannot be kept in its backup.");
    }
    BackupFile file{*member, platform::IsRegularFile(path), {}};
    if (file.existed) {
      try {
        file.bytes = platform::ReadBytesCapped(path);
      } catch (const platform::FileError& error) {
        throw BackupError(BackupErrorKind::kCannotRead, std::string("The file to keep does not read: ") + error.what());
      }
      any = true;
    }
    if (IsDataMember(file.member) && !backup.data_folder) backup.data_folder = RecordedDataFolder(installation);
    backup.files.push_back(std::move(file));
  }
  if (backup.files.empty()) return std::nullopt;
  if (!IsPlainClass(backup.pclass)) {
    throw BackupError(BackupErrorKind::kCannotWrite, "The class \"" + backup.pclass + "\" cannot name a backup.");
  }

  std::vector<formats::ArchiveMember> members;
  members.push_back({std::string(kBackupManifestName), BackupManifestText(backup)});
  for (BackupFile& file : backup.files) {
    if (file.existed) members.push_back({file.member, std::move(file.bytes)});
  }
  std::string bytes;
  try {
    bytes = formats::WriteArchive(members, platform::ToCalendarTime(now));
  } catch (const formats::ArchiveError& error) {
    throw BackupError(BackupErrorKind::kCannotWrite, std::string("The backup could not be made: ") + error.what());
  }
  members.clear();

  EnsureBackupsFolder(installation);
  // The sequence counts every archive of this second, whatever its kind, so
  // that the names alone order the backups.
  const std::string stamp = BackupArchiveName(request.kind, "X", now).substr(0, 15);
  int first = 1;
  for (const auto& [key, name] : ArchivesOldestFirst(installation)) {
    if (key.date + "-" + key.time == stamp) first = std::max(first, key.sequence + 1);
  }
  // The write claims the name: another install (another process) that takes
  // it first, even while this one writes, keeps its archive, and this one
  // takes the next sequence.
  KeptBackup kept;
  kept.any_existed = any;
  int claims_lost = 0;
  for (int sequence = first;; ++sequence) {
    if (sequence > kMaxSequence) {
      throw BackupError(BackupErrorKind::kCannotWrite,
                        "The backup folder " + installation.BackupsFolder().str() + " has no free name left.");
    }
    kept.name = BackupArchiveName(request.kind, request.pclass, now, sequence);
    kept.path = installation.BackupsFolder().Join(kept.name).str();
    // Names taken already are passed over without writing anything.
    if (platform::Exists(kept.path)) continue;
    try {
      platform::WriteNewFileSafely(kept.path, bytes);
      break;
    } catch (const platform::FileError& error) {
      if (error.kind() != platform::FileErrorKind::kAlreadyExists || ++claims_lost == kMaxClaimsLost) {
        throw BackupError(BackupErrorKind::kCannotWrite,
                          std::string("The backup could not be written: ") + error.what());
      }
    }
  }
  PruneBackups(installation, BackupsToKeep(installation), kept.name);
  return kept;
}

std::string BackupSuccessNote(const std::optional<KeptBackup>& kept) {
  if (!kept) return {};
  if (!kept->any_existed) return "\n\nThe install can be undone from Backups\\" + platform::HostToUtf8(kept->name);
  return "\n\nThe replaced files were kept in Backups\\" + platform::HostToUtf8(kept->name);
}

std::size_t BackupsToKeep(const common::Installation& installation) {
  std::string value;
  try {
    const formats::ConfigDict settings = formats::LoadConfig(installation.BackupSettingsFile().str());
    const std::string* keep = settings.Find("backups.keep");
    if (keep == nullptr) return kDefaultBackupsKept;
    value = *keep;
  } catch (const formats::SettingsError&) {
    return kDefaultBackupsKept;
  } catch (const platform::FileError&) {
    return kDefaultBackupsKept;
  }
  const std::string_view text = Trimmed(value);
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error == std::errc::invalid_argument || end != text.data() + text.size()) {
    return kDefaultBackupsKept;
  }
  if (error == std::errc::result_out_of_range) return text.front() == '-' ? 1 : SIZE_MAX;
  return number < 1 ? 1 : static_cast<std::size_t>(number);
}

namespace {

// One archive as pruning orders it.
struct PrunedArchive {
  std::string name;
  std::string path;
  NameKey key;
  std::string stamp;    // when it was written: its manifest's date, else the time in its name
  bool later = false;   // dated after the archive just written: the clock was ahead, or it came from elsewhere
};

// The manifest's date of the archive at `path`, else the time in its name.
// Only the manifest is read.
std::string WrittenStamp(const std::string& path, const NameKey& key) {
  try {
    const std::string manifest =
        formats::ReadArchiveFileMember(path, kBackupManifestName, {.max_member_bytes = kManifestCap});
    if (std::optional<std::string> stamp = DateStamp(ParseBackupManifest(manifest).date)) return *stamp;
  } catch (const formats::ArchiveError&) {
  } catch (const BackupError&) {
  }
  return key.date + key.time;
}

// Oldest first: archives dated later than the one just written before all
// others, then by date, then by the time and sequence in the name, then by
// the name.
bool PrunedBefore(const PrunedArchive& a, const PrunedArchive& b) {
  if (a.later != b.later) return a.later;
  return std::tie(a.stamp, a.key.date, a.key.time, a.key.sequence, a.name) <
         std::tie(b.stamp, b.key.date, b.key.time, b.key.sequence, b.name);
}

}  // namespace

std::vector<std::string> PruneBackups(const common::Installation& installation, std::size_t keep,
                                      std::string_view spare) {
  keep = std::max<std::size_t>(keep, 1);
  const platform::WinPath folder = installation.BackupsFolder();
  std::vector<std::string> names;
  try {
    names = platform::ListFolder(folder.str(), "*.zip");
  } catch (const platform::FileError&) {
    return {};
  }
  std::vector<PrunedArchive> archives;
  for (std::string& name : names) {
    std::optional<NameKey> key = ParseArchiveName(name);
    if (!key) continue;
    std::string path = folder.Join(name).str();
    if (!IsRemovableArchive(path)) continue;
    std::string stamp = WrittenStamp(path, *key);
    archives.push_back({std::move(name), std::move(path), std::move(*key), std::move(stamp)});
  }

  // Nothing can be newer than the archive just written; without one, than now.
  const auto spare_archive = std::find_if(archives.begin(), archives.end(),
                                          [&](const PrunedArchive& archive) { return archive.name == spare; });
  const std::string latest = spare_archive != archives.end()
                                 ? spare_archive->stamp
                                 : DateStamp(DateText(platform::CurrentLocalTime())).value_or("99999999999999");
  for (PrunedArchive& archive : archives) archive.later = archive.stamp > latest;
  std::sort(archives.begin(), archives.end(), PrunedBefore);

  std::vector<std::string> removed;
  std::size_t left = archives.size();
  // The newest `keep` are never removed, nor the archive just written.
  const std::size_t removable = archives.size() > keep ? archives.size() - keep : 0;
  for (std::size_t i = 0; i < removable && left > keep; ++i) {
    if (archives[i].name == spare) continue;
    try {
      platform::RemoveFile(archives[i].path);
      removed.push_back(archives[i].name);
      --left;
    } catch (const platform::FileError&) {
      // One that cannot be removed stays; the next prune tries again.
    }
  }
  return removed;
}

Backup ReadBackup(std::string_view path) {
  std::string bytes;
  std::vector<std::string> names;
  try {
    bytes = formats::ReadArchiveFile(path);
    names = formats::ListArchiveMembers(bytes);
  } catch (const formats::ArchiveError& error) {
    throw ArchiveDefect(path,
                        error.kind() == formats::ArchiveErrorKind::kUnreadableFile ? BackupErrorKind::kUnreadable
                                                                                   : BackupErrorKind::kNotAnArchive,
                        error.what());
  }
  formats::MemoryBudget budget(bytes.size());
  std::string manifest;
  try {
    manifest = formats::ReadArchiveMember(bytes, kBackupManifestName, {.max_member_bytes = kManifestCap}, &budget);
  } catch (const formats::ArchiveError& error) {
    throw ArchiveDefect(path,
                        error.kind() == formats::ArchiveErrorKind::kMissingMember ? BackupErrorKind::kNoManifest
                                                                                  : BackupErrorKind::kNotAnArchive,
                        error.what());
  }
  Backup backup;
  try {
    backup = ParseBackupManifest(manifest);
  } catch (const BackupError& error) {
    throw BackupError(error.kind(), std::string(path) + ": " + error.what());
  }

  // Every member is the manifest or a kept file, each once.
  std::map<std::string, bool> listed;  // member name -> whether it was found in the archive
  for (const BackupFile& file : backup.files) {
    if (file.existed) listed.emplace(file.member, false);
  }
  bool manifest_seen = false;
  for (const std::string& name : names) {
    if (name == kBackupManifestName && !manifest_seen) {
      manifest_seen = true;
      continue;
    }
    const auto found = listed.find(name);
    if (found == listed.end() || found->second) {
      throw ArchiveDefect(path, BackupErrorKind::kMismatch,
                          "it holds \"" + platform::CutForMessage(platform::HostToUtf8(name)) +
                              (found == listed.end() ? "\", which its manifest does not list as kept"
                                                     : "\" twice"));
    }
    found->second = true;
  }
  for (const auto& [name, found] : listed) {
    if (!found) {
      throw ArchiveDefect(path, BackupErrorKind::kMismatch,
                          "\"" + platform::CutForMessage(platform::HostToUtf8(name)) + "\" is listed and missing");
    }
  }
  for (BackupFile& file : backup.files) {
    if (!file.existed) continue;
    try {
      file.bytes = formats::ReadArchiveMember(bytes, file.member, {.max_member_bytes = platform::kSmallHostFileCap},
                                              &budget);
    } catch (const formats::ArchiveError& error) {
      throw ArchiveDefect(path, BackupErrorKind::kNotAnArchive, error.what());
    }
  }
  return backup;
}

std::vector<ListedBackup> ListBackups(const common::Installation& installation) {
  std::vector<std::pair<NameKey, std::string>> archives = ArchivesOldestFirst(installation);
  std::vector<ListedBackup> listed;
  for (auto it = archives.rbegin(); it != archives.rend(); ++it) {
    ListedBackup entry;
    entry.name = it->second;
    entry.path = installation.BackupsFolder().Join(entry.name).str();
    try {
      Backup backup = ReadBackup(entry.path);
      for (BackupFile& file : backup.files) std::string().swap(file.bytes);
      entry.backup = std::move(backup);
    } catch (const BackupError& error) {
      entry.error = error.what();
    }
    listed.push_back(std::move(entry));
  }
  return listed;
}

namespace {

// A name as Windows compares it: trailing dots and blanks stripped, ASCII
// letters in one case (platform::SameName).
std::string FoldedName(std::string_view name) {
  return platform::AsciiLower(platform::StripTrailingDotsAndBlanks(name));
}

// The entries of one folder, listed once and looked up as the platform
// finds a name (platform::ResolveHostPath): the exact name after stripping
// first, else the first entry in byte order that differs only in letter
// case or trailing dots and blanks. Asking the platform name by name would
// read the whole folder again for every name that is missing.
class FolderEntries {
 public:
  explicit FolderEntries(const std::string& folder) : folder_(folder) {
    try {
      names_ = platform::ListFolder(folder, "*");
    } catch (const platform::FileError& error) {
      // A folder that is not there holds nothing; one that cannot be read
      // is asked name by name, as before.
      listed_ = error.kind() == platform::FileErrorKind::kNotFound ||
                error.kind() == platform::FileErrorKind::kNotAFile;
      return;
    }
    for (const std::string& name : names_) folded_.emplace(FoldedName(name), name);  // the first in byte order stays
  }

  // The path of the regular file that `name` denotes in the folder, in the
  // spelling of the listing; no value when there is none.
  std::optional<std::string> RegularFile(std::string_view name) const {
    const platform::WinPath folder(folder_);
    if (!listed_) {
      const std::string path = folder.Join(name).str();
      return platform::IsRegularFile(path) ? std::optional<std::string>(path) : std::nullopt;
    }
    const std::string stripped = platform::StripTrailingDotsAndBlanks(name);
    std::optional<std::string> entry;
    if (std::binary_search(names_.begin(), names_.end(), stripped)) {
      entry = stripped;
    } else if (const auto found = folded_.find(FoldedName(name)); found != folded_.end()) {
      entry = found->second;
    }
    if (!entry) return std::nullopt;
    const std::string path = folder.Join(*entry).str();
    return platform::IsRegularFile(path) ? std::optional<std::string>(path) : std::nullopt;
  }

 private:
  std::string folder_;
  bool listed_ = true;
  std::vector<std::string> names_;  // byte order, as ListFolder gives them
  std::unordered_map<std::string, std::string> folded_;
};

// Which folder a path lies in, as Windows compares names, so that the
// spellings of one folder share one listing.
std::string FolderKey(const platform::WinPath& folder) {
  std::string key = folder.Drive() ? std::string(1, *folder.Drive()) + ":" : "";
  if (!folder.str().empty() && (folder.str()[0] == '/' || folder.str()[0] == '\\')) key += "/";
  for (const std::string& part : folder.Components()) key += FoldedName(part) + "/";
  return key;
}

}  // namespace

RestorePlan PlanRestore(const common::Installation& installation, std::string_view archive_path) {
  RestorePlan plan;
  plan.archive_name = platform::WinPath(std::string(archive_path)).Name();
  plan.backup = ReadBackup(archive_path);
  CheckDataFolder(installation, archive_path, plan.backup);
  // Each folder is listed once, however many names the archive gives in it.
  std::unordered_map<std::string, FolderEntries> folders;
  for (std::size_t i = 0; i < plan.backup.files.size(); ++i) {
    const BackupFile& file = plan.backup.files[i];
    RestoreStep step;
    step.path = BackupMemberPath(installation, file.member);
    step.file = i;
    const platform::WinPath path(step.path);
    const platform::WinPath parent = path.Parent();
    const FolderEntries& entries = folders.try_emplace(FolderKey(parent), parent.str()).first->second;
    const std::optional<std::string> found = entries.RegularFile(path.Name());
    step.exists_now = found.has_value();
    if (!file.existed) {
      if (!step.exists_now) {
        ++plan.already;
        continue;
      }
      step.action = RestoreAction::kRemove;
    } else if (step.exists_now) {
      bool same = false;
      try {
        same = platform::ReadBytesCapped(*found) == file.bytes;
      } catch (const platform::FileError&) {
        same = false;  // the backup before the restore will say why it does not read
      }
      if (same) {
        ++plan.already;
        continue;
      }
    }
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

}  // namespace vantrel::transfer
