#pragma once
// Backups of the host files an install replaces, and their undo.
//
// Before an install replaces files of an installation, it keeps every one of
// them, byte for byte, in one ZIP archive under the installation:
//
//   <program>\Backups\<YYYYMMDD>-<HHMMSS>-<kind>-<class>.zip
//
// where <kind> is "presets", "plan" or "restore" (a restore keeps what it
// puts back over) and <class> the protocol class installed into. When an
// archive of that name is already there (two installs in one second), the
// name gets "-2", "-3", ... before ".zip". Only names of this pattern are
// listed and pruned; anything else in the folder is left alone.
//
// Archive members:
//   manifest.txt           what the backup is (below)
//   program/<path>         a file below the program folder, <path> its
//                          folders and name relative to it, "/" between them
//   data/<path>            a file below the client data folder when that
//                          folder is not below the program folder (--data)
//
// The manifest is text, one "key: value" per line, LF line ends:
//   Vantrel backup 1                 first line, always
//   kind: presets|plan|restore
//   class: SMR                       letters and digits
//   date: 2026-12-17 04:45:00        local time of the install
//   title: <text>                    the package's title, if known (UTF-8)
//   data: D:\Shared\Clients          the client data folder of the "data/"
//                                    files, as the installation named it
//                                    (a relative host path made absolute),
//                                    host bytes; written whenever a "data/"
//                                    file is listed
//   existed: program/Preferences/SMR/presets.8   kept in the archive
//   new: data/C1/SMR/stages.8                     did not exist: an undo removes it
// Every "existed" file has exactly one member of its name; a "new" file
// none. Keys may come in any order after the first line; "title" may be left
// out, and so may "data" (archives written before it was recorded: their
// "data/" files are restored into the client data folder of the
// installation restored, as they always were); at least one file is listed.
//
// Archives are read as carefully as packages: the zip layer's limits, one
// memory budget for every member of one archive, and member names checked
// before anything is used: a name that is not below "program/" or "data/",
// or holds an empty, "." or ".." component (or one made only of dots and
// blanks, which Windows reads as such), a "\", a ":" (a drive letter or a
// stream), a control character or one of * ? " < > |, or lies in the
// Backups folder itself, refuses the whole archive. A refused archive
// changes nothing.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/installation.h"
#include "platform/clock.h"

namespace vantrel::transfer {

inline constexpr std::string_view kBackupManifestName = "manifest.txt";
inline constexpr std::string_view kBackupManifestFirstLine = "Vantrel backup 1";
// How many backups are kept when Backups.ini says nothing usable.
inline constexpr std::size_t kDefaultBackupsKept = 30;

enum class BackupErrorKind {
  kCannotRead,     // a file to keep exists and does not read (no backup is written)
  kCannotWrite,    // the Backups folder or the archive could not be written
  kUnreadable,     // the archive file cannot be read
  kNotAnArchive,   // the bytes are no ZIP archive, or a member is damaged or too large
  kNoManifest,     // the archive has no manifest.txt
  kBadManifest,    // the manifest does not parse (the message gives the line)
  kUnsafeName,     // a file name would land outside the installation or in Backups
  kMismatch,       // the members and the manifest's files disagree, or a name is listed twice
  kOtherDataFolder,  // the client files were kept from another client data folder than the installation's
  kDataFolderGone,   // the client data folder the client files were kept from does not exist
};

// A short description of the kind ("not a backup archive", ...).
std::string_view BackupErrorText(BackupErrorKind kind);

// what() is the message for the user: the archive or file, and the reason.
class BackupError : public std::runtime_error {
 public:
  BackupError(BackupErrorKind kind, const std::string& message, std::string data_folder = {});
  BackupErrorKind kind() const { return kind_; }
  // For kOtherDataFolder and kDataFolderGone, the client data folder the
  // backup records (host bytes), so that a caller can offer it; else empty.
  const std::string& data_folder() const { return data_folder_; }

