// vantrel-tool presets: the preset export and install from a script, with a
// preview of the install, through the core the menu's actions use.

#include <algorithm>
#include <ostream>
#include <string>
#include <variant>

#include "clients/layouts.h"
#include "command_registry.h"
#include "platform/files.h"
#include "platform/terminal_text.h"
#include "transfer/packages.h"
#include "transfer/presets.h"
#include "transfer/session_plans.h"
#include "json_output.h"
#include "progress_line.h"
#include "path_arguments.h"
#include "transfer_cli.h"

namespace vantrel::tool {

namespace {

using transfer::InstallOutcome;

// Full-line comments of a preset file: a rewrite does not keep them.
std::size_t CommentLines(const std::string& path) {
  // Any read failure yields a count of zero rather than an error, because the count only adds a
  // detail to the preview.
  std::string text;
  try {
    text = platform::ReadTextCapped(path);
  } catch (const platform::FileError&) {
    return 0;  // it was just read by the plan; a race is no reason to fail the preview
  }
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    // The first word runs up to the first space or tab; on a line with neither, `find_first_of`
    // gives npos and the word is the whole line.
    const std::string_view word = line.substr(0, line.find_first_of(" \t"));
    // A comment line starts with '#' or ';' in its first column, or has "rem" as its whole first
    // word in any letter case. OR-ing 0x20 lowers an ASCII capital, so "REM x" and "Rem" count,
    // while "remark" (four letters) and an indented "# x" do not.
    if (line.starts_with('#') || line.starts_with(';') ||
        (word.size() == 3 && (word[0] | 0x20) == 'r' && (word[1] | 0x20) == 'e' && (word[2] | 0x20) == 'm')) {
      ++count;
    }
    // When the last line has no newline, `end` is the text size, so `at` passes the size and the
    // loop ends. A trailing newline adds no empty line.
    at = end + 1;
  }
  return count;
}

// The preview: layout by layout, value by value, then the files.
void PrintPlan(const transfer::PresetInstallPlan& plan, std::string_view chosen, std::ostream& out) {
  // `plan.merges` is read in step with the layouts: each kRewritten layout takes the next merge,
  // in order. WriteInstallJson walks them the same way.
  std::size_t merge = 0;
  for (const transfer::PresetLayoutPlan& layout : plan.layouts) {
    out << "layout " << Shown(layout.code) << ": ";
    switch (layout.fate) {
      case transfer::LayoutFate::kRewritten: {
        const transfer::PresetMerge& rewrite = plan.merges[merge++];
        std::size_t added = 0;
        // A change without `from` is a key the file does not have yet. For example, 3 changes of
        // which one has no `from` print "2 changed, 1 added".
        for (const transfer::PresetChange& change : rewrite.changes) added += change.from ? 0 : 1;
        out << Shown(layout.path) << " would be rewritten: " << rewrite.changes.size() - added << " changed, " << added
            << " added, " << rewrite.kept << " kept";
        // The file is read again here because the plan carries no comment count.
        const std::size_t comments = CommentLines(layout.path);
        out << "; its " << comments << " comment line" << (comments == 1 ? "" : "s")
            << " and its layout would be dropped\n";
        for (const transfer::PresetChange& change : rewrite.changes) {
          if (change.from) {
            out << "  ~ " << Shown(change.key) << ": " << Shown(*change.from) << " -> " << Shown(change.to) << '\n';
          } else {
            out << "  + " << Shown(change.key) << " = " << Shown(change.to) << '\n';
          }
        }
        break;
      }
      case transfer::LayoutFate::kUnchanged:
        out << Shown(layout.path) << " left as it is: all " << layout.kept << " values kept\n";
        break;
      case transfer::LayoutFate::kNoPresetFile:
        // The path shown is the preset file that class `chosen` would use for this layout.
        out << "ignored: class " << Shown(chosen) << " has no preset file " << Shown(layout.path) << '\n';
        break;
      case transfer::LayoutFate::kNotInCatalogue:
        out << "ignored: not a layout of this installation\n";
        break;
    }
  }
  // Each merge is one file that an install would rewrite.
  out << "files to rewrite: " << plan.merges.size() << '\n';
  for (const transfer::PresetMerge& rewrite : plan.merges) out << "  " << Shown(rewrite.path) << '\n';
}

// Maps each install outcome to the process exit code. kUpdated, despite the function's name, gives
// kExitInstalled. kUnreadableFile and any unlisted value give kExitFailure.
int RefusalExit(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::kIncompatible: return kExitRefused;
    case InstallOutcome::kUnreadableResult: return kExitBadPackage;
    case InstallOutcome::kNothingNeeded: return kExitNothingNeeded;
    case InstallOutcome::kUpdated: return kExitInstalled;
    case InstallOutcome::kWriteFailed:
    case InstallOutcome::kOutside:
    case InstallOutcome::kBackupFailed: return kExitCannotWrite;
    case InstallOutcome::kNotAnInstallation: return kExitNotAnInstallation;
    case InstallOutcome::kBusy: return kExitBusy;
    case InstallOutcome::kInterrupted: return kExitInterrupted;
    case InstallOutcome::kUnreadableFile: break;
  }
  return kExitFailure;
}

