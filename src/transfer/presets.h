#pragma once
// The decisions of preset export and preset install, without any dialog: the
// GUI asks its questions and hands the answers in here; the benchmark and
// the tool give them as values.
//
// Preset files are sectioned settings files (formats/settings_file.h), one
// per class and layout where the installation keeps them
// (common::Installation::PresetFile).

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/installation.h"
#include "common/progress.h"
#include "formats/settings_dict.h"
#include "transfer/install_transaction.h"
#include "transfer/packages.h"
#include "transfer/reporter.h"

namespace vantrel::transfer {

// The titles of the two actions' message boxes.
inline constexpr std::string_view kExportPresetsTitle = "Creating Installable Presets";
inline constexpr std::string_view kInstallPresetsTitle = "Installing Presets";

// Views of the layout catalogue, one element per entry, in catalogue order:
// the codes, the first word of each title, or the entries themselves.
enum class LayoutListMode { kCode, kName, kFull };
std::vector<std::string> GetListOfLayouts(LayoutListMode mode);

// A preset file that exists but cannot be read or parsed. what() is the
// message for the user: the file and the reason.
class PresetFileError : public std::runtime_error {
 public:
  PresetFileError(std::string path, const std::string& reason);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// ---- Export ----

// The presets of class `pclass` for `codes`, in the given order: a layout
// whose preset file does not exist, or holds no option, is left out; each
// ConfigDict is without "__filename". Throws PresetFileError for a file that
// exists and does not read: a package without it would be incomplete.
std::vector<std::pair<std::string, formats::ConfigDict>> CollectPresets(const common::Installation& installation,
                                                                        std::string_view pclass,
                                                                        const std::vector<std::string>& codes);

// The typed purpose without surrounding white space; no value when nothing
// is left (the export then ends).
std::optional<std::string> TrimmedTitle(std::string_view typed);

// Writes `package` to `destination` (a path as the file calls take it, host
// bytes) created or replaced safely, and reports "Success! \n(" +
// destination + ")" with the path as UTF-8, or an error naming the file.
// Returns whether the package was written.
bool FinishPresetExport(const PresetPackage& package, std::string_view destination, Reporter& reporter);

// ---- Install ----

// Whether a package of class `package_class` may go into class `chosen`:
// refused when exactly one of them is "AT" (compared exactly).
bool ClassesCompatible(std::string_view package_class, std::string_view chosen);

// One value the package brings that is new or different: `from` is the
// local value it replaces, or no value when the key is added.
struct PresetChange {
  std::string key;
  std::optional<std::string> from;
  std::string to;
  friend bool operator==(const PresetChange&, const PresetChange&) = default;
};

// A package key as the preset file holds it once written and read again:
// the section and option lower-cased, blanks after the option dropped
// ("BASELINE.Duration " is "baseline.duration"). A key the file cannot hold
// at all (a blank before the option, a "]" in the section) is not changed
// here: the read-back check refuses it.
std::string StoredPresetKey(std::string_view key);
// Whether `key` is already as StoredPresetKey makes it.
bool IsStoredPresetKey(std::string_view key);
// A package value as the preset file gives it back: without surrounding
// white space.
std::string StoredPresetValue(std::string_view value);

// One preset file to rewrite: its path and its whole new content.
struct PresetMerge {
  std::string path;
  formats::ConfigDict merged;  // the local file's entries with the package's new values
  std::size_t changed = 0;     // values the package brought that were new or different
  std::string code = {};                  // the layout
  std::vector<PresetChange> changes = {};  // those values, in the package's order
  std::size_t kept = 0;                   // package values equal to the local ones
  std::string bytes = {};                 // the file as it will be stored (host text mode)
};

// A merge whose file would not read back as planned: the preset file of
// layout `code` at `path`, with the package's values merged in, would fail
// the settings reader (a value holding "%(nosuch)s", say), or the host would
// read another value than planned (a byte 0x1A ends the file in the host's
// text mode; a value ending in " ;x" loses its comment), or the package gives
// one key twice, in two spellings, with different values. what() is the
// message for the user, naming the layout, the file and the key or line at
// fault.
class PresetMergeError : public std::runtime_error {
 public:
  PresetMergeError(std::string code, std::string path, const std::string& reason);
  const std::string& code() const { return code_; }
  const std::string& path() const { return path_; }

