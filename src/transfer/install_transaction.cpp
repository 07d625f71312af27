#include "transfer/install_transaction.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/containment.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/win_path.h"

namespace vantrel::transfer {

namespace {

// A recovery at a program's start must not wait long behind a change that is
// running: that change's journal is its own.
constexpr std::chrono::milliseconds kRecoveryLockWait{250};
// A journal is two short lines; anything larger is not ours.
constexpr std::size_t kJournalCap = 4096;
// ".<name>.vtmp-XXXXXX": the safe write's temporary names.
constexpr std::string_view kTemporaryMark = ".vtmp-";
constexpr std::size_t kTemporarySuffixLength = 6;

std::string Shown(std::string_view host) { return platform::HostToUtf8(host); }

std::string NotAnInstallation(const common::Installation& installation, const std::string& why) {
  return Shown(installation.ProgramFolder().str()) + " is not an Arvel installation: " + why;
}

bool IsFolderQuietly(const platform::WinPath& path) {
  try {
    return platform::IsFolder(path.str());
  } catch (const std::exception&) {
    return false;
  }
}

// Whether `path` lies lexically below `folder` (Windows name rules).
bool LexicallyBelow(const platform::WinPath& folder, const platform::WinPath& path) {
  const std::vector<std::string> outer = folder.Components();
  const std::vector<std::string> inner = path.Components();
  if (folder.Drive() != path.Drive() || inner.size() < outer.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (!platform::SameName(outer[i], inner[i])) return false;
  }
  return true;
}

// Where `path` leads when that is outside both folders of the installation,
// links followed; no value when it stays inside.
std::optional<std::string> LeadsOutside(const common::Installation& installation, std::string_view path) {
  std::optional<std::string> outside = platform::OutsideTarget(path, installation.ProgramFolder().str());
  if (!outside) return std::nullopt;
  if (!LexicallyBelow(installation.ProgramFolder(), installation.ClientDataFolder()) &&
      !platform::OutsideTarget(path, installation.ClientDataFolder().str())) {
    return std::nullopt;
  }
  return outside;
}

void RequireInside(const common::Installation& installation, std::string_view path) {
  std::optional<std::string> outside;
  try {
    outside = LeadsOutside(installation, path);
  } catch (const platform::FileError& error) {
    throw InstallError(InstallErrorKind::kCannotWrite,
                       "Cannot tell where " + Shown(path) + " leads: " + Shown(error.what()) +
                           "\n\nNothing was changed.");
  }
  if (outside) {
    throw InstallError(InstallErrorKind::kOutside,
                       Shown(path) + " leads outside the installation, to " + *outside +
                           ". Vantrel writes only inside the installation's folders.\n\nNothing was changed.");
  }
}

std::string JournalText(const KeptBackup& kept) {
  return std::string(kJournalFirstLine) + "\nbackup: " + kept.name + "\n";
}

// The archive name a journal names; no value when the text is not a journal
// of ours or names anything but a backup archive directly in Backups.
std::optional<std::string> JournalArchive(std::string_view text) {
  const std::string first = std::string(kJournalFirstLine) + "\n";
  if (!text.starts_with(first)) return std::nullopt;
  text.remove_prefix(first.size());
  constexpr std::string_view kKey = "backup: ";
  if (!text.starts_with(kKey)) return std::nullopt;
  text.remove_prefix(kKey.size());
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || end + 1 != text.size()) return std::nullopt;
  const std::string_view name = text.substr(0, end);
  if (!IsBackupArchiveName(name)) return std::nullopt;
  return std::string(name);
}

// The name whose safe write made the temporary file `entry`, when it is one
// (".<name>.vtmp-XXXXXX").
std::optional<std::string_view> TemporaryOf(std::string_view entry) {
  if (!entry.starts_with('.') || entry.size() < 1 + kTemporaryMark.size() + kTemporarySuffixLength) return std::nullopt;
  const std::size_t mark = entry.size() - kTemporarySuffixLength - kTemporaryMark.size();
  if (entry.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return std::nullopt;
  return entry.substr(1, mark - 1);
}

// Removes the temporary files in `folder` whose target name `ours` accepts;
// answers how many. Only plain files go, never what a link stands for.
template <typename Ours>
std::size_t RemoveTemporariesIn(const std::string& folder, const Ours& ours) {
  std::vector<std::string> entries;
  try {
    entries = platform::ListFolder(folder, "*");
  } catch (const platform::FileError&) {
    return 0;
  }
  std::size_t removed = 0;
  for (const std::string& entry : entries) {
    const std::optional<std::string_view> target = TemporaryOf(entry);
    const std::string path = platform::WinPath(folder).Join(entry).str();
    if (!target || !ours(*target) || !platform::IsPlainFile(path)) continue;
    try {
      platform::RemoveFile(path);
      ++removed;
    } catch (const platform::FileError&) {
      // One that cannot be removed is harmless: no host pattern matches it.
    }
  }
  return removed;
}

// Removes the leftover temporary files of writes of `paths`; answers how many.
std::size_t RemoveTemporaries(const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::string>> names_by_folder;
  for (const std::string& path : paths) {
    const platform::WinPath file(path);
    names_by_folder[file.Parent().str()].push_back(file.Name());
  }
  std::size_t removed = 0;
  for (const auto& entry : names_by_folder) {
    // A structured binding cannot be captured by every compiler we build with.
    const std::vector<std::string>& names = entry.second;
    removed += RemoveTemporariesIn(entry.first, [&](std::string_view target) {
      return std::any_of(names.begin(), names.end(),
                         [&](const std::string& name) { return platform::SameName(target, name); });
    });
  }
  return removed;
}

// The temporary files of a journal or a backup archive that a change ended
// before its journal was in place left behind. The lock is held, so no write
// of ours is in flight.
void SweepOwnTemporaries(const common::Installation& installation) {
  RemoveTemporaries({JournalFile(installation).str()});
  RemoveTemporariesIn(installation.BackupsFolder().str(),
                      [](std::string_view target) { return IsBackupArchiveName(target); });
}

// Writes the kept bytes back and removes the created files: the steps of a
// restore plan, without an archive of their own. Answers the failures.
std::vector<std::string> PutBack(const common::Installation& installation, const RestorePlan& plan) {
  for (const RestoreStep& step : plan.steps) RequireInside(installation, step.path);
  std::vector<std::string> failures;
  platform::SafeWriteBatch batch;
  for (const RestoreStep& step : plan.steps) {
    try {
      if (step.action == RestoreAction::kRemove) {
        if (platform::Exists(step.path)) platform::RemoveFile(step.path);
      } else {
        batch.Add(step.path, plan.backup.files[step.file].bytes);
      }
    } catch (const platform::FileError& error) {
      failures.push_back(Shown(error.what()));
    }
  }
  for (const platform::SafeWriteBatch::Failure& failure : batch.Commit()) failures.push_back(Shown(failure.what));
  return failures;
}

std::string Listed(const std::vector<std::string>& failures) {
  std::string text;
  for (const std::string& failure : failures) text += "\n" + failure;
  return text;
}

// Puts the installation back from the archive `name`, then removes the
// journal. Throws InstallError(kInterrupted) with the journal left in place
// when that cannot be done.
// `touched`, when given, limits the work to those files: a failure caught
// in this process knows which files it reached, and a file it never reached
// (one that could not be written at all) is left as it is.
Recovery PutBackFromJournal(const common::Installation& installation, const std::string& name,
                            const std::vector<std::string>* touched = nullptr) {
  const std::string journal = JournalFile(installation).str();
  const auto cannot = [&](const std::string& why) {
    return InstallError(InstallErrorKind::kInterrupted,
                        "An earlier install into " + Shown(installation.ProgramFolder().str()) +
                            " was interrupted, and it cannot be put back automatically: " + why +
                            "\n\nIts journal " + Shown(journal) +
                            " was left in place. Check the files its backup lists, then remove the journal."
                            "\n\nNothing was changed.");
  };
  RestorePlan plan;
  try {
    plan = PlanRestore(installation, installation.BackupsFolder().Join(name).str());
  } catch (const BackupError& error) {
    throw cannot("its backup Backups\\" + Shown(name) + " does not read (" + Shown(error.what()) + ")");
  }
  if (touched != nullptr) {
    std::erase_if(plan.steps, [&](const RestoreStep& step) {
      return std::none_of(touched->begin(), touched->end(),
                          [&](const std::string& path) { return platform::SamePath(path, step.path); });
    });
  }
  Recovery recovery;
  recovery.archive = name;
  for (const RestoreStep& step : plan.steps) ++(step.action == RestoreAction::kRemove ? recovery.removed : recovery.put_back);
  std::vector<std::string> paths;
  for (const BackupFile& file : plan.backup.files) paths.push_back(BackupMemberPath(installation, file.member));
  std::vector<std::string> failures;
  try {
    failures = PutBack(installation, plan);
  } catch (const InstallError& error) {
    throw cannot(error.what());
  }
  if (!failures.empty()) throw cannot("these files could not be put back:" + Listed(failures));
  recovery.temporaries = RemoveTemporaries(paths);
  try {
    platform::RemoveFile(journal);
  } catch (const platform::FileError& error) {
    throw cannot("its journal could not be removed (" + Shown(error.what()) + ")");
  }
  for (BackupFile& file : plan.backup.files) std::string().swap(file.bytes);
  recovery.backup = std::move(plan.backup);
  return recovery;
}

// The recovery itself, the lock held.
std::optional<Recovery> RecoverLocked(const common::Installation& installation,
                                      const std::vector<std::string>* touched = nullptr) {
  const std::string journal = JournalFile(installation).str();
  if (!platform::Exists(journal)) return std::nullopt;
  std::string text;
  try {
    text = platform::ReadBytesCapped(journal, kJournalCap);
  } catch (const platform::FileError& error) {
    throw InstallError(InstallErrorKind::kInterrupted,
                       "An earlier install into " + Shown(installation.ProgramFolder().str()) +
                           " was interrupted, and its journal " + Shown(journal) + " does not read (" +
                           Shown(error.what()) + "). It was left in place.\n\nNothing was changed.");
  }
  const std::optional<std::string> archive = JournalArchive(text);
  if (!archive) {
    throw InstallError(InstallErrorKind::kInterrupted,
                       "An earlier install into " + Shown(installation.ProgramFolder().str()) +
                           " was interrupted, and its journal " + Shown(journal) +
                           " names no backup of the Backups folder. It was left in place; check the "
                           "installation, then remove the journal.\n\nNothing was changed.");
  }
  return PutBackFromJournal(installation, *archive, touched);
}

platform::InstallLock OpenLocked(const common::Installation& installation, std::chrono::milliseconds wait) {
  CheckInstallation(installation);
  try {
    return common::LockInstallation(installation, wait);
  } catch (const common::InstallationBusy& busy) {
    throw InstallError(InstallErrorKind::kBusy, busy.what());
  } catch (const platform::FileError& error) {
    throw InstallError(InstallErrorKind::kCannotWrite, "The installation cannot be locked for the install: " +
                                                           Shown(error.what()) + "\n\nNothing was changed.");
  }
}

}  // namespace

InstallError::InstallError(InstallErrorKind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

platform::WinPath JournalFile(const common::Installation& installation) {
  return installation.ProgramFolder().Join(kJournalName);
}

void CheckInstallation(const common::Installation& installation) {
  if (!IsFolderQuietly(installation.ProgramFolder())) {
    throw InstallError(InstallErrorKind::kNotAnInstallation, NotAnInstallation(installation, "no such folder"));
  }
  if (!IsFolderQuietly(installation.ProgramFolder().Join("Preferences"))) {
    throw InstallError(InstallErrorKind::kNotAnInstallation,
                       NotAnInstallation(installation, "it has no Preferences folder"));
  }
  if (!LexicallyBelow(installation.ProgramFolder(), installation.ClientDataFolder()) &&
      !IsFolderQuietly(installation.ClientDataFolder())) {
    throw InstallError(InstallErrorKind::kNotAnInstallation,
                       NotAnInstallation(installation, "its client data folder " +
                                                           Shown(installation.ClientDataFolder().str()) +
                                                           " does not exist"));
  }
}

std::string RecoveryText(const common::Installation& installation, const Recovery& recovery) {
  std::string what = std::string(BackupKindName(recovery.backup.kind)) + " " + Shown(recovery.backup.pclass);
  if (!recovery.backup.title.empty()) what += " \"" + recovery.backup.title + "\"";
  if (!recovery.backup.date.empty()) what += " of " + recovery.backup.date;
  return "An install into " + Shown(installation.ProgramFolder().str()) + " was interrupted (" + what +
         "). The installation was put back as it was before it, from Backups\\" + Shown(recovery.archive) + ".";
}

std::optional<Recovery> RecoverInterruptedInstall(const common::Installation& installation) {
  if (!platform::Exists(JournalFile(installation).str())) return std::nullopt;
  std::optional<platform::InstallLock> lock;
  try {
    lock.emplace(common::LockInstallation(installation, kRecoveryLockWait));
  } catch (const common::InstallationBusy&) {
    return std::nullopt;
  } catch (const platform::FileError&) {
    return std::nullopt;  // a folder that cannot be locked cannot be written either
  }
  return RecoverLocked(installation);
}

InstallTransaction::InstallTransaction(const common::Installation& installation, std::chrono::milliseconds wait)
    : installation_(installation), lock_(OpenLocked(installation, wait)) {
  SweepOwnTemporaries(installation_);
  if (const std::optional<Recovery> recovery = RecoverLocked(installation_)) {
    throw InstallError(InstallErrorKind::kInterrupted,
                       RecoveryText(installation_, *recovery) + "\n\nNothing else was done: start again to install.");
  }
}

void InstallTransaction::Write(std::string path, std::string bytes) {
  changes_.push_back({std::move(path), std::move(bytes)});
}

void InstallTransaction::Remove(std::string path) { changes_.push_back({std::move(path), std::nullopt}); }

Committed InstallTransaction::Commit(BackupKind kind, std::string_view pclass, std::string_view title) {
  // The last change of a path counts; the backup lists each file once.
  std::vector<Change> changes;
  std::set<std::string> seen;
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    std::string folded;
    for (const std::string& part : platform::WinPath(it->path).Components()) {
      folded += platform::AsciiLower(platform::StripTrailingDotsAndBlanks(part)) + "\\";
    }
    if (seen.insert(folded).second) changes.insert(changes.begin(), std::move(*it));
  }
  changes_.clear();

  RequireInside(installation_, installation_.BackupsFolder().str());
  for (const Change& change : changes) RequireInside(installation_, change.path);

  BackupRequest request{kind, std::string(pclass), std::string(title), {}};
  for (const Change& change : changes) request.paths.push_back(change.path);
  Committed committed;
  if (changes.empty()) return committed;
  try {
    std::optional<KeptBackup> kept = KeepBackup(installation_, request);
    if (!kept) throw BackupError(BackupErrorKind::kCannotWrite, "no backup was made");
    committed.backup = std::move(*kept);
  } catch (const BackupError& error) {
    throw InstallError(InstallErrorKind::kBackupFailed, "The files to change could not be kept in a backup first:\n" +
                                                           Shown(error.what()) + "\n\nNothing was changed.");
  }

  const std::string journal = JournalFile(installation_).str();
  try {
    platform::WriteNewFileSafely(journal, JournalText(committed.backup));
  } catch (const platform::FileError& error) {
    throw InstallError(InstallErrorKind::kCannotWrite,
                       "The install's journal could not be written: " + Shown(error.what()) + "\n\nNothing was changed.");
  }

  // Every new file is written beside its target before anything is removed
  // or replaced, so that a file that cannot be written changes nothing.
  std::vector<std::string> failures;
  platform::SafeWriteBatch batch;
  for (const Change& change : changes) {
    if (!change.bytes) continue;
    try {
      batch.Add(change.path, *change.bytes);
      committed.written.push_back(change.path);
    } catch (const platform::FileError& error) {
      failures.push_back(Shown(error.what()));
      break;  // the rest would only be undone
    }
  }
  for (const Change& change : changes) {
    if (change.bytes || !failures.empty()) continue;
    try {
      if (platform::Exists(change.path)) {
        platform::RemoveFile(change.path);
        committed.removed.push_back(change.path);
      }
    } catch (const platform::FileError& error) {
      failures.push_back(Shown(error.what()));
    }
  }
  if (failures.empty()) {
    for (const platform::SafeWriteBatch::Failure& failure : batch.Commit()) failures.push_back(Shown(failure.what));
  }
  if (failures.empty()) {
    try {
      platform::RemoveFile(journal);
    } catch (const platform::FileError&) {
      // Every file is in place; the next open puts them back from the backup,
      // which is safe though it undoes this install. Say so.
      throw InstallError(InstallErrorKind::kCannotWrite,
                         "The install was written, but its journal " + Shown(journal) +
                             " could not be removed; the next start will undo it from Backups\\" +
                             Shown(committed.backup.name) + ".");
    }
    return committed;
  }

  // Never half an install: what was replaced goes back at once.
  std::string text = "These files could not be written:" + Listed(failures);
  std::vector<std::string> touched = committed.written;
  touched.insert(touched.end(), committed.removed.begin(), committed.removed.end());
  try {
    RecoverLocked(installation_, &touched);
  } catch (const InstallError& error) {
    throw InstallError(InstallErrorKind::kCannotWrite,
                       text + "\n\nPutting the installation back failed as well:\n" + error.what());
  }
  // The archive kept files of an install that did not happen: it would only
  // mislead a later look at the backups.
  try {
    platform::RemoveFile(committed.backup.path);
  } catch (const platform::FileError&) {
  }
  throw InstallError(InstallErrorKind::kCannotWrite,
                     text + "\n\nThe installation was put back as it was before; nothing was changed.");
}

std::optional<Committed> CommitRestore(InstallTransaction& transaction, const RestorePlan& plan) {
  if (plan.steps.empty()) return std::nullopt;
  for (const RestoreStep& step : plan.steps) {
    if (step.action == RestoreAction::kRemove) {
      transaction.Remove(step.path);
    } else {
      transaction.Write(step.path, plan.backup.files[step.file].bytes);
    }
  }
  return transaction.Commit(BackupKind::kRestore, plan.backup.pclass, "before restoring " + plan.archive_name);
}

}  // namespace vantrel::transfer