int Usage(std::string_view command, std::string_view problem, std::ostream& err) {
  return TransferUsage("presets", command, problem, err);
}

// What a diff or an install found, for the --json document; the plain
// output is printed from the same values as they come.
struct InstallFacts {
  // The facts are filled as the steps get that far, so a run that stops early leaves the later
  // ones empty, and WriteInstallJson writes them as null or as empty arrays.
  std::optional<transfer::PackageTitle> title;
  std::string package_class;
  std::optional<std::string> chosen;
  // Set only for an install given --dry-run. A diff always leaves it false.
  bool dry_run = false;
  std::optional<transfer::PresetInstallPlan> plan;
  // The backup archive the install made of the files it replaced.
  std::optional<std::string> backup;
};

// diff and install: `install` says which.
int DiffOrInstallSteps(const std::vector<std::string>& args, bool install, const TransferStreams& streams,
                       InstallFacts& facts) {
  std::ostream& out = streams.out;
  std::ostream& err = streams.err;
  const std::string_view command = install ? "install" : "diff";
  std::string problem;
  // Exactly one positional word is allowed. `--class`, `--program` and `--data` take values. Only
  // install accepts the flags --yes and --dry-run; diff passes an empty flag set.
  const std::optional<TransferArgs> parsed =
      ParseTransferArgs(args, 1, {"--class", "--program", "--data"},
                        install ? std::set<std::string>{"--yes", "--dry-run"} : std::set<std::string>{}, problem);
  if (!parsed) return Usage(command, problem, err);
  const std::optional<std::string> chosen = parsed->Value("--class");
  if (parsed->words.size() != 1) return Usage(command, "expected one PACKAGE", err);
  if (!chosen || !parsed->Value("--program")) return Usage(command, "--class and --program are required", err);
  // The class is checked before anything is read, so a wrong class gives a usage exit.
  if (!IsProtocolClass(*chosen)) return Usage(command, "--class must be SMR, AT or EXP", err);
  // The chosen class and the dry-run flag are recorded before the package is read, so the JSON
  // document shows them even when reading fails.
  facts.chosen = chosen;
  facts.dry_run = install && parsed->Flag("--dry-run");

  StreamReporter reporter(streams.info, err);
  const common::Installation installation = OpenInstallation(*parsed, err);
  transfer::PresetPackage package;
  try {
    package = transfer::ReadPresetPackage(PathArgument(parsed->words[0]));
  } catch (const transfer::PackageError& error) {
    // A package that cannot be read ends the run with kExitBadPackage before any installation file
    // is planned.
    reporter.Error(transfer::kInstallPresetsTitle, std::string(error.what()) + " (" + error.reason() + ")");
    return kExitBadPackage;
  }
  facts.title = package.title;
  facts.package_class = package.pclass;
  out << "This " << Shown(package.pclass) << " presets file : " << platform::EscapeControlCharacters(
                                                                          transfer::ShownTitle(package.title))
      << "\ninto class " << Shown(*chosen) << " of " << Shown(installation.ProgramFolder().str()) << '\n';

  // An install plans under the lock it writes under, so that what is shown
  // is what is written, and no other install comes in between.
  std::optional<transfer::InstallTransaction> transaction;
  // Only a real install of compatible classes takes the transaction. A diff, a dry run or a class
  // mismatch plans without it.
  if (install && !facts.dry_run && transfer::ClassesCompatible(package.pclass, *chosen)) {
    transaction.emplace(installation);
  }
  // The progress line is drawn on the prompt stream, and only when standard error is a terminal.
  ProgressLine progress(streams.prompt, ProgressLine::ForStandardError());
  transfer::PreparedPresetInstall prepared =
      transfer::PreparePresetInstall(installation, package, *chosen, reporter, &progress);
  // Preparation answers either a refusal outcome or the plan. A refusal exits through the same
  // outcome-to-exit mapping as a write.
  if (const InstallOutcome* refused = std::get_if<InstallOutcome>(&prepared)) return RefusalExit(*refused);
  // The plan is moved into `facts` so that the JSON document is built from the very plan printed
  // here.
  const transfer::PresetInstallPlan& plan = facts.plan.emplace(std::get<transfer::PresetInstallPlan>(std::move(prepared)));
  PrintPlan(plan, *chosen, out);
  // The flush makes the preview appear before the confirmation question, which goes to another
  // stream.
  out.flush();

  // A diff and a dry run stop after the preview. They answer kExitNothingNeeded when no file would
  // be rewritten and kExitInstalled otherwise.
  if (!install || parsed->Flag("--dry-run")) {
    if (install) out << "dry run: nothing was written\n";
    return plan.merges.empty() ? kExitNothingNeeded : kExitInstalled;
  }
  // With no file to rewrite there is nothing to confirm, and the write step still runs with an
  // empty list of merges.
  if (!plan.merges.empty()) {
    switch (Confirm(*parsed, "Install these presets?", streams.prompt)) {
      case Confirmation::kGoOn: break;
      case Confirmation::kDeclined:
        err << "vantrel-tool presets install: not confirmed; nothing was written\n";
        return kExitDeclined;
      // Without a terminal and without --yes, the install is refused with the usage exit, as the
      // help text states.
      case Confirmation::kNoTerminal:
        err << "vantrel-tool presets install: " << kNoTerminalText << '\n';
        return kExitUsage;
    }
  }
  // The plan shown is the plan written: nothing is merged again.
  const transfer::PresetInstallResult written =
      transfer::WritePresetInstall(*transaction, package, *chosen, plan.merges, reporter);
  // Only an install that actually wrote files marks the installation as changed.
  if (written.outcome == InstallOutcome::kUpdated) NoteInstallationChanged();
  PrintBackupLine(written.backup, out);
  // The backup is kept as a host path for the "backup" member of the JSON document.
  facts.backup = BackupHostPath(written.backup);
  return RefusalExit(written.outcome);
}