 private:
  std::string code_;
  std::string path_;
};

// What the install does with one layout entry of the package.
enum class LayoutFate {
  kRewritten,       // the file gets new or different values (a PresetMerge)
  kUnchanged,       // every value equals the local one: the file is left untouched
  kNoPresetFile,    // the chosen class has no preset file for it: ignored, nothing created
  kNotInCatalogue,  // not a layout of this installation: ignored
};

struct PresetLayoutPlan {
  std::string code;
  LayoutFate fate = LayoutFate::kNotInCatalogue;
  std::string path;      // the preset file in the chosen class; "" for kNotInCatalogue
  std::size_t kept = 0;  // for kUnchanged: the values found equal
};

// The whole install, decided and not yet written: the files to rewrite, and
// the fate of every layout entry of the package (catalogue layouts in
// catalogue order, then the others in package order).
struct PresetInstallPlan {
  std::vector<PresetMerge> merges;
  std::vector<PresetLayoutPlan> layouts;
};

// For every layout of the catalogue, in catalogue order, whose preset file
// exists in class `chosen` and for which the package has presets: reads the
// local file, takes each package entry as the file will hold it
// (StoredPresetKey, StoredPresetValue), drops those equal to the local ones
// (byte for byte), and merges the rest in. Each merged result is then
// rendered as it will be stored and read back in memory as the host reads
// it (text mode, then the settings reader), and must give back exactly the
// merged values. Layouts left with nothing to change are not merges.
// Nothing is written. Time is linear in the package's layouts plus the
// catalogue. Throws PresetFileError for a local
// file that does not read, PresetMergeError for a merge that would not read
// back. This one plan is what a preview shows and what the install writes.
// `progress` (may be null) is told how many catalogue layouts are done.
PresetInstallPlan PlanPresetInstallInDetail(const common::Installation& installation, std::string_view chosen,
                                            const PresetPackage& package, common::ProgressSink* progress = nullptr);

// What the plan's progress is called.
inline constexpr std::string_view kPlanProgressText = "Comparing presets";
// The merges of PlanPresetInstallInDetail alone.
std::vector<PresetMerge> PlanPresetInstall(const common::Installation& installation, std::string_view chosen,
                                           const PresetPackage& package);

enum class InstallOutcome {
  kIncompatible,       // "Improper format for presets"
  kUnreadableFile,     // a local preset file did not read; nothing written
  kUnreadableResult,   // a merged preset file would not read back as planned; nothing written
  kNothingNeeded,      // "No presets needed installation!"
  kUpdated,            // "Success updating presets"
  kWriteFailed,        // a file could not be written; the installation was put back
  kBackupFailed,       // the files to replace could not be kept; nothing written
  kNotAnInstallation,  // the program folder holds no installation; nothing written
  kBusy,               // another install held the installation; nothing written
  kInterrupted,        // an interrupted install was found and put back (or left to the user)
  kOutside,            // a file to write leads outside the installation; nothing written
};

// The outcome that a transaction's error stands for.
InstallOutcome OutcomeOf(InstallErrorKind kind);

// The install's first half after its questions: the compatibility rule and
// the plan (PlanPresetInstallInDetail). A refusal is reported (titled
// "Installing Presets", nothing written) and answered as its outcome
// (kIncompatible, kUnreadableFile, kUnreadableResult).
using PreparedPresetInstall = std::variant<PresetInstallPlan, InstallOutcome>;
PreparedPresetInstall PreparePresetInstall(const common::Installation& installation, const PresetPackage& package,
                                           std::string_view chosen, Reporter& reporter,
                                           common::ProgressSink* progress = nullptr);

// What the second half did, and where it kept the files it replaced.
struct PresetInstallResult {
  InstallOutcome outcome = InstallOutcome::kNothingNeeded;
  std::optional<std::string> backup;  // the backup archive's path, when one was written
};

// The second half, in `transaction` (whose lock the plan was made under):
// every merge's bytes written as one change, kept first in one backup
// archive (kind "presets", class `chosen`, the package's title), and the
// closing report: kNothingNeeded (nothing to write), kUpdated, or the
// outcome of the transaction's error (OutcomeOf), reported with its text
// under "Installing Presets". The success text names the backup in a
// paragraph of its own after "Success updating presets".
PresetInstallResult WritePresetInstall(InstallTransaction& transaction, const PresetPackage& package,
                                       std::string_view chosen, const std::vector<PresetMerge>& merges,
                                       Reporter& reporter);

// The install after its questions, as one transaction: opens the
// installation (its check, its lock, an interrupted install put back), plans
// under the lock and writes. Every local file is read, merged and its result
// read back before the first is written, so a file that does not read, or a
// merge that would not read back, leaves every file as it was; so does
// every failure after that. A transaction that cannot open is reported
// under "Installing Presets" and answered as OutcomeOf its error.
InstallOutcome InstallPresetPackage(const common::Installation& installation, const PresetPackage& package,
                                    std::string_view chosen, Reporter& reporter);

}  // namespace vantrel::transfer
