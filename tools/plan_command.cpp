// vantrel-tool plan: the session plan export and install from a script,
// with a preview of the install, through the core the menu's actions use.

#include <algorithm>
#include <ostream>
#include <string>

#include "command_registry.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/terminal_text.h"
#include "transfer/packages.h"
#include "transfer/presets.h"
#include "transfer/session_plans.h"
#include "json_output.h"
#include "path_arguments.h"
#include "transfer_cli.h"

namespace vantrel::tool {

namespace {

using transfer::PlanInstallOutcome;

// Usage errors of every plan command go through TransferUsage under the group name "plan".
int Usage(std::string_view command, std::string_view problem, std::ostream& err) {
  return TransferUsage("plan", command, problem, err);
}

// Maps an install outcome to an exit code. kInstalled, and any value not listed, falls out of the
// switch to kExitInstalled.
int OutcomeExit(PlanInstallOutcome outcome) {
  switch (outcome) {
    case PlanInstallOutcome::kNotSupported:
    case PlanInstallOutcome::kIncompatible: return kExitRefused;
    case PlanInstallOutcome::kWriteFailed:
    case PlanInstallOutcome::kOutside:
    case PlanInstallOutcome::kBackupFailed: return kExitCannotWrite;
    case PlanInstallOutcome::kUnreadableResult: return kExitBadPackage;
    case PlanInstallOutcome::kNotAnInstallation: return kExitNotAnInstallation;
    case PlanInstallOutcome::kBusy: return kExitBusy;
    case PlanInstallOutcome::kInterrupted: return kExitInterrupted;
    case PlanInstallOutcome::kInstalled: break;
  }
  return kExitInstalled;
}

// Cuts one trailing '\n' only: "a\r\n" becomes "a\r".
std::string WithoutLineEnd(const std::string& line) {
  return line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
}

// What a diff or an install found, for the --json document; the plain
// output is printed from the same values as they come.
struct InstallFacts {
  // The title stays empty until the package has been read, so any earlier failure gives "package":
  // null in the JSON.
  std::optional<transfer::PackageTitle> title;
  std::string package_class;
  std::string layout;
  std::optional<std::string> chosen;
  bool dry_run = false;
  // The destination is set only after the refusal and read-back checks pass. Until then
  // "destination" is null and "files" is empty.
  std::optional<transfer::PlanDestination> destination;
  bool exists = false;
  // True only when the destination's bytes equal the bytes the install would write.
  bool same = false;
  std::vector<transfer::StagesDiffLine> stages;
  // The backup archive the install made of the file it replaced.
  std::optional<std::string> backup;
};

// diff and install: `install` says which.
int DiffOrInstallSteps(const std::vector<std::string>& args, bool install, const TransferStreams& streams,
                       InstallFacts& facts) {
  std::ostream& out = streams.out;
  std::ostream& err = streams.err;
  const std::string_view command = install ? "install" : "diff";
  std::string problem;
  // Both commands take the same valued options. Only install accepts --yes and --dry-run, so "plan
  // diff --yes" fails here as a usage error.
  const std::optional<TransferArgs> parsed = ParseTransferArgs(
      args, 1, {"--class", "--program", "--data", "--pool", "--client"},
      install ? std::set<std::string>{"--default", "--yes", "--dry-run"} : std::set<std::string>{"--default"}, problem);
  if (!parsed) return Usage(command, problem, err);
  if (parsed->words.size() != 1) return Usage(command, "expected one PACKAGE", err);
  const std::optional<std::string> chosen = parsed->Value("--class");
  // --program must be given even though it is only read inside OpenInstallation.
  if (!chosen || !parsed->Value("--program")) return Usage(command, "--class and --program are required", err);
  if (!IsProtocolClass(*chosen)) return Usage(command, "--class must be SMR, AT or EXP", err);
  const std::optional<std::string> pool = parsed->Value("--pool");
  // A client id names the client's folder, so it is read as a path is.
  std::optional<std::string> client = parsed->Value("--client");
  if (client) client = PathArgument(*client);
  // Exactly one destination must be named. "--pool X --default" counts 2 and is refused, and so is
  // giving none.
  if ((pool ? 1 : 0) + (client ? 1 : 0) + (parsed->Flag("--default") ? 1 : 0) != 1) {
    return Usage(command, "give one of --pool NAME, --default and --client ID", err);
  }
  facts.chosen = chosen;
  facts.dry_run = install && parsed->Flag("--dry-run");

  StreamReporter reporter(streams.info, err);
  // The installation is opened before the package is read, so a bad --program shows up before a
  // bad package.
  const common::Installation installation = OpenInstallation(*parsed, err);
  transfer::SessionPlanPackage package;
  try {
    package = transfer::ReadSessionPlanPackage(PathArgument(parsed->words[0]));
  } catch (const transfer::PackageError& error) {
    // A package that cannot be read gives kExitBadPackage, not a general failure.
    reporter.Error(transfer::kInstallSessionPlanTitle, std::string(error.what()) + " (" + error.reason() + ")");
    return kExitBadPackage;
  }
  facts.title = package.title;
  facts.package_class = package.pclass;
  facts.layout = package.layout;
  // The confirmation's first line names what the package holds.
  const std::string confirmation = transfer::ConfirmationText(package);
  // Only the first line is printed. When the text has no '\n', find returns npos and substr keeps
  // the whole text.
  out << platform::EscapeControlCharacters(confirmation.substr(0, confirmation.find('\n'))) << '\n';

  transfer::PlanDestination destination;
  if (client) {
    // A client destination needs the client's folder to exist already. Otherwise the command fails
    // before any check or write.
    if (!platform::IsFolder(installation.ClientFolder(*client).str())) {
      err << "vantrel-tool plan " << command << ": there is no client " << Shown(*client) << " in "
          << Shown(installation.ClientDataFolder().str()) << '\n';
      return kExitFailure;
    }
    destination = transfer::ClientDestination(installation, *client, *chosen, package.layout);
  } else {
    destination = transfer::PoolDestination(installation, *chosen, package.layout, pool);
  }
  // CheckSessionPlanInstall returns an outcome only to refuse. No value means the install may go
  // on.
  if (const std::optional<PlanInstallOutcome> refused =
          transfer::CheckSessionPlanInstall(installation, package, destination, reporter)) {
    return OutcomeExit(*refused);
  }
  // A package whose stages would not read back from the file is refused before anything is
  // written.
  if (const std::optional<std::string> fault = transfer::StagesReadBackFault(package)) {
    reporter.Error(transfer::kInstallSessionPlanTitle, "The session plan cannot be installed into " +
                                                           platform::HostToUtf8(destination.path) + ": " + *fault +
                                                           ".\n\nNothing was installed.");
    return kExitBadPackage;
  }
  facts.destination = destination;
  // An install compares and writes under one lock, so that what is shown
  // is what is written, and no other install comes in between.
  std::optional<transfer::InstallTransaction> transaction;
  // Only a real install takes the lock. Diff and dry run compare without it. It is taken before
  // the destination is read so that the read, the compare and the write happen under it.
  if (install && !facts.dry_run) transaction.emplace(installation);

  std::optional<std::vector<std::string>> before;
  try {
    // No value means the destination file does not exist. The output then says "(new file)" and
    // exists stays false.
    before = transfer::ReadStagesFile(destination.path);
  } catch (const transfer::StagesFileError& error) {
    err << "vantrel-tool plan " << command << ": " << platform::EscapeControlCharacters(error.what()) << '\n';
    return kExitFailure;
  }
  facts.exists = before.has_value();
  out << "destination: " << Shown(destination.path) << (before ? " (exists, would be replaced)" : " (new file)")
      << '\n';
  // Equal lines may still differ on disk (LF against CR LF line ends): only
  // the exact bytes the install would write count as nothing needed.
  bool same = false;
  if (before) {
    try {
      // A read failure counts as different, so the install goes on and rewrites the file instead
      // of reporting nothing needed.
      same = platform::ReadBytesCapped(destination.path) == platform::ToHostText(transfer::StagesText(package));
    } catch (const platform::FileError&) {
      same = false;
    }
  }
  facts.same = same;
  const std::vector<std::string> none;
  // A missing destination is diffed against an empty list, so every package line shows as added.
  facts.stages = transfer::DiffStages(before ? *before : none, package.stage);
  for (const transfer::StagesDiffLine& line : facts.stages) {
    // Kept lines get two spaces, added lines "+ ", and any other change "- ".
    const char* mark = line.change == transfer::LineChange::kKept    ? "  "
                       : line.change == transfer::LineChange::kAdded ? "+ "
                                                                     : "- ";
    out << mark << Shown(WithoutLineEnd(line.line)) << '\n';
  }
  if (same) out << "the destination already holds this plan\n";
  out.flush();

  // Diff and dry run stop before the question. kExitInstalled here means the install would write,
  // and kExitNothingNeeded means it would not.
  if (!install || parsed->Flag("--dry-run")) {
    if (install) out << "dry run: nothing was written\n";
    return same ? kExitNothingNeeded : kExitInstalled;
  }
  // A destination that already holds the bytes is left alone without asking.
  if (same) return kExitNothingNeeded;
  // The question goes to the prompt stream. With no terminal and no --yes the install is refused
  // with kExitUsage.
  switch (Confirm(*parsed, "Install this session plan?", streams.prompt)) {
    case Confirmation::kGoOn: break;
    case Confirmation::kDeclined:
      err << "vantrel-tool plan install: not confirmed; nothing was written\n";
      return kExitDeclined;
    case Confirmation::kNoTerminal:
      err << "vantrel-tool plan install: " << kNoTerminalText << '\n';
      return kExitUsage;
  }
  // The transaction is engaged here, because this line is reached only when install is set and
  // --dry-run is not.
  const transfer::PlanInstallResult written =
      transfer::WriteSessionPlanInstall(*transaction, package, destination, reporter);
  // The change is noted only for kInstalled. After a failed output write, main uses this note to
  // return kExitOutputLost instead of a plain failure.
  if (written.outcome == PlanInstallOutcome::kInstalled) NoteInstallationChanged();
  PrintBackupLine(written.backup, out);
  // The backup path is taken through BackupHostPath for the JSON document.
  facts.backup = BackupHostPath(written.backup);
  return OutcomeExit(written.outcome);
}

// kAdded, and any value not listed, gives "added".
const char* ChangeName(transfer::LineChange change) {
  switch (change) {
    case transfer::LineChange::kKept: return "kept";
    case transfer::LineChange::kRemoved: return "removed";
    case transfer::LineChange::kAdded: break;
  }
  return "added";
}

// The --json document of a diff or an install: the same values the plain
// text is printed from.
void WriteInstallJson(std::ostream& out, std::string_view command, int exit, TransferRun run,
                      std::string_view message, const InstallFacts& facts) {
  // Every key is written whatever step failed. Members not reached come out as null or empty from
  // the default facts.
  JsonWriter json(out);
  json.BeginObject();
  WriteJsonHead(json, command, exit, run, message);
  json.Key("package");
  if (facts.title) {
    json.BeginObject();
    WriteJsonTitle(json, *facts.title);
    json.HostMember("class", facts.package_class);
    json.HostMember("layout", facts.layout);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("class");
  // The class is null when argument checking failed before --class was accepted.
  facts.chosen ? json.HostText(*facts.chosen) : json.Null();
  json.Member("dry_run", facts.dry_run);
  json.Key("destination");
  if (facts.destination) {
    json.BeginObject();
    json.HostMember("path", facts.destination->path);
    json.Member("exists", facts.exists);
    json.Key("client");
    facts.destination->client_id ? json.HostText(*facts.destination->client_id) : json.Null();
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("files");
  json.BeginArray();
  if (facts.destination) {
    json.BeginObject();
    json.HostMember("path", facts.destination->path);
    // The action comes from two flags: equal bytes give keep, an existing file gives rewrite,
    // anything else gives create.
    json.Member("action", facts.same ? "keep" : facts.exists ? "rewrite" : "create");
    json.EndObject();
  }
  json.EndArray();
  json.Key("stages");
  json.BeginArray();
  for (const transfer::StagesDiffLine& line : facts.stages) {
    json.BeginObject();
    json.Member("change", ChangeName(line.change));
    json.HostMember("line", WithoutLineEnd(line.line));
    json.EndObject();
  }
  json.EndArray();
  json.Key("backup");
  // The backup path is written with Text, not HostText, as BackupHostPath gave it.
  facts.backup ? json.Text(*facts.backup) : json.Null();
  json.EndObject();
  json.Finish();
}

int DiffOrInstall(const std::vector<std::string>& args, bool install, std::ostream& out, std::ostream& err) {
  // TakeJsonFlag removes --json from rest. Without the flag, the original args run in plain mode
  // with all four streams set to the command's own out and err.
  std::vector<std::string> rest = args;
  InstallFacts facts;
  if (!TakeJsonFlag(rest)) return DiffOrInstallSteps(args, install, {out, err, out, err}, facts);
  // With --json the steps write into the capture's streams, and the captured text becomes the
  // document's message. The capture is given err, where a question still goes.
  JsonCapture capture(err);
  // The exit starts as kExitFailure, so an exception other than InstallError leaves a failure in
  // the document.
  int exit = kExitFailure;
  try {
    exit = DiffOrInstallSteps(rest, install, capture.streams(), facts);
  } catch (const transfer::InstallError& error) {
    exit = ReportInstallError(error, capture.streams().err);
  } catch (const std::exception& error) {
    capture.streams().err << "vantrel-tool: " << error.what() << '\n';
  }
  // The run kind follows the command and the --dry-run flag: diff, dry run or install.
  const TransferRun run = !install ? TransferRun::kDiff : facts.dry_run ? TransferRun::kDryRun : TransferRun::kInstall;
  WriteInstallJson(out, install ? "plan install" : "plan diff", exit, run, capture.Message(exit), facts);
  return exit;
}

// What an export wrote, for the --json document.
struct ExportFacts {
  // The file is the argument as typed, not its host path.
  std::optional<std::string> file;
  std::optional<transfer::PackageTitle> title;
  std::string package_class;
  std::string layout;
  std::size_t lines = 0;
};

int ExportSteps(const std::vector<std::string>& args, const TransferStreams& streams, ExportFacts& facts) {
  std::ostream& out = streams.info;
  std::ostream& err = streams.err;
  std::string problem;
  const std::optional<TransferArgs> parsed =
      ParseTransferArgs(args, 1, {"--client", "--class", "--layout", "--title", "--program", "--data"}, {}, problem);
  if (!parsed) return Usage("export", problem, err);
  // Exactly one word is allowed, the output file.
  if (parsed->words.size() != 1) return Usage("export", "expected one OUT.SPX", err);
  std::optional<std::string> client = parsed->Value("--client");
  // A client id names the client's folder, so it is read as a path is.
  if (client) client = PathArgument(*client);
  const std::optional<std::string> pclass = parsed->Value("--class");
  const std::optional<std::string> layout = parsed->Value("--layout");
  const std::optional<std::string> typed = parsed->Value("--title");
  if (!client || !pclass || !layout || !typed || !parsed->Value("--program")) {
    return Usage("export", "--client, --class, --layout, --title and --program are required", err);
  }
  if (!IsProtocolClass(*pclass)) return Usage("export", "--class must be SMR, AT or EXP", err);
  if (!transfer::IsPlainLayoutCode(*layout)) return Usage("export", "the --layout is no layout code", err);
  // TrimmedTitle gives no value for a title that is empty after trimming.
  const std::optional<std::string> title = transfer::TrimmedTitle(*typed);
  if (!title) return Usage("export", "the --title is empty", err);
  // A new output name that the host cannot store is a usage error, and nothing is written.
  const std::optional<std::string> file = OutputPathArgument(parsed->words[0], problem);
  if (!file) return Usage("export", problem, err);

  const common::Installation installation = OpenInstallation(*parsed, err);
  // The layouts the menu's export offers: those of the catalogue for which
  // the class has a default plan.
  const std::vector<std::string> catalogue = transfer::GetListOfLayouts(transfer::LayoutListMode::kCode);
  // A layout counts only if it is in the catalogue and the class has a default plan file for it in
  // this installation.
  if (std::find(catalogue.begin(), catalogue.end(), *layout) == catalogue.end() ||
      !platform::IsRegularFile(installation.DefaultPlan(*pclass, *layout).str())) {
    return Usage("export", "layout \"" + Shown(*layout) + "\" is not offered for class " + Shown(*pclass) +
                               ": it is no layout of this installation, or the class has no default plan for it",
                 err);
  }
  StreamReporter reporter(out, err);
  const std::string source = installation.ClientPlan(*client, *pclass, *layout).str();
  transfer::SessionPlanPackage package;
  try {
    // No value means the client has no plan file for this class and layout.
    std::optional<std::vector<std::string>> lines = transfer::ReadStagesFile(source);
    if (!lines) {
      err << "vantrel-tool plan export: client " << Shown(*client) << " has no session plan " << Shown(source)
          << "; no package was written\n";
      return kExitFailure;
    }
    package.stage = std::move(*lines);
  } catch (const transfer::StagesFileError& error) {
    reporter.Error(transfer::kExportSessionPlanTitle, std::string(error.what()) + "\n\nNo package was written.");
    return kExitFailure;
  }
  package.layout = *layout;
  package.pclass = *pclass;
  package.title = transfer::TitleFromTyped(*title);
  // The facts are filled only after the plan has been read. This happens before the write, so they
  // hold values whenever the export succeeds.
  facts.file = parsed->words[0];
  facts.title = package.title;
  facts.package_class = package.pclass;
  facts.layout = package.layout;
  facts.lines = package.stage.size();
  // FinishSessionPlanExport reports success as a bool: true gives kExitInstalled, false gives
  // kExitCannotWrite.
  return transfer::FinishSessionPlanExport(package, *file, reporter) ? kExitInstalled : kExitCannotWrite;
}

void WriteExportJson(std::ostream& out, int exit, std::string_view message, const ExportFacts& facts) {
  JsonWriter json(out);
  json.BeginObject();
  WriteJsonHead(json, "plan export", exit, TransferRun::kExport, message);
  json.Key("file");
  // The file and package are written only for kExitInstalled. facts.file and facts.title are
  // always set before that exit can occur.
  exit == kExitInstalled ? json.Text(*facts.file) : json.Null();
  json.Key("package");
  if (exit == kExitInstalled) {
    json.BeginObject();
    WriteJsonTitle(json, *facts.title);
    json.HostMember("class", facts.package_class);
    json.HostMember("layout", facts.layout);
    json.Member("lines", static_cast<std::uint64_t>(facts.lines));
    json.EndObject();
  } else {
    json.Null();
  }
  json.EndObject();
  json.Finish();
}

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> rest = args;
  ExportFacts facts;
  if (!TakeJsonFlag(rest)) return ExportSteps(args, {out, err, out, err}, facts);
  JsonCapture capture(err);
  int exit = kExitFailure;
  try {
    exit = ExportSteps(rest, capture.streams(), facts);
  } catch (const transfer::InstallError& error) {
    exit = ReportInstallError(error, capture.streams().err);
  } catch (const std::exception& error) {
    capture.streams().err << "vantrel-tool: " << error.what() << '\n';
  }
  WriteExportJson(out, exit, capture.Message(exit), facts);
  return exit;
}

// What --help adds below the usage lines: what each command does, the
// folders, and the exit codes.
void PrintHelp(std::ostream& out) {
  // The usage lines of the plan group come first, then the explanations and TransferExitHelp's
  // exit codes.
  PrintUsage(out, "plan");
  out << "\n"
         "diff: the file that installing the session plan package would write, whether it exists, and a line\n"
         "  diff of its stages (\"  \" kept, \"- \" removed, \"+ \" added); nothing is written.\n"
         "install: the diff, then the question \"Install this session plan? [y/N]\" on a terminal; --yes does\n"
         "  not ask, --dry-run writes nothing; without a terminal and without --yes it is refused (64).\n"
         "  A destination that already holds the package's bytes is left as it is (2).\n"
         "export: the session plan of client ID for class C and layout L, with the title T, into OUT.SPX.\n"
         "FOLDER is the program folder (C:\\Arvel or a host path); client data is FOLDER\\Clients unless --data.\n"
         "--json: instead of the text, one JSON document on standard output, whatever the outcome (a question\n"
         "  still goes to standard error). Every document has \"command\", \"outcome\" (installed, would_install,\n"
         "  written, failed, nothing_needed, refused, bad_package, cannot_write, not_confirmed, not_an_installation,\n"
         "  busy, interrupted, usage), \"exit\"\n"
         "  and \"message\". diff and install add \"package\" {\"title\",\"class\",\"layout\"} or null, \"class\",\n"
         "  \"dry_run\", \"destination\" {\"path\",\"exists\",\"client\"} or null, \"files\" [{\"path\",\"action\":\n"
         "  rewrite|create|keep}], \"stages\" [{\"change\": kept|removed|added,\"line\"}] and \"backup\" (the\n"
         "  backup archive, or null); export adds \"file\" and \"package\" {\"title\",\"class\",\"layout\",\"lines\"},\n"
         "  null unless written. Host text is UTF-8.\n"
      << TransferExitHelp() << '\n';
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // RunTransferGroup routes to the diff/install and export handlers, with PrintHelp for --help.
  return RunTransferGroup({"plan", DiffOrInstall, Export, PrintHelp}, args, out, err);
}

// The usage string holds one line per command. PrintUsage splits it at '\n' and prints each part
// after "vantrel-tool ".
const Registrar registrar(CommandGroup{
    "plan",
    "plan diff PACKAGE (--pool NAME | --default | --client ID) --class C --program FOLDER [--data FOLDER] [--json]\n"
    "plan install PACKAGE (--pool NAME | --default | --client ID) --class C --program FOLDER "
    "[--data FOLDER] [--yes] [--dry-run] [--json]\n"
    "plan export --client ID --class C --layout L --title T --program FOLDER [--data FOLDER] [--json] OUT.SPX",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
