/*
 * Carries out session plan export and install for callers that have already asked their questions,
 * telling every refusal, failure and success to a Reporter. An install runs in a fixed order:
 * FinishSessionPlanInstall checks the installation, then the preset file and class compatibility,
 * and only then opens an InstallTransaction. Inside it, WriteSessionPlanInstall refuses a plan the
 * host would read back differently, then writes the bytes and commits with a backup. PlanOutcomeOf
 * maps each transaction error to a plan outcome. Stages files become LF-kept lines through
 * SplitStagesLines, and DiffStages compares two such line lists for a preview.
 */
#include "transfer/session_plans.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/utf8.h"
#include "transfer/backups.h"
#include "transfer/presets.h"

namespace vantrel::transfer {

namespace {

// Characters that would let a pool name leave the class's folder or that
// Windows refuses in a file name.
bool ForbiddenInName(char32_t code) {
  // Control characters below 0x20, NUL included, and DEL are refused whatever else they are.
  if (code < 0x20 || code == 0x7F) return true;
  // Only ASCII code points are looked up in the list; the code < 0x80 test is what makes the cast
  // to char lossless.
  return code < 0x80 && std::string_view(" \\/:*?\"<>|").find(static_cast<char>(code)) != std::string_view::npos;
}

}  // namespace

// Each decoded character or stray byte adds exactly one byte, so the result is never longer than
// the input and the reserve covers it.
std::string _fixup(std::string_view name) {
  std::string fixed;
  fixed.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    char32_t code = 0;
    // The returned length is 0 for a byte that starts no valid UTF-8 character; otherwise `code`
    // holds the decoded code point.
    const std::size_t length = platform::DecodeUtf8(name, at, code);
    if (length == 0) {
      // One "$" per stray byte, so that no byte can start a character of
      // its own in the name.
      fixed.push_back('$');
      ++at;
      continue;
    }
    at += length;
    // A code point the host code page cannot store gives no byte and becomes "$", as does any
    // forbidden one.
    const std::optional<unsigned char> byte = platform::CodePointToHostByte(code);
    fixed.push_back(!byte || ForbiddenInName(code) ? '$' : static_cast<char>(*byte));
  }
  return fixed;
}

// The base is initialised before path_, so the path is used in the message before it is moved into
// the member.
StagesFileError::StagesFileError(std::string path, const std::string& reason)
    : std::runtime_error("Cannot read the stages file " + path + ":\n" + reason), path_(std::move(path)) {}

// Each line runs up to and including its LF: "a\nb" gives "a\n" and "b", while "a\n" gives only
// "a\n" because the loop ends once `at` reaches the end.
std::vector<std::string> SplitStagesLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadStagesFile(std::string_view path) {
  // The existence test comes first so that an absent file gives no value instead of a FileError.
  if (!platform::Exists(path)) return std::nullopt;
  try {
    return SplitStagesLines(platform::ReadTextCapped(path));
  } catch (const platform::FileError& error) {
    throw StagesFileError(std::string(path), error.what());
  }
}

bool FinishSessionPlanExport(const SessionPlanPackage& package, std::string_view destination, Reporter& reporter) {
  try {
    WriteSessionPlanPackage(destination, package);
  } catch (const std::exception& error) {
    reporter.Error(kExportSessionPlanTitle, "Could not write the package " + platform::HostToUtf8(destination) + ":\n" +
                                                platform::HostToUtf8(error.what()));
    return false;
  }
  reporter.Info(kExportSessionPlanTitle, "Success!\n(" + platform::HostToUtf8(destination) + ")");
  return true;
}

// A title flagged unicode is already UTF-8 and is shown as it is; any other title is converted
// from host bytes.
std::string ShownTitle(const PackageTitle& title) { return title.unicode ? title.data : platform::HostToUtf8(title.data); }

std::string ConfirmationText(const SessionPlanPackage& package) {
  return "This " + platform::HostToUtf8(package.pclass) + " protocol class contains :" + ShownTitle(package.title) +
         "\n\nIs this the one you want?";
}

PlanDestination PoolDestination(const common::Installation& installation, std::string_view pclass,
                                std::string_view code, const std::optional<std::string>& name) {
  // Only the pool name goes through _fixup; the class and code reach the installation unchanged,
  // and the pool branch carries no client id.
  const common::Installation::Path path =
      name ? installation.PoolPlan(pclass, code, _fixup(*name)) : installation.DefaultPlan(pclass, code);
  return {std::string(pclass), path.str(), std::nullopt};
}

