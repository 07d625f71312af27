/*
 * Implements the command-line layer that the transfer groups share. Subcommand words are parsed
 * into TransferArgs, and the installation they name is opened, checked and recovered. Install
 * errors and exit codes become printed messages or JSON outcome names, and an install is confirmed
 * from --yes or the terminal. RunTransferGroup hands diff, install and export to a group's
 * function pointers. Under --json, TakeJsonFlag strips the flag and JsonCapture keeps the
 * standard-error text as the document's message. A process-wide flag records that an installation
 * changed, so that lost output can be told apart from a failure.
 */
#include "transfer_cli.h"

#include <algorithm>
#include <iostream>
#include <ostream>

#include "clients/layouts.h"
#include "command_registry.h"
#include "path_arguments.h"
#include "clients/protocols.h"
#include "common/edict.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/terminal.h"
#include "platform/terminal_text.h"
#include "transfer/session_plans.h"

namespace vantrel::tool {

namespace {
// Declared here because ReportInstallError uses it before its definition further down.
std::string MessageLinesOf(std::string_view text);
}  // namespace

// The codes listed here must match the TransferExit values and the names JsonOutcome gives them.
std::string TransferExitHelp() {
  return "exit codes:\n"
         "  0   installed or written (a diff or --dry-run: the install would write)\n"
         "  1   a host file does not read, or no such client\n"
         "  2   nothing needed: every value or line is already there; nothing written\n"
         "  3   refused as incompatible: the protocol classes, or a layout the class has no preset file for\n"
         "  4   bad package: not a package of the kind, or presets that would not read back\n"
         "  5   cannot write: the message names the file\n"
         "  6   not confirmed\n"
         "  7   not an installation: the program folder (or --data) does not exist or holds no Preferences\n"
         "  8   busy: another install into the installation ran for the whole wait; nothing written\n"
         "  9   an interrupted install was found and put back from its backup (or, when that cannot be\n"
         "      done, left for you with its journal); nothing else was done: run the command again\n"
         "  10  installed, but its output could not be written\n"
         "  64  wrong command line, or an install without a terminal and without --yes";
}

std::optional<std::string> TransferArgs::Value(const std::string& name) const {
  const auto found = values.find(name);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

// For example, {"install","pkg","--yes","--class","X"} with first 1 gives words {"pkg"}, flags
// {"--yes"} and values {"--class":"X"}. A name in both sets is treated as a flag, because flags
// are checked first. "-h" is a plain word, since only a "--" prefix marks an option.
std::optional<TransferArgs> ParseTransferArgs(const std::vector<std::string>& args, std::size_t first,
                                              const std::set<std::string>& value_options,
                                              const std::set<std::string>& flag_options, std::string& error) {
  TransferArgs parsed;
  for (std::size_t at = first; at < args.size(); ++at) {
    const std::string& word = args[at];
    if (!word.starts_with("--")) {
      parsed.words.push_back(word);
    } else if (flag_options.count(word) != 0) {
      if (!parsed.flags.insert(word).second) {
        error = word + " is given twice";
        return std::nullopt;
      }
    } else if (value_options.count(word) != 0) {
      if (at + 1 >= args.size()) {
        error = word + " needs a value";
        return std::nullopt;
      }
      // The ++at consumes the value, so a value that starts with "--" is never read as an option;
      // emplace answers false when the name is already present.
      if (!parsed.values.emplace(word, args[++at]).second) {
        error = word + " is given twice";
        return std::nullopt;
      }
    } else {
      error = "unknown option " + word;
      return std::nullopt;
    }
  }
  return parsed;
}

// A missing --program is passed on as an empty path, so CheckInstallation decides whether that is
// an installation. The check runs before recovery, so no recovery is attempted outside an
// installation.
common::Installation OpenInstallation(const TransferArgs& args, std::ostream& err) {
  common::Edict edict;
  edict.SetText("PROGRAMPATH", PathArgument(args.Value("--program").value_or("")));
  if (const std::optional<std::string> data = args.Value("--data")) edict.SetText("DATAPATH", PathArgument(*data));
  const common::Installation installation = common::Installation::FromEdict(edict);
  transfer::CheckInstallation(installation);
  // Even a successful recovery throws kInterrupted, so the caller stops and the user runs the
  // command again on the restored files.
  if (const std::optional<transfer::Recovery> recovery = transfer::RecoverInterruptedInstall(installation)) {
    throw transfer::InstallError(transfer::InstallErrorKind::kInterrupted,
                                 transfer::RecoveryText(installation, *recovery) +
                                     "\nNothing else was done: run the command again.");
  }
  const std::string seqdb = installation.SequenceDatabase().str();
  // Only an unreadable database is reported; it is a warning, not a failure, and the command goes
  // on with the built-in catalogue.
  if (clients::LoadLayoutCatalogue(seqdb) == clients::CatalogueLoad::kUnreadable) {
    err << "vantrel-tool: warning: the sequence database " << platform::EscapeControlCharacters(seqdb)
        << " does not read; the built-in layout catalogue is used\n";
  }
  return installation;
}

// kOutside, kBackupFailed and kCannotWrite, and any value the switch does not list, all end as
// kExitCannotWrite (5).
int InstallErrorExit(transfer::InstallErrorKind kind) {
  switch (kind) {
    case transfer::InstallErrorKind::kNotAnInstallation: return kExitNotAnInstallation;
    case transfer::InstallErrorKind::kBusy: return kExitBusy;
    case transfer::InstallErrorKind::kInterrupted: return kExitInterrupted;
    case transfer::InstallErrorKind::kOutside:
    case transfer::InstallErrorKind::kBackupFailed:
    case transfer::InstallErrorKind::kCannotWrite: break;
  }
  return kExitCannotWrite;
}

int ReportInstallError(const transfer::InstallError& error, std::ostream& err) {
  err << "vantrel-tool: " << MessageLinesOf(error.what()) << '\n';
  return InstallErrorExit(error.kind());
}

namespace {
// Set once and never reset for the life of the process; only NoteInstallationChanged writes it.
bool installation_changed = false;
}  // namespace

void NoteInstallationChanged() { installation_changed = true; }
bool InstallationChanged() { return installation_changed; }

// An exact, case-sensitive match against clients::vals, found by linear search.
bool IsProtocolClass(std::string_view pclass) {
  return std::find(clients::vals.begin(), clients::vals.end(), pclass) != clients::vals.end();
}

namespace {

// A message box's text as lines: its line breaks kept, anything else that
// a terminal would act on escaped, since parts of it come from packages.
std::string MessageLinesOf(std::string_view text) {
  // Each piece between line breaks is escaped on its own, so the '\n' characters survive escaping.
  // "a\nb" becomes escaped "a", '\n', escaped "b". A trailing '\n' leaves an empty last piece, so
  // the result still ends with '\n'.
  std::string lines;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find('\n', at);
    // When no break is left, substr with npos takes the rest of the text.
    lines += platform::EscapeControlCharacters(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return lines;
    lines += '\n';
    at = end + 1;
  }
}

}  // namespace

void StreamReporter::Error(std::string_view title, std::string_view text) {
  err_ << title << ": " << MessageLinesOf(text) << '\n';
}

void StreamReporter::Info(std::string_view title, std::string_view text) {
  out_ << title << ": " << MessageLinesOf(text) << '\n';
}

// If the path cannot be made absolute, the raw backup path is still shown after conversion to
// UTF-8, rather than being dropped.
std::optional<std::string> BackupHostPath(const std::optional<std::string>& backup) {
  if (!backup) return std::nullopt;
  try {
    return platform::AbsoluteHostPathUtf8(*backup);
  } catch (const platform::FileError&) {
    return platform::HostToUtf8(*backup);  // the Windows path still names it
  }
}

void PrintBackupLine(const std::optional<std::string>& backup, std::ostream& out) {
  if (const std::optional<std::string> path = BackupHostPath(backup)) {
    out << "backup: " << platform::EscapeControlCharacters(*path) << '\n';
  }
}

std::string Shown(std::string_view host_bytes) {
  return platform::EscapeControlCharacters(platform::HostToUtf8(host_bytes));
}

// End of input counts as declined. Only ASCII letters are lowered, so "Y" and "YES" go on. Nothing
// is trimmed, so " y" or "y " is declined.
Confirmation Confirm(const TransferArgs& args, std::string_view question, std::ostream& err) {
  if (args.Flag("--yes")) return Confirmation::kGoOn;
  if (!platform::StandardInputIsTerminal()) return Confirmation::kNoTerminal;
  err << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return Confirmation::kDeclined;
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return answer == "y" || answer == "yes" ? Confirmation::kGoOn : Confirmation::kDeclined;
}

// This option list is separate from the sets each command passes to ParseTransferArgs. For
// example, {"--title","--json","--json"} keeps {"--title","--json"}, with the first "--json" as
// the title's value, and answers true.
bool TakeJsonFlag(std::vector<std::string>& args) {
  // A word after an option that takes a value is that value: a title may
  // well be "--json".
  static const std::set<std::string> kValueOptions = {"--class", "--program", "--data", "--title",
                                                      "--layouts", "--layout", "--pool", "--client"};
  bool found = false;
  std::vector<std::string> kept;
  kept.reserve(args.size());
  for (std::size_t at = 0; at < args.size(); ++at) {
    if (args[at] == "--json") {
      found = true;
      continue;
    }
    kept.push_back(args[at]);
    if (kValueOptions.count(args[at]) != 0 && at + 1 < args.size()) kept.push_back(args[++at]);
  }
  args = std::move(kept);
  return found;
}

// Exit 0 depends on the run: kDiff and kDryRun give "would_install". Codes with no case of their
// own read as "failed".
std::string_view JsonOutcome(int exit, TransferRun run) {
  switch (exit) {
    case kExitInstalled:
      return run == TransferRun::kInstall ? "installed" : run == TransferRun::kExport ? "written" : "would_install";
    case kExitFailure: return "failed";
    case kExitNothingNeeded: return "nothing_needed";
    case kExitRefused: return "refused";
    case kExitBadPackage: return "bad_package";
    case kExitCannotWrite: return "cannot_write";
    case kExitDeclined: return "not_confirmed";
    case kExitNotAnInstallation: return "not_an_installation";
    case kExitBusy: return "busy";
    case kExitInterrupted: return "interrupted";
    case kExitOutputLost: return "installed_output_lost";
    case kExitUsage: return "usage";
    default: return "failed";
  }
}

JsonCapture::JsonCapture(std::ostream& real_err) : real_err_(real_err) {}

// Given "vantrel-tool presets install: no package\nusage:\n...", the text is cut after the first
// line's '\n', and then trailing line ends are stripped, which leaves only the problem line.
std::string JsonCapture::Message(int exit) const {
  std::string told = told_.str();
  if (exit == kExitUsage) {
    const std::size_t usage = told.find("\nusage:\n");
    // Only the first "\nusage:\n" counts; a problem text without it is kept whole.
    if (usage != std::string::npos) told.resize(usage + 1);
  }
  while (!told.empty() && told.back() == '\n') told.pop_back();
  return told;
}

// These four members are written in this fixed order, straight into the object the caller has
// opened.
void WriteJsonHead(JsonWriter& json, std::string_view command, int exit, TransferRun run, std::string_view message) {
  json.Member("command", command);
  json.Member("outcome", JsonOutcome(exit, run));
  json.Member("exit", exit);
  json.Member("message", message);
}

void WriteJsonTitle(JsonWriter& json, const transfer::PackageTitle& title) {
  json.Member("title", transfer::ShownTitle(title));
}

int TransferUsage(std::string_view group, std::string_view command, std::string_view problem, std::ostream& err) {
  err << "vantrel-tool " << group << ' ' << command << ": " << problem << '\n';
  PrintUsage(err, std::string(group));
  return kExitUsage;
}

// The whole args, including the subcommand, goes to the group's function. Help is recognised only
// when it is the sole word, so "diff --help" goes to diff_or_install instead.
int RunTransferGroup(const TransferCommands& commands, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  if (!args.empty() && args[0] == "diff") return commands.diff_or_install(args, false, out, err);
  if (!args.empty() && args[0] == "install") return commands.diff_or_install(args, true, out, err);
  if (!args.empty() && args[0] == "export") return commands.export_package(args, out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    commands.print_help(out);
    return kExitOk;
  }
  // An empty args, or any other first word, ends here with the group's usage and kExitUsage.
  err << "vantrel-tool " << commands.group << ": expected \"diff\", \"install\" or \"export\"\n";
  PrintUsage(err, std::string(commands.group));
  return kExitUsage;
}

}  // namespace vantrel::tool
