#pragma once
// One change of an installation, whole or not at all. Every install (presets,
// a session plan) and every restore goes through an InstallTransaction, the
// menu's actions and the tool alike:
//
//   open     the program folder must hold an installation (CheckInstallation)
//   lock     <program>\VantrelInstall.lock, held until the transaction ends
//            (common/installation_lock.h); a second writer waits, then is
//            refused as busy
//   recover  a journal left by an interrupted change is acted on first
//            (RecoverInterruptedInstall); the transaction then goes no further
//   plan     the caller reads the files under the lock and hands in what to
//            write (exact bytes, as stored) and what to remove
//   check    every path written, created or removed, and the Backups folder,
//            must lead inside the program folder or the client data folder,
//            links followed (platform/containment.h)
//   backup   every such file is kept in one archive first (transfer/backups.h);
//            files that do not exist yet are listed there as new
//   journal  <program>\VantrelInstall.journal names that archive
//   commit   every new file written to its temporary name, one flush, each
//            renamed into place, the removals, one flush
//   done     the journal is removed
//
// A failure before the journal leaves every file as it was. A failure after
// it puts the installation back from the archive at once; when even that
// fails, or the process ends in between (a crash, a kill, a power cut), the
// journal stays, and the next program or command that opens the installation
// puts it back before anything else.
//
// The journal is text, LF line ends:
//   Vantrel journal 1
//   backup: 20261217-044500-presets-SMR.zip      an archive directly in Backups

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/installation.h"
#include "common/installation_lock.h"
#include "transfer/backups.h"

namespace vantrel::transfer {

inline constexpr std::string_view kJournalName = "VantrelInstall.journal";
inline constexpr std::string_view kJournalFirstLine = "Vantrel journal 1";

enum class InstallErrorKind {
  kNotAnInstallation,  // the program folder (or a chosen client data folder) holds no installation
  kBusy,               // another change held the lock for the whole wait
  kInterrupted,        // an interrupted change was found: put back, or left for the user (the text says which)
  kOutside,            // a path to change leads outside the installation; nothing was written
  kBackupFailed,       // the files to change could not be kept in a backup; nothing was written
  kCannotWrite,        // the lock, the journal or a file could not be written; nothing changed
};

// what() is the message for the user (UTF-8), complete: what happened, what
// was done about it, and that nothing else was changed.
class InstallError : public std::runtime_error {
 public:
  InstallError(InstallErrorKind kind, const std::string& message);
  InstallErrorKind kind() const { return kind_; }

 private:
  InstallErrorKind kind_;
};

// <program>\VantrelInstall.journal.
platform::WinPath JournalFile(const common::Installation& installation);

// Throws InstallError(kNotAnInstallation) unless the program folder exists
// and holds a Preferences folder, and a client data folder outside the
// program folder exists: "<folder> is not an Arvel installation: <why>".
// A folder that does not resolve (no drive mapping) counts as missing.
void CheckInstallation(const common::Installation& installation);

// What putting back an interrupted change did.
struct Recovery {
  std::string archive;   // the archive's name in Backups
  Backup backup;         // its manifest: kind, class, date, title, files (no bytes)
  std::size_t put_back = 0;     // files written back with their kept bytes
  std::size_t removed = 0;      // files the change had created, removed
  std::size_t temporaries = 0;  // leftover temporary files removed
};

// The message that tells the user (UTF-8): which change was interrupted
// (kind, class, title, date) and the archive it was put back from.
std::string RecoveryText(const common::Installation& installation, const Recovery& recovery);

// When the installation holds a journal and no change is running (the lock
// is free within a short wait): puts every file the journal's archive lists
// back as it was before the interrupted change (kept files written back,
// files it created removed), removes the change's leftover temporary files
// and then the journal, and answers what it did. No value when there is no
// journal, or when another change holds the lock (its journal is its own).
// Throws InstallError(kInterrupted), leaving the journal in place, when the
// journal does not read, names no archive of Backups, or its archive is
// missing, damaged or cannot be put back; and kOutside when a file to put
// back leads outside the installation.
std::optional<Recovery> RecoverInterruptedInstall(const common::Installation& installation);

// What a committed change wrote and where it kept what it replaced.
struct Committed {
  KeptBackup backup;
  std::vector<std::string> written;
  std::vector<std::string> removed;
};

class InstallTransaction {
 public:
  // Opens `installation` for a change: CheckInstallation, the lock (waiting
  // up to `wait`), then RecoverInterruptedInstall under that lock.
  // Throws InstallError: kNotAnInstallation; kBusy; kCannotWrite when the
  // lock file cannot be made; kInterrupted when a journal was found, whether
  // it was put back (the text says so, naming the change and its archive)
  // or not, since what the caller planned may no longer hold.
  explicit InstallTransaction(const common::Installation& installation,
                              std::chrono::milliseconds wait = common::kInstallLockWait);

  const common::Installation& installation() const { return installation_; }

  // The changes, in the order they are handed in; nothing is touched before
  // Commit. A path given twice keeps its last change.
  void Write(std::string path, std::string bytes);
  void Remove(std::string path);
  bool empty() const { return changes_.empty(); }

  // Carries the changes out (the steps above), keeping them in an archive of
  // `kind` for `pclass` with `title` (UTF-8). Throws InstallError: kOutside
  // naming the path and where it leads, before anything is written;
  // kBackupFailed when the files cannot be kept in a backup, kCannotWrite
  // when the journal cannot be written (nothing changed) or a file cannot be (the installation was put back: nothing
  // changed; or, when that failed too, the journal stays for the next open,
  // and the text says so). Called once.
  Committed Commit(BackupKind kind, std::string_view pclass, std::string_view title);

 private:
  struct Change {
    std::string path;
    std::optional<std::string> bytes;  // no value: remove
  };

  common::Installation installation_;
  platform::InstallLock lock_;
  std::vector<Change> changes_;
};

// A restore through a transaction: every step of `plan` (PlanRestore, made
// under the transaction's lock) handed in and committed, the restore's own
// archive of kind "restore" keeping what it replaces. Throws InstallError as
// Commit does; nothing when the plan has no step (answers no value).
std::optional<Committed> CommitRestore(InstallTransaction& transaction, const RestorePlan& plan);

}  // namespace vantrel::transfer