PlanDestination ClientDestination(const common::Installation& installation, std::string_view client_id,
                                  std::string_view pclass, std::string_view code) {
  return {std::string(pclass), installation.ClientPlan(client_id, pclass, code).str(), std::string(client_id)};
}

std::string InstallSuccessText(const SessionPlanPackage& package, const PlanDestination& destination) {
  // In the pool branch the recipient is empty, so class X and layout L give "Success (X layout L
  // )" with a blank before the parenthesis.
  const std::string recipient = destination.client_id ? " for " + platform::HostToUtf8(*destination.client_id) : "";
  return "Success (" + platform::HostToUtf8(package.pclass) + " layout " + platform::HostToUtf8(package.layout) + " " +
         recipient + ")";
}

std::optional<PlanInstallOutcome> CheckSessionPlanInstall(const common::Installation& installation,
                                                          const SessionPlanPackage& package,
                                                          const PlanDestination& destination, Reporter& reporter) {
  // Only the preset file's presence is tested, not its content; it decides whether the class
  // supports the package's layout.
  if (!platform::Exists(installation.PresetFile(destination.pclass, package.layout).str())) {
    reporter.Error(kInstallSessionPlanTitle, "Not supported in this configuration of Arvel");
    return PlanInstallOutcome::kNotSupported;
  }
  // Presence is checked first, so a package that fails both checks is reported as not supported.
  if (!ClassesCompatible(package.pclass, destination.pclass)) {
    reporter.Error(kInstallSessionPlanTitle, "Improper format for session plan");
    return PlanInstallOutcome::kIncompatible;
  }
  return std::nullopt;
}

std::string StagesText(const SessionPlanPackage& package) {
  std::string text;
  // Lines are joined as stored: each keeps its own LF and no separator is added.
  for (const std::string& line : package.stage) text += line;
  return text;
}

PlanInstallOutcome PlanOutcomeOf(InstallErrorKind kind) {
  switch (kind) {
    case InstallErrorKind::kNotAnInstallation: return PlanInstallOutcome::kNotAnInstallation;
    case InstallErrorKind::kBusy: return PlanInstallOutcome::kBusy;
    case InstallErrorKind::kInterrupted: return PlanInstallOutcome::kInterrupted;
    case InstallErrorKind::kOutside: return PlanInstallOutcome::kOutside;
    case InstallErrorKind::kBackupFailed: return PlanInstallOutcome::kBackupFailed;
    // kCannotWrite breaks out of the switch, and so does any value not listed, so both fall
    // through to kWriteFailed.
    case InstallErrorKind::kCannotWrite: break;
  }
  return PlanInstallOutcome::kWriteFailed;
}

std::optional<std::string> StagesReadBackFault(const SessionPlanPackage& package) {
  const std::string text = StagesText(package);
  // The whole text is round-tripped first, so the line-by-line search below runs only when
  // something would be lost.
  if (platform::FromHostText(platform::ToHostText(text)) == text) return std::nullopt;
  std::size_t number = 1;
  for (const std::string& line : package.stage) {
    // Lines are counted from 1; when no line fails on its own, the number given is one past the
    // last line.
    if (platform::FromHostText(platform::ToHostText(line)) != line) break;
    ++number;
  }
  return "line " + std::to_string(number) +
         " would not read back as it is: Arvel reads a byte 0x1A in a plan as the end of the file";
}

PlanInstallResult WriteSessionPlanInstall(InstallTransaction& transaction, const SessionPlanPackage& package,
                                          const PlanDestination& destination, Reporter& reporter) {
  PlanInstallResult written;
  // The read-back check runs before anything is handed to the transaction, so a refused plan
  // leaves nothing to commit.
  if (const std::optional<std::string> fault = StagesReadBackFault(package)) {
    reporter.Error(kInstallSessionPlanTitle, "The session plan cannot be installed into " +
                                                 platform::HostToUtf8(destination.path) + ": " + *fault +
                                                 ".\n\nNothing was installed.");
    written.outcome = PlanInstallOutcome::kUnreadableResult;
    return written;
  }
  transaction.Write(destination.path, platform::ToHostText(StagesText(package)));
  try {
    // Commit keeps the replaced file in a plan backup under the destination's class and the shown
    // title; an InstallError it throws is reported and mapped by PlanOutcomeOf.
    const Committed committed =
        transaction.Commit(BackupKind::kPlan, destination.pclass, ShownTitle(package.title));
    written.backup = committed.backup.path;
    reporter.Info(kInstallSessionPlanTitle, InstallSuccessText(package, destination) +
                                                BackupSuccessNote(committed.backup));
    written.outcome = PlanInstallOutcome::kInstalled;
  } catch (const InstallError& error) {
    reporter.Error(kInstallSessionPlanTitle, error.what());
    written.outcome = PlanOutcomeOf(error.kind());
  }
  return written;
}

