#pragma once
// What the scripted transfers (the presets and plan groups) share: their
// exit codes, their options, the installation named on the command line, the
// reports of the actions' core as printed lines, and the confirmation.

#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "common/installation.h"
#include "json_output.h"
#include "transfer/install_transaction.h"
#include "transfer/packages.h"
#include "transfer/reporter.h"

namespace vantrel::tool {

// One code per outcome of an export, a diff or an install; 1 (kExitFailure)
// is a host file that does not read, 64 (kExitUsage) a wrong command line.
// A diff or a dry run answers the code the install would give.
enum TransferExit : int {
  kExitInstalled = 0,      // installed, or written (export); a diff: the install would write
  kExitNothingNeeded = 2,  // every value or line is already there: nothing written
  kExitRefused = 3,        // incompatible classes, or a layout the class cannot take
  kExitBadPackage = 4,     // not a package of the kind, or one that cannot be installed
  kExitCannotWrite = 5,    // a file could not be written (the message names it)
  kExitDeclined = 6,       // the confirmation was not answered "y"
  kExitNotAnInstallation = 7,  // the program folder (or --data) holds no installation
  kExitBusy = 8,               // another install held the installation for the whole wait
  kExitInterrupted = 9,        // an interrupted install was found and put back (or left): nothing else done
  kExitOutputLost = 10,        // installed, but standard output could not be written
};

// The exit code of a transaction's error.
int InstallErrorExit(transfer::InstallErrorKind kind);

// Says `error` on `err` ("vantrel-tool: " and its text) and answers its exit
// code.
int ReportInstallError(const transfer::InstallError& error, std::ostream& err);

// For main's last check: a command that changed an installation says so,
// and output lost after that ends with kExitOutputLost, not as a failure
// to read.
void NoteInstallationChanged();
bool InstallationChanged();

// The lines that --help lists for the codes above, each indented.
std::string TransferExitHelp();

// A wrong command line of "vantrel-tool GROUP COMMAND": the problem, then
// the group's usage, on `err`; answers kExitUsage.
int TransferUsage(std::string_view group, std::string_view command, std::string_view problem, std::ostream& err);

// The subcommands of a transfer group (presets, plan): diff and install
// share one function, `install` telling them apart.
struct TransferCommands {
  std::string_view group;
  int (*diff_or_install)(const std::vector<std::string>& args, bool install, std::ostream& out, std::ostream& err);
  int (*export_package)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
  void (*print_help)(std::ostream& out);
};

// Runs the subcommand args[0] of the group, its --help, or says what the
// group expects (kExitUsage).
int RunTransferGroup(const TransferCommands& commands, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

// The words of a command after its subcommand: `--name VALUE` options,
// `--flag` switches and plain words, in any order. No option may be given
// twice.
struct TransferArgs {
  std::vector<std::string> words;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  std::optional<std::string> Value(const std::string& name) const;
  bool Flag(const std::string& name) const { return flags.count(name) != 0; }
};

// Parses args[first...]; `value_options` take the word after them. An
// unknown option, a missing value or a repeated option is an error
// (`error` says which) and answers no value.
std::optional<TransferArgs> ParseTransferArgs(const std::vector<std::string>& args, std::size_t first,
                                              const std::set<std::string>& value_options,
                                              const std::set<std::string>& flag_options, std::string& error);

// The installation of --program FOLDER (a Windows or host path, read as
// PathArgument reads it, as is --data): the client data folder is
// <program>\Clients unless --data names another. It must be an
// installation (transfer::CheckInstallation), and an interrupted install
// found in it is put back first (transfer::RecoverInterruptedInstall);
// both throw transfer::InstallError (kNotAnInstallation; kInterrupted, also
// after a recovery, whose text it then gives, so that the command does
// nothing else). The layout catalogue is loaded from its sequence database,
// as a start does; when that does not read, a warning goes to `err` and the
// built-in catalogue stays.
common::Installation OpenInstallation(const TransferArgs& args, std::ostream& err);

// Whether `pclass` is one of the host's protocol classes.
bool IsProtocolClass(std::string_view pclass);

// Prints the core's reports: errors as "title: text" on `err`, successes on
// `out`.
class StreamReporter : public transfer::Reporter {
 public:
  StreamReporter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  void Error(std::string_view title, std::string_view text) override;
  void Info(std::string_view title, std::string_view text) override;

 private:
  std::ostream& out_;
  std::ostream& err_;
};

// The archive an install kept the replaced files in, as an absolute host
// path a script can use, in UTF-8 text (as the terminal and JSON take it).
std::optional<std::string> BackupHostPath(const std::optional<std::string>& backup);

// "backup: <path>" on `out`, the archive an install kept the replaced files
// in, as a host path a script can use; nothing without one.
void PrintBackupLine(const std::optional<std::string>& backup, std::ostream& out);

// Host bytes (a package value, a stages line) as one line of terminal text.
std::string Shown(std::string_view host_bytes);

enum class Confirmation { kGoOn, kDeclined, kNoTerminal };

// The question before an install: kGoOn at once with --yes; otherwise the
// question "<question> [y/N] " on `err` and one line read from standard
// input, "y" or "yes" (any case) going on. Without a terminal on standard
// input nothing is read: kNoTerminal, so that a script without --yes is
// refused instead of left waiting.
Confirmation Confirm(const TransferArgs& args, std::string_view question, std::ostream& err);

// The text told for kNoTerminal, after the command's name.
inline constexpr std::string_view kNoTerminalText =
    "standard input is not a terminal, so the install cannot be confirmed; give --yes to install without asking, "
    "or --dry-run to see what it would do";

// ---- --json ----

// Removes every "--json" word from args (the subcommand's options) and
// answers whether there was one.
bool TakeJsonFlag(std::vector<std::string>& args);

// Where a transfer command's words go. Plainly: the diff on `out`,
// successes on `info` (the same stream), refusals and failures on `err`,
// the question on `prompt` (standard error). Under --json the plain text is
// dropped, the reports and refusals are kept for the document's message,
// and the question still goes to standard error, outside the document.
struct TransferStreams {
  std::ostream& out;
  std::ostream& err;
  std::ostream& info;
  std::ostream& prompt;
};

// Which kind of run a document reports: a diff, an install (maybe a dry
// run) or an export; with the exit code it gives the outcome's name.
enum class TransferRun { kDiff, kDryRun, kInstall, kExport };

// The outcome's name for exit code `exit`: "installed" (0, an install),
// "would_install" (0, a diff or a dry run), "written" (0, an export),
// "failed" (1), "nothing_needed" (2), "refused" (3), "bad_package" (4),
// "cannot_write" (5), "not_confirmed" (6), "usage" (64).
std::string_view JsonOutcome(int exit, TransferRun run);

// A command run under --json: the plain text goes nowhere and what it
// would have told on standard error (and its success reports) is kept as
// the message. The streams to hand the command are streams().
class JsonCapture {
 public:
  explicit JsonCapture(std::ostream& real_err);
  TransferStreams streams() { return {discard_, told_, told_, real_err_}; }
  // What was told, without its last line end; for a wrong command line
  // (64) only the problem, not the usage list that follows it.
  std::string Message(int exit) const;

 private:
  class NullBuffer : public std::streambuf {
   protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  };
  NullBuffer null_;
  std::ostream discard_{&null_};
  std::ostringstream told_;
  std::ostream& real_err_;
};

// The members every transfer document starts with: "command", "outcome",
// "exit", "message". The caller has opened the document's object.
void WriteJsonHead(JsonWriter& json, std::string_view command, int exit, TransferRun run, std::string_view message);

// A package title as the document gives it (UTF-8, whichever kind of
// string the package holds).
void WriteJsonTitle(JsonWriter& json, const transfer::PackageTitle& title);

}  // namespace vantrel::tool
