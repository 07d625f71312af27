// vantrel-tool backups: the archives in which installs kept the files they
// replaced, listed, and put back.

#include <ostream>
#include <string>

#include "command_registry.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/terminal_text.h"
#include "transfer/backups.h"
#include "path_arguments.h"
#include "transfer_cli.h"

namespace vantrel::tool {

namespace {

// Every usage error in this group goes through TransferUsage under the group name "backups", so
// its answer is the exit code that List and Restore return.
int Usage(std::string_view command, std::string_view problem, std::ostream& err) {
  return TransferUsage("backups", command, problem, err);
}

// Escaping control characters keeps a title that holds a newline or terminal escape on one visible
// line.
std::string Quoted(std::string_view utf8) { return "\"" + platform::EscapeControlCharacters(utf8) + "\""; }

// "presets SMR, 2026-12-17 04:45:00, "title"".
std::string Describe(const transfer::Backup& backup) {
  // Built as kind name, class, then escaped date. The title is added only when it is not empty, so
  // an untitled backup ends at its date with no trailing comma.
  std::string text = std::string(transfer::BackupKindName(backup.kind)) + " " + Shown(backup.pclass) + ", " +
                     platform::EscapeControlCharacters(backup.date);
  if (!backup.title.empty()) text += ", " + Quoted(backup.title);
  return text;
}

// args[0] is "list", so parsing starts at index 1. --program and --data take values, and this
// subcommand accepts no flags.
int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string problem;
  const std::optional<TransferArgs> parsed = ParseTransferArgs(args, 1, {"--program", "--data"}, {}, problem);
  if (!parsed) return Usage("list", problem, err);
  if (!parsed->words.empty()) return Usage("list", "unexpected " + Shown(parsed->words[0]), err);
  if (!parsed->Value("--program")) return Usage("list", "--program is required", err);
  const common::Installation installation = OpenInstallation(*parsed, err);

  const std::vector<transfer::ListedBackup> backups = transfer::ListBackups(installation);
  // No backups still exits kExitOk. The message names the folder that was searched, so a wrong
  // --program can be seen.
  if (backups.empty()) {
    out << "no backups in " << Shown(installation.BackupsFolder().str()) << '\n';
    return kExitOk;
  }
  for (const transfer::ListedBackup& listed : backups) {
    // An archive that cannot be read is listed with its error, and the loop goes on, so one bad
    // archive does not hide the others.
    if (!listed.backup) {
      out << Shown(listed.name) << ": does not read: " << platform::EscapeControlCharacters(listed.error) << '\n';
      continue;
    }
    const transfer::Backup& backup = *listed.backup;
    // Plural by count: 1 gives "1 file" and 3 gives "3 files".
    out << Shown(listed.name) << ": " << Describe(backup) << ", " << backup.files.size() << " file"
        << (backup.files.size() == 1 ? "" : "s") << '\n';
    for (const transfer::BackupFile& file : backup.files) {
      // "(new)" marks a file that did not exist before the install; restore removes such files
      // rather than putting them back.
      out << "  " << (file.existed ? "" : "(new) ") << Shown(file.member) << '\n';
    }
  }
  return kExitOk;
}

// A bare name is one of the installation's backups; anything else a path.
std::string ArchivePath(const common::Installation& installation, const std::string& word) {
  // Any slash, backslash or colon makes the word a path. "a.zip" is joined onto the backups
  // folder, while "d/a.zip" or "C:a.zip" is used as given.
  if (word.find_first_of("/\\:") == std::string::npos) return installation.BackupsFolder().Join(word).str();
  return word;
}

int Restore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string problem;
  const std::optional<TransferArgs> parsed =
      ParseTransferArgs(args, 1, {"--program", "--data"}, {"--yes", "--dry-run"}, problem);
  if (!parsed) return Usage("restore", problem, err);
  if (parsed->words.size() != 1) return Usage("restore", "expected one ARCHIVE", err);
  if (!parsed->Value("--program")) return Usage("restore", "--program is required", err);
  const common::Installation installation = OpenInstallation(*parsed, err);
  const std::string archive = ArchivePath(installation, PathArgument(parsed->words[0]));
  // A restore plans under the lock it writes under.
  std::optional<transfer::InstallTransaction> transaction;
  // A transaction is opened only for a real restore. After the dry-run return below, *transaction
  // is used only on paths where this emplace ran.
  if (!parsed->Flag("--dry-run")) transaction.emplace(installation);