// Gives the JSON "action" word of a fate. kNotInCatalogue and any value outside the enum both give
// "not_in_catalogue".
const char* FateName(transfer::LayoutFate fate) {
  switch (fate) {
    case transfer::LayoutFate::kRewritten: return "rewrite";
    case transfer::LayoutFate::kUnchanged: return "keep";
    case transfer::LayoutFate::kNoPresetFile: return "no_preset_file";
    case transfer::LayoutFate::kNotInCatalogue: break;
  }
  return "not_in_catalogue";
}

// The --json document of a diff or an install: the same plan the plain
// text is printed from.
void WriteInstallJson(std::ostream& out, std::string_view command, int exit, TransferRun run,
                      std::string_view message, const InstallFacts& facts) {
  JsonWriter json(out);
  json.BeginObject();
  WriteJsonHead(json, command, exit, run, message);
  json.Key("package");
  // "package" is null when the run ended before the package was read.
  if (facts.title) {
    json.BeginObject();
    WriteJsonTitle(json, *facts.title);
    json.HostMember("class", facts.package_class);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("class");
  // "class" is null when argument parsing failed before the class was recorded.
  facts.chosen ? json.HostText(*facts.chosen) : json.Null();
  json.Member("dry_run", facts.dry_run);

  // Without a plan, both "files" and "layouts" come out as empty arrays.
  const std::vector<transfer::PresetLayoutPlan> no_layouts;
  const std::vector<transfer::PresetLayoutPlan>& layouts = facts.plan ? facts.plan->layouts : no_layouts;
  json.Key("files");
  json.BeginArray();
  for (const transfer::PresetLayoutPlan& layout : layouts) {
    // Only layouts that have a preset file to keep or rewrite appear under "files". Ignored
    // layouts appear only under "layouts".
    if (layout.fate != transfer::LayoutFate::kRewritten && layout.fate != transfer::LayoutFate::kUnchanged) continue;
    json.BeginObject();
    json.HostMember("path", layout.path);
    json.Member("action", FateName(layout.fate));
    json.EndObject();
  }
  json.EndArray();

  json.Key("layouts");
  json.BeginArray();
  // This is the same pairing as in PrintPlan: each rewritten layout takes the next merge.
  std::size_t merge = 0;
  for (const transfer::PresetLayoutPlan& layout : layouts) {
    json.BeginObject();
    json.HostMember("code", layout.code);
    json.Member("action", FateName(layout.fate));
    json.Key("path");
    // An empty path, as a layout outside the catalogue may have, is written as null.
    layout.path.empty() ? json.Null() : json.Text(layout.path);
    json.Key("changed");
    json.BeginArray();
    const transfer::PresetMerge* rewrite =
        layout.fate == transfer::LayoutFate::kRewritten ? &facts.plan->merges[merge++] : nullptr;
    // A rewritten layout takes its kept count from its merge. Other layouts take it from the
    // layout plan.
    std::size_t kept = layout.kept;
    if (rewrite) {
      kept = rewrite->kept;
      for (const transfer::PresetChange& change : rewrite->changes) {
        // Changes that have a `from` go under "changed"; the loop at 267 puts the others under
        // "added".
        if (!change.from) continue;
        json.BeginObject();
        json.HostMember("key", change.key);
        json.HostMember("from", *change.from);
        json.HostMember("to", change.to);
        json.EndObject();
      }
    }
    json.EndArray();
    json.Key("added");
    json.BeginArray();
    if (rewrite) {
      for (const transfer::PresetChange& change : rewrite->changes) {
        if (change.from) continue;
        json.BeginObject();
        json.HostMember("key", change.key);
        json.HostMember("value", change.to);
        json.EndObject();
      }
    }
    json.EndArray();
    json.Member("kept", static_cast<std::uint64_t>(kept));
    // The comment lines are counted by reading the file again, and only for rewritten files; other
    // layouts drop none.
    json.Member("comments_dropped", static_cast<std::uint64_t>(rewrite ? CommentLines(layout.path) : 0));
    json.EndObject();
  }
  json.EndArray();
  json.Key("backup");
  facts.backup ? json.Text(*facts.backup) : json.Null();
  json.EndObject();
  json.Finish();
}

int DiffOrInstall(const std::vector<std::string>& args, bool install, std::ostream& out, std::ostream& err) {
  // TakeJsonFlag removes --json from `rest` and reports whether it was there. Without it, the
  // steps write their text straight to `out` and `err`.
  std::vector<std::string> rest = args;
  InstallFacts facts;
  if (!TakeJsonFlag(rest)) return DiffOrInstallSteps(args, install, {out, err, out, err}, facts);
  // With --json, the steps write into captured streams, and `out` receives only the single
  // document built afterwards.
  JsonCapture capture(err);
  // This stays kExitFailure when a general exception ends the steps, and the document is still
  // written.
  int exit = kExitFailure;
  try {
    exit = DiffOrInstallSteps(rest, install, capture.streams(), facts);
  } catch (const transfer::InstallError& error) {
    exit = ReportInstallError(error, capture.streams().err);
  } catch (const std::exception& error) {
    capture.streams().err << "vantrel-tool: " << error.what() << '\n';
  }
  // A dry run is known only if the steps got as far as recording the flag. Otherwise an install
  // reports as kInstall.
  const TransferRun run = !install ? TransferRun::kDiff : facts.dry_run ? TransferRun::kDryRun : TransferRun::kInstall;
  WriteInstallJson(out, install ? "presets install" : "presets diff", exit, run, capture.Message(exit), facts);
  return exit;
}

// Splits on commas and keeps empty pieces: "5,,8" gives "5", "", "8"; "5," gives "5", ""; "" gives
// one empty string. Empty pieces then fail the catalogue check in ExportSteps.
std::vector<std::string> SplitCodes(const std::string& list) {
  std::vector<std::string> codes;
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    codes.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return codes;
}

// What an export wrote, for the --json document.
struct ExportFacts {
  // These fields are set only once the package is complete. WriteExportJson reads them only when
  // the exit is kExitInstalled.
  std::optional<std::string> file;
  std::optional<transfer::PackageTitle> title;
  std::string package_class;
  std::vector<std::string> layouts;
};

int ExportSteps(const std::vector<std::string>& args, const TransferStreams& streams, ExportFacts& facts) {
  // The export's messages go to the info stream; nothing is printed on `out`.
  std::ostream& out = streams.info;
  std::ostream& err = streams.err;
  std::string problem;
  const std::optional<TransferArgs> parsed =
      ParseTransferArgs(args, 1, {"--class", "--layouts", "--title", "--program", "--data"}, {}, problem);
  if (!parsed) return Usage("export", problem, err);
  if (parsed->words.size() != 1) return Usage("export", "expected one OUT.PRX", err);
  const std::optional<std::string> pclass = parsed->Value("--class");
  const std::optional<std::string> layouts = parsed->Value("--layouts");
  const std::optional<std::string> typed = parsed->Value("--title");
  if (!pclass || !layouts || !typed || !parsed->Value("--program")) {
    return Usage("export", "--class, --layouts, --title and --program are required", err);
  }
  if (!IsProtocolClass(*pclass)) return Usage("export", "--class must be SMR, AT or EXP", err);
  // A title that trims to nothing is refused.
  const std::optional<std::string> title = transfer::TrimmedTitle(*typed);
  if (!title) return Usage("export", "the --title is empty", err);
  // The output path is checked before any preset file is read.
  const std::optional<std::string> file = OutputPathArgument(parsed->words[0], problem);
  if (!file) return Usage("export", problem, err);

  const common::Installation installation = OpenInstallation(*parsed, err);
  // The layouts in catalogue order, as the layout choice answers them.
  const std::vector<std::string> catalogue = transfer::GetListOfLayouts(transfer::LayoutListMode::kCode);
  const std::vector<std::string> asked = SplitCodes(*layouts);
  // Every asked code must be a layout of the catalogue. The first unknown code ends the run with a
  // usage error.
  for (const std::string& code : asked) {
    if (std::find(catalogue.begin(), catalogue.end(), code) == catalogue.end()) {
      return Usage("export", "\"" + Shown(code) + "\" is not a layout of this installation", err);
    }
  }
  std::vector<std::string> codes;
  // The codes are rebuilt in catalogue order, which also drops repeats. For example, "8,5,8"
  // becomes "5", "8" when the catalogue lists 5 before 8.
  for (const std::string& code : catalogue) {
    if (std::find(asked.begin(), asked.end(), code) != asked.end()) codes.push_back(code);
  }

  StreamReporter reporter(out, err);
  transfer::PresetPackage package;
  try {
    package.layouts = transfer::CollectPresets(installation, *pclass, codes);
  } catch (const transfer::PresetFileError& error) {
    reporter.Error(transfer::kExportPresetsTitle, std::string(error.what()) + "\n\nNo package was written.");
    return kExitFailure;
  }
  // When no chosen layout gives any values, nothing is written and the exit is kExitNothingNeeded.
  if (package.layouts.empty()) {
    err << "vantrel-tool presets export: no chosen layout has a preset file with values in class " << Shown(*pclass)
        << "; no package was written\n";
    return kExitNothingNeeded;
  }
  package.title = transfer::TitleFromTyped(*title);
  package.pclass = *pclass;
  // "file" records OUT.PRX as typed, not the resolved path that is written.
  facts.file = parsed->words[0];
  facts.title = package.title;
  facts.package_class = package.pclass;
  for (const auto& layout : package.layouts) facts.layouts.push_back(layout.first);
  // The export writes through the same finishing step and reporter that the menu action uses.
  return transfer::FinishPresetExport(package, *file, reporter) ? kExitInstalled : kExitCannotWrite;
}

void WriteExportJson(std::ostream& out, int exit, std::string_view message, const ExportFacts& facts) {
  JsonWriter json(out);
  json.BeginObject();
  WriteJsonHead(json, "presets export", exit, TransferRun::kExport, message);
  json.Key("file");
  // "file" and "package" are filled only for a written package. Any other exit writes null for
  // both.
  exit == kExitInstalled ? json.Text(*facts.file) : json.Null();
  json.Key("package");
  if (exit == kExitInstalled) {
    json.BeginObject();
    WriteJsonTitle(json, *facts.title);
    json.HostMember("class", facts.package_class);
    json.Key("layouts");
    json.BeginArray();
    for (const std::string& code : facts.layouts) json.HostText(code);
    json.EndArray();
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
  // Without --json, the original arguments go through unchanged, since `rest` then still equals
  // them.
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
  // The document is written whatever the outcome, including after an exception.
  WriteExportJson(out, exit, capture.Message(exit), facts);
  return exit;
}

// What --help adds below the usage lines: what each command does, the
// folders, and the exit codes.
void PrintHelp(std::ostream& out) {
  PrintUsage(out, "presets");
  out << "\n"
         "diff: what installing the preset package into class C would do, layout by layout and value by value\n"
         "  (\"~ key: old -> new\" changed, \"+ key = new\" added, kept values counted, the comments a rewrite\n"
         "  drops), and the files it would rewrite; nothing is written.\n"
         "install: the diff, then the question \"Install these presets? [y/N]\" on a terminal; --yes does not\n"
         "  ask, --dry-run writes nothing; without a terminal and without --yes it is refused (64).\n"
         "export: the presets of class C for the layouts given (missing or empty files left out), with the\n"
         "  title T, into OUT.PRX.\n"
         "FOLDER is the program folder (C:\\Arvel or a host path); client data is FOLDER\\Clients unless --data.\n"
         "--json: instead of the text, one JSON document on standard output, whatever the outcome (a question\n"
         "  still goes to standard error). Every document has \"command\", \"outcome\" (installed, would_install,\n"
         "  written, failed, nothing_needed, refused, bad_package, cannot_write, not_confirmed, not_an_installation,\n"
         "  busy, interrupted, usage), \"exit\"\n"
         "  and \"message\". diff and install add \"package\" {\"title\",\"class\"} or null, \"class\", \"dry_run\",\n"
         "  \"files\" [{\"path\",\"action\": rewrite|keep}], \"layouts\" [{\"code\",\"action\": rewrite|keep|\n"
         "  no_preset_file|not_in_catalogue,\"path\",\"changed\" [{\"key\",\"from\",\"to\"}],\"added\" [{\"key\",\n"
         "  \"value\"}],\"kept\",\"comments_dropped\"}] and \"backup\" (the backup archive, or null); export adds\n"
         "  \"file\" and \"package\" {\"title\",\"class\",\"layouts\"}, null unless written. Host text is UTF-8.\n"
      << TransferExitHelp() << '\n';
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The group's diff/install handler, export handler and help printer are handed to the shared
  // transfer dispatcher.
  return RunTransferGroup({"presets", DiffOrInstall, Export, PrintHelp}, args, out, err);
}

// The group is registered while static objects are initialized, before main runs.
const Registrar registrar(CommandGroup{
    "presets",
    "presets diff PACKAGE --class C --program FOLDER [--data FOLDER] [--json]\n"
    "presets install PACKAGE --class C --program FOLDER [--data FOLDER] [--yes] [--dry-run] [--json]\n"
    "presets export --class C --layouts 5,8 --title T --program FOLDER [--data FOLDER] [--json] OUT.PRX",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