 private:
  BackupErrorKind kind_;
  std::string data_folder_;
};

enum class BackupKind { kPresets, kPlan, kRestore };
// "presets", "plan", "restore".
std::string_view BackupKindName(BackupKind kind);

struct BackupFile {
  std::string member;   // "program/Preferences/SMR/presets.8"
  bool existed = true;  // false: the file was created by what followed
  std::string bytes;    // the file's exact bytes when it existed
};

struct Backup {
  BackupKind kind = BackupKind::kPresets;
  std::string pclass;
  std::string date;   // "2026-12-17 04:45:00"
  std::string title;  // may be empty
  // The manifest's "data" line: the client data folder the "data/" files
  // were kept from. No value when the manifest has none (an older archive,
  // or one without "data/" files). Only ever compared with the folder of
  // the installation restored, never written to.
  std::optional<std::string> data_folder;
  std::vector<BackupFile> files;
};

// The member name of the file at `path` (a path inside the installation's
// program folder, or its client data folder), or no value for a path
// outside both. Components are compared as Windows compares names.
std::optional<std::string> BackupMemberName(const common::Installation& installation, std::string_view path);
// The path a safe member name stands for in `installation`.
std::string BackupMemberPath(const common::Installation& installation, std::string_view member);
// Whether `member` is a name a backup may hold (the rules above).
bool IsSafeBackupMemberName(std::string_view member);

// The name of a backup archive: "20261217-044500-presets-SMR.zip", and with
// `sequence` > 1 "20261217-044500-presets-SMR-2.zip".
std::string BackupArchiveName(BackupKind kind, std::string_view pclass, const platform::LocalTime& time,
                              int sequence = 1);
// Whether `name` is a name BackupArchiveName gives.
bool IsBackupArchiveName(std::string_view name);

// The manifest text of `backup` and its reading back; the "data" line is
// written when `data_folder` has a value. ParseBackupManifest fills every
// field but the files' bytes; it throws BackupError (kBadManifest, also for
// an empty "data" line; kUnsafeName; kMismatch for a name listed twice).
std::string BackupManifestText(const Backup& backup);
Backup ParseBackupManifest(std::string_view text);

// What the files an install is about to replace are, for the manifest.
struct BackupRequest {
  BackupKind kind = BackupKind::kPresets;
  std::string pclass;
  std::string title;               // UTF-8; control characters become blanks
  std::vector<std::string> paths;  // the files the install writes or removes
};

struct KeptBackup {
  std::string name;  // the archive's file name
  std::string path;  // the archive's path: BackupsFolder() joined with `name`
  // Whether at least one listed file existed, so that the archive holds
  // bytes; false when every file was new (the archive only lists them).
  bool any_existed = false;
};

// Keeps the files of `request.paths` that exist as regular files in one new
// archive (the others are listed as "new", so that an undo removes them),
// with the installation's client data folder in the manifest's "data" line
// when any of them lies there (a "data/" member), then prunes the folder
// (PruneBackups with BackupsToKeep). An archive is written whenever the
// request lists at least one path, also when none of them exists yet, so
// that every install can be undone; no value, and nothing written, only for
// a request without paths.
//
// The Backups folder is created when missing (one that another install
// creates at the same moment is taken as it is, not refused); the archive
// is built in memory and stored with the safe write, so it is complete or
// absent. Its name is claimed by that write: when another install (in
// another process) takes the name first, even while this one writes, both
// archives stay and this one takes the next sequence; after 32 names lost
// that way it gives up with kCannotWrite. Throws BackupError: kCannotRead
// when a file to keep does not read, kCannotWrite when the folder or the
// archive cannot be written (a file named Backups in the way, no rights, a
// full disk), or when a path lies outside the installation. On a throw
// nothing is left behind.
std::optional<KeptBackup> KeepBackup(const common::Installation& installation, const BackupRequest& request);

// The paragraph a success box adds after its own text when the install
// kept a backup (UTF-8): "\n\nThe replaced files were kept in
// Backups\<name>" when it kept at least one file that existed
// (`any_existed`); "\n\nThe install can be undone from Backups\<name>"
// when every file was new; nothing without a backup.
std::string BackupSuccessNote(const std::optional<KeptBackup>& kept);

// How many backups to keep: the option Keep of section [Backups] of
// <program>\Backups\Backups.ini. A missing or unreadable file, a missing
// option or one that is not a whole number gives kDefaultBackupsKept; a
// number below 1 gives 1.
std::size_t BackupsToKeep(const common::Installation& installation);

// Removes the oldest backup archives until at most `keep` are left (`keep`
// 0 counts as 1), never the archive named `spare` (the one just written)
// nor the `keep` newest. Only regular files of the backup name pattern
// directly in the Backups folder count and are removed; anything else there
// is left alone and not counted.
//
// Archives are ordered by the date in their manifests, read once per call
// (the manifest member only); one whose manifest does not read, or whose
// date is not of the form "YYYY-MM-DD HH:MM:SS", by the time in its name;
// ties by the time and sequence in the names, then by the names. An archive
// dated later than `spare` (or, when `spare` is not among them, later than
// now by platform::CurrentLocalTime) cannot be newer than it: the clock was
// ahead when it was written, or it was copied in. It counts as older than
// every archive dated correctly, so it is removed before them.
//
// With `spare` not among the newest `keep` (another install took a later
// name in the same second), `keep` + 1 stay. A file that cannot be removed
// stays. Answers the names removed. Never throws.
std::vector<std::string> PruneBackups(const common::Installation& installation, std::size_t keep,
                                      std::string_view spare = {});

// Reads the backup archive at `path` with its files' bytes. Throws
// BackupError for every defect listed with BackupErrorKind. Memory stays
// within the zip layer's budget for an input of the archive's size.
Backup ReadBackup(std::string_view path);

// One archive of the Backups folder, as listed.
struct ListedBackup {
  std::string name;
  std::string path;
  std::optional<Backup> backup;  // without the files' bytes; no value when it does not read
  std::string error;             // why it does not read
};

// The backup archives of the installation, newest first. An archive that
// does not read is listed with its error. A missing folder lists nothing.
std::vector<ListedBackup> ListBackups(const common::Installation& installation);

// ---- Restore ----

enum class RestoreAction {
  kPutBack,  // write the kept bytes over the file (or create it again)
  kRemove,   // the install created the file: remove it
};

struct RestoreStep {
  RestoreAction action = RestoreAction::kPutBack;
  std::string path;         // the file in the installation
  std::size_t file = 0;     // its index in the backup's files
  bool exists_now = false;  // whether a file is there now
};

// What a restore would do: the steps, and how many files are already as the
// backup has them (nothing to do for them).
struct RestorePlan {
  std::string archive_name;  // the archive restored, for the new backup's manifest
  Backup backup;
  std::vector<RestoreStep> steps;
  std::size_t already = 0;
};

// Reads the archive (ReadBackup) and compares it with the installation.
// Nothing is written. Each folder the files lie in is listed once
// (platform::ListFolder), and each name is looked up in that listing as
// the platform finds a name (trailing dots and blanks stripped, the exact
// name first, else the first entry in byte order that differs only in
// letter case); only names found there are then tested and read, so the
// cost grows with the names and the entries, never with their product. A
// folder that does not exist holds nothing; one that cannot be listed is
// asked name by name. Throws BackupError as ReadBackup does, and, when the
// backup lists "data/" files and records their client data folder:
// kDataFolderGone when that folder does not exist, kOtherDataFolder when it
// is not the installation's ClientDataFolder(). The two are the same folder
// when both exist and platform::AbsoluteHostPath gives both the same text,
// or, when the installation's folder does not exist, when their spellings
// name the same path as Windows compares names (platform::SamePath). The
// message names the recorded folder and says to restore with it as the
// client data folder. The recorded folder only decides whether to go on:
// every "data/" file is still put back below the installation's own
// ClientDataFolder().
RestorePlan PlanRestore(const common::Installation& installation, std::string_view archive_path);

// A restore is carried out as every change of an installation is, whole or
// not at all: CommitRestore (transfer/install_transaction.h).

}  // namespace vantrel::transfer