  transfer::RestorePlan plan;
  try {
    plan = transfer::PlanRestore(installation, archive);
  } catch (const transfer::BackupError& error) {
    err << "vantrel-tool backups restore: " << platform::EscapeControlCharacters(error.what()) << '\n';
    // For an archive kept from another data folder, the user is told which --data to pass, and
    // nothing is written.
    if (error.kind() == transfer::BackupErrorKind::kOtherDataFolder) {
      err << "vantrel-tool backups restore: give --data " << Shown(error.data_folder()) << " to restore it\n";
    }
    err << "nothing was changed\n";
    // Every BackupError from planning ends here, before any write; the help lists this as exit 4.
    return kExitBadPackage;
  }
  out << "backup " << Shown(plan.archive_name) << ": " << Describe(plan.backup) << "\ninto "
      << Shown(installation.ProgramFolder().str()) << '\n';
  for (const transfer::RestoreStep& step : plan.steps) {
    if (step.action == transfer::RestoreAction::kRemove) {
      out << "  remove " << Shown(step.path) << " (the install created it)\n";
    } else {
      // "(missing now)" marks a file the backup will put back that is absent from the installation
      // at present.
      out << "  put back " << Shown(step.path) << (step.exists_now ? "" : " (missing now)") << '\n';
    }
  }
  // plan.already counts files whose current content already matches the backup; they get no step.
  if (plan.already != 0) out << plan.already << " already as kept\n";
  // The plan is flushed to out before Confirm writes its question on err, so the user sees the
  // plan before being asked.
  out.flush();
  // This check comes before the dry-run check, so a dry run with nothing to do also answers
  // kExitNothingNeeded (2).
  if (plan.steps.empty()) {
    out << "nothing to restore: the installation already holds what the backup kept\n";
    return kExitNothingNeeded;
  }
  if (parsed->Flag("--dry-run")) {
    out << "dry run: nothing was written\n";
    // A dry run that would write answers the same code as a real restore, as the help states.
    return kExitInstalled;
  }
  switch (Confirm(*parsed, "Restore these files?", err)) {
    case Confirmation::kGoOn: break;
    case Confirmation::kDeclined:
      err << "vantrel-tool backups restore: not confirmed; nothing was written\n";
      return kExitDeclined;
    case Confirmation::kNoTerminal:
      err << "vantrel-tool backups restore: standard input is not a terminal, so the restore cannot be confirmed; "
             "give --yes to restore without asking, or --dry-run to see what it would do\n";
      // Without a terminal and without --yes, the answer is the usage code 64, with no write.
      return kExitUsage;
  }

  std::optional<transfer::Committed> committed;
  try {
    // A failed commit is reported by ReportInstallError, and its result becomes the exit code.
    committed = transfer::CommitRestore(*transaction, plan);
  } catch (const transfer::InstallError& error) {
    return ReportInstallError(error, err);
  }
  // Called only after CommitRestore returned without throwing.
  NoteInstallationChanged();
  // Counts written plus removed files; an empty optional counts 0. For example, 2 written and 1
  // removed prints "restored 3 files".
  const std::size_t done = committed ? committed->written.size() + committed->removed.size() : 0;
  out << "restored " << done << " file" << (done == 1 ? "" : "s") << '\n';
  // Passes the path of the backup made of the files this restore replaced, or nullopt when there
  // was no commit result.
  PrintBackupLine(committed ? std::optional<std::string>(committed->backup.path) : std::nullopt, out);
  return kExitInstalled;
}

void PrintHelp(std::ostream& out) {
  PrintUsage(out, "backups");
  out << "\n"
         "Before an install replaces files, it keeps them in one archive in FOLDER\\Backups, named\n"
         "  <date>-<time>-<presets|plan|restore>-<class>.zip; the newest 30 are kept (Keep in the section\n"
         "  [Backups] of FOLDER\\Backups\\Backups.ini says how many).\n"
         "list: every backup, newest first: its name, kind, class, date, title, and the files it holds.\n"
         "restore: puts the files of ARCHIVE (a path, or a name in FOLDER\\Backups) back as they were before\n"
         "  the install, and removes those it created; the files it replaces are kept in a backup of their\n"
         "  own first. The question \"Restore these files? [y/N]\" on a terminal; --yes does not ask,\n"
         "  --dry-run writes nothing; without a terminal and without --yes it is refused (64).\n"
         "exit codes:\n"
         "  0   restored, or listed (--dry-run: the restore would write)\n"
         "  2   nothing needed: the files are already as the backup kept them\n"
         "  4   bad archive: not a backup, one naming files outside the installation, or one kept from\n"
         "      another client data folder (give that folder as --data); nothing changed\n"
         "  5   cannot write: the backup before the restore, or a file (the message names it)\n"
         "  6   not confirmed\n"
         "  7   not an installation: the program folder (or --data) does not exist or holds no Preferences\n"
         "  8   busy: another install or restore ran for the whole wait; nothing written\n"
         "  9   an interrupted install was found and put back (or left with its journal); nothing else done\n"
         "  10  restored, but its output could not be written\n"
         "  64  wrong command line, or a restore without a terminal and without --yes\n";
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // List and Restore receive the whole argument vector, including their own word, which is why
  // their parsers start at index 1.
  if (!args.empty() && args[0] == "list") return List(args, out, err);
  if (!args.empty() && args[0] == "restore") return Restore(args, out, err);
  // Help is accepted only as the single word; anything else that is not list or restore is a usage
  // error.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintHelp(out);
    return kExitOk;
  }
  err << "vantrel-tool backups: expected \"list\" or \"restore\"\n";
  PrintUsage(err, "backups");
  return kExitUsage;
}

// Constructed during static initialisation, which adds the group to the registry before main runs.
const Registrar registrar(CommandGroup{
    "backups",
    "backups list --program FOLDER [--data FOLDER]\n"
    "backups restore ARCHIVE --program FOLDER [--data FOLDER] [--dry-run] [--yes]",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