PlanInstallOutcome FinishSessionPlanInstall(const common::Installation& installation,
                                            const SessionPlanPackage& package, const PlanDestination& destination,
                                            Reporter& reporter) {
  // The refusals are told before the installation is locked: they need no
  // file of it but the preset file's presence. A folder that is no
  // installation at all is told as such, never as a class that lacks a layout.
  try {
    CheckInstallation(installation);
  } catch (const InstallError& error) {
    reporter.Error(kInstallSessionPlanTitle, error.what());
    return PlanOutcomeOf(error.kind());
  }
  if (const std::optional<PlanInstallOutcome> refused =
          CheckSessionPlanInstall(installation, package, destination, reporter)) {
    return *refused;
  }
  try {
    // Opening the transaction takes the installation's lock and can itself throw InstallError; the
    // write and commit happen while it is alive.
    InstallTransaction transaction(installation);
    return WriteSessionPlanInstall(transaction, package, destination, reporter).outcome;
  } catch (const InstallError& error) {
    reporter.Error(kInstallSessionPlanTitle, error.what());
    return PlanOutcomeOf(error.kind());
  }
}

std::vector<StagesDiffLine> DiffStages(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  // Both bounds subtract head, so head and tail never overlap: before A A and after A give head 1
  // and tail 0.
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t old_count = before.size() - head - tail;
  const std::size_t new_count = after.size() - head - tail;

  std::vector<StagesDiffLine> diff;
  diff.reserve(head + tail + old_count + new_count);
  for (std::size_t i = 0; i < head; ++i) diff.push_back({LineChange::kKept, before[i]});
  const auto old_line = [&](std::size_t i) -> const std::string& { return before[head + i]; };
  const auto new_line = [&](std::size_t j) -> const std::string& { return after[head + j]; };
  // Writing the test as a division means the product is never computed, so it cannot overflow;
  // both counts being nonzero keeps the division valid.
  if (old_count != 0 && new_count != 0 && old_count <= kStagesDiffCellLimit / new_count) {
    // lengths[i][j]: the longest common subsequence of the old lines from i
    // and the new lines from j.
    const std::size_t width = new_count + 1;
    std::vector<unsigned> lengths((old_count + 1) * width, 0);
    // The table is filled from the bottom right, so each cell's lower and right neighbours are
    // ready; the extra zero row and column stand for empty suffixes.
    for (std::size_t i = old_count; i-- > 0;) {
      for (std::size_t j = new_count; j-- > 0;) {
        lengths[i * width + j] = old_line(i) == new_line(j)
                                     ? lengths[(i + 1) * width + j + 1] + 1
                                     : std::max(lengths[(i + 1) * width + j], lengths[i * width + j + 1]);
      }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < old_count && j < new_count) {
      if (old_line(i) == new_line(j)) {
        diff.push_back({LineChange::kKept, old_line(i)});
        ++i;
        ++j;
      } else if (lengths[(i + 1) * width + j] >= lengths[i * width + j + 1]) {
        diff.push_back({LineChange::kRemoved, old_line(i++)});
      } else {
        diff.push_back({LineChange::kAdded, new_line(j++)});
      }
    }
    for (; i < old_count; ++i) diff.push_back({LineChange::kRemoved, old_line(i)});
    for (; j < new_count; ++j) diff.push_back({LineChange::kAdded, new_line(j)});
  } else {
    // This branch is reached when one side is empty or the table would pass the limit; either way
    // all old lines are listed as removed, then all new ones as added.
    for (std::size_t i = 0; i < old_count; ++i) diff.push_back({LineChange::kRemoved, old_line(i)});
    for (std::size_t j = 0; j < new_count; ++j) diff.push_back({LineChange::kAdded, new_line(j)});
  }
  // The trailing kept lines are taken from `before`; they are equal to the last lines of `after`.
  for (std::size_t i = before.size() - tail; i < before.size(); ++i) diff.push_back({LineChange::kKept, before[i]});
  return diff;
}

}  // namespace vantrel::transfer
