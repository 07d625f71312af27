#pragma once
// The decisions of session plan export and install, without any dialog: the
// GUI asks its questions and hands the answers in here; tests and the tool
// give them as values.
//
// A session plan is a stages file of plain text lines: a client's plan, a
// class's default plan or a pool plan, each where the installation keeps it
// (common/installation.h).
// Strings from packages and client records are host bytes (Windows-1252);
// texts handed to a Reporter are UTF-8.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/installation.h"
#include "transfer/install_transaction.h"
#include "transfer/packages.h"
#include "transfer/reporter.h"

namespace vantrel::transfer {

// The titles of the two actions' message boxes.
inline constexpr std::string_view kExportSessionPlanTitle = "Creating Installable Session Plan";
inline constexpr std::string_view kInstallSessionPlanTitle = "Installing Session Plan";

// The pool plan name for the text of the name prompt (UTF-8), as host bytes
// that stay one file name in the class's folder: every blank, "\", "/", ":",
// every character Windows forbids in file names (* ? " < > |, control
// characters, NUL included) and every character Windows-1252 cannot store
// (or byte that is not UTF-8) becomes "$". Nothing else changes; "" stays "".
std::string _fixup(std::string_view name);

// A stages file that exists but cannot be read. what() is the message for
// the user: the file and the reason.
class StagesFileError : public std::runtime_error {
 public:
  StagesFileError(std::string path, const std::string& reason);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Text (LF line ends) cut into lines, each keeping its LF; a last line
// without one stays without. "" gives no line.
std::vector<std::string> SplitStagesLines(std::string_view text);

// The lines of the stages file at `path` read in the host's text mode, or no
// value when no file is there (the export then ends silently). Throws
// StagesFileError for one that exists and does not read.
std::optional<std::vector<std::string>> ReadStagesFile(std::string_view path);

// ---- Export ----

// Writes `package` to `destination` (a path as the file calls take it, host
// bytes) created or replaced safely, and reports "Success!\n(" + destination
// + ")" with the path as UTF-8, or an error naming the file and the reason.
// Returns whether the package was written.
bool FinishSessionPlanExport(const SessionPlanPackage& package, std::string_view destination, Reporter& reporter);

// ---- Install ----

// The title of a package as the user sees it (UTF-8).
std::string ShownTitle(const PackageTitle& title);

// "This <PCLASS> protocol class contains :<TITLE>\n\nIs this the one you want?"
std::string ConfirmationText(const SessionPlanPackage& package);

// Where a plan goes: the chosen class, the file, and the client (client
// branch) or none (pool branch).
struct PlanDestination {
  std::string pclass;
  std::string path;
  std::optional<std::string> client_id;
  friend bool operator==(const PlanDestination&, const PlanDestination&) = default;
};

// The pool branch: the default plan of the class when `name` is no value
// (the name prompt answered "Default"), else the pool plan named
// _fixup(name) (Installation::PoolPlan).
PlanDestination PoolDestination(const common::Installation& installation, std::string_view pclass,
                                std::string_view code, const std::optional<std::string>& name);
// The client branch: the client's plan for the class of the chosen line.
PlanDestination ClientDestination(const common::Installation& installation, std::string_view client_id,
                                  std::string_view pclass, std::string_view code);

// "Success (<PCLASS> layout <LAYOUT> <recipient>)", the recipient " for " +
// client id in the client branch and empty in the pool branch.
std::string InstallSuccessText(const SessionPlanPackage& package, const PlanDestination& destination);

enum class PlanInstallOutcome {
  kNotSupported,       // no preset file for the layout in the chosen class
  kIncompatible,       // the package's class may not go into the chosen one
  kWriteFailed,        // the destination could not be written; nothing changed; the report names it
  kInstalled,          // written and reported
  kBackupFailed,       // the file to replace could not be kept; nothing written
  kUnreadableResult,   // the host would read the written plan differently (a byte 0x1A); nothing written
  kNotAnInstallation,  // the program folder holds no installation; nothing written
  kBusy,               // another install held the installation; nothing written
  kInterrupted,        // an interrupted install was found and put back (or left to the user)
  kOutside,            // the destination leads outside the installation; nothing written
};

// The outcome that a transaction's error stands for.
PlanInstallOutcome PlanOutcomeOf(InstallErrorKind kind);

// What the write did, and where it kept the file it replaced.
struct PlanInstallResult {
  PlanInstallOutcome outcome = PlanInstallOutcome::kInstalled;
  std::optional<std::string> backup;  // the backup archive's path, when one was written
};

// The install's checks after every question, in this order: the preset
// file of the layout must exist in the chosen class ("Not supported in this
// configuration of Arvel"); the classes must be compatible
// (ClassesCompatible, "Improper format for session plan"). A refusal is
// reported (titled "Installing Session Plan") and answered; no value when
// the install may go on. Nothing is written.
std::optional<PlanInstallOutcome> CheckSessionPlanInstall(const common::Installation& installation,
                                                          const SessionPlanPackage& package,
                                                          const PlanDestination& destination, Reporter& reporter);

// The text the install writes: the STAGE lines one after another (LF line
// ends; the file gets the host's CR LF).
std::string StagesText(const SessionPlanPackage& package);

// Why the plan file, stored in the host's text mode and read back as the
// host reads it, would not give back the package's lines (a byte 0x1A ends
// the file there), naming the first line at fault; no value when it would.
std::optional<std::string> StagesReadBackFault(const SessionPlanPackage& package);

// Writes StagesText over the destination in `transaction` (opened on the
// installation before CheckSessionPlanInstall) and reports the success, or
// the failure, titled "Installing Session Plan". The file is kept first in
// a backup archive (transfer/backups.h; kind "plan", the destination's
// class, the package's title; listed as new when it did not exist), which
// the success text names in a paragraph of its own after
// InstallSuccessText. A plan the host would read differently is refused
// first (kUnreadableResult); a failure of the transaction is reported with
// its text and answered as PlanOutcomeOf its kind; nothing is changed then.
PlanInstallResult WriteSessionPlanInstall(InstallTransaction& transaction, const SessionPlanPackage& package,
                                          const PlanDestination& destination, Reporter& reporter);

// The install after every question, as one transaction: opens the
// installation (its check, its lock, an interrupted install put back), then
// CheckSessionPlanInstall and WriteSessionPlanInstall under the lock. A
// transaction that cannot open is reported and answered as PlanOutcomeOf
// its error.
PlanInstallOutcome FinishSessionPlanInstall(const common::Installation& installation,
                                            const SessionPlanPackage& package, const PlanDestination& destination,
                                            Reporter& reporter);

// ---- Preview ----

// One line of a line diff between two stages files: kept in both, only in
// the old file (removed), or only in the new one (added).
enum class LineChange { kKept, kRemoved, kAdded };
struct StagesDiffLine {
  LineChange change;
  std::string line;  // as in the file, with its LF but maybe the last
  friend bool operator==(const StagesDiffLine&, const StagesDiffLine&) = default;
};

// The lines that turn `before` into `after`: equal leading and trailing
// lines are kept, and the rest is matched by a longest common subsequence.
// That matching needs a table of one cell per pair of differing lines, so
// when the differing parts hold more than kStagesDiffCellLimit pairs, they
// are shown as all removed then all added instead: memory stays bounded and
// the diff stays true, only less tight.
inline constexpr std::size_t kStagesDiffCellLimit = std::size_t{1} << 22;
std::vector<StagesDiffLine> DiffStages(const std::vector<std::string>& before, const std::vector<std::string>& after);

}  // namespace vantrel::transfer
