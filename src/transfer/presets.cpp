#include "transfer/presets.h"

#include <algorithm>
#include <unordered_map>

#include "clients/layouts.h"
#include "formats/settings_file.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "transfer/backups.h"
#include "transfer/session_plans.h"

namespace vantrel::transfer {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The fields of a catalogue entry split at runs of white space.
std::vector<std::string_view> Fields(std::string_view entry) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < entry.size()) {
    while (at < entry.size() && IsWhiteSpace(entry[at])) ++at;
    const std::size_t start = at;
    while (at < entry.size() && !IsWhiteSpace(entry[at])) ++at;
    if (at > start) fields.push_back(entry.substr(start, at - start));
  }
  return fields;
}

// The reason of a settings error without the file it names at its start:
// the callers name the file once themselves.
std::string ReasonWithoutFile(const formats::SettingsError& error) {
  if (error.kind() == formats::SettingsErrorKind::kNoConfigFile) {
    return std::string(formats::SettingsErrorText(error.kind()));
  }
  const std::string_view text = error.what();
  const std::string prefix = (error.file().empty() ? std::string("settings text") : error.file()) + ": ";
  return std::string(text.starts_with(prefix) ? text.substr(prefix.size()) : text);
}

// The local preset file as a ConfigDict with "__filename"; PresetFileError
// when it does not read.
formats::ConfigDict LoadPresetFile(const std::string& path) {
  try {
    return formats::LoadConfig(path);
  } catch (const formats::SettingsError& error) {
    throw PresetFileError(path, ReasonWithoutFile(error));
  }
}

// The preset file that WriteConfig would make of `merged` (with the file as
// its target): the bytes it stores, in the host's text mode.
std::string StoredBytes(const formats::ConfigDict& merged) {
  std::string text;
  formats::detail::WriteSettingsText(text, merged, {}, {});
  return platform::ToHostText(text);
}

// What the host's reading makes of `bytes`: the settings reader's values,
// or no value when it fails (`reason` then says why).
std::optional<formats::ConfigDict> HostReading(std::string_view bytes, std::string* reason) {
  try {
    return formats::LoadConfigString(platform::FromHostText(bytes));
  } catch (const formats::SettingsError& error) {
    if (reason != nullptr) *reason = ReasonWithoutFile(error);
    return std::nullopt;
  }
}

// Whether `read` holds `key` with exactly `value`. A value holding "%(" is
// read expanded, as the host reads it: that it reads at all is what counts.
bool Holds(const std::optional<formats::ConfigDict>& read, std::string_view key, const std::string& value) {
  if (!read) return false;
  const std::string* back = read->Find(key);
  return back != nullptr && (*back == value || value.find("%(") != std::string::npos);
}

// Why the value `change.to` of `change.key`, written alone, would not come
// back: names the key and, where it can, the byte at fault.
std::optional<std::string> ValueFault(const PresetChange& change) {
  formats::ConfigDict alone;
  alone.Set(change.key, change.to);
  std::string text;
  formats::detail::WriteSettingsText(text, alone, {}, {});
  if (Holds(HostReading(platform::ToHostText(text), nullptr), change.key, change.to)) return std::nullopt;
  const std::string key = platform::HostToUtf8(change.key);
  if (change.to.find('\x1A') != std::string::npos) {
    return "the value of " + key + " holds a byte 0x1A, which ends the file as Arvel reads it";
  }
  return "the value of " + key + " would not read back as it is";
}

// Why `bytes`, read back as the host reads them (text mode, then the settings
// reader that every later install and the host use), would not give back
// exactly the values of `merged`, or no value when they do. When one of the
// package's values (`changes`) is at fault, it is named.
std::optional<std::string> ReadBackFault(const formats::ConfigDict& merged, std::string_view bytes,
                                         const std::vector<PresetChange>& changes) {
  std::string reason;
  const std::optional<formats::ConfigDict> read = HostReading(bytes, &reason);
  std::size_t count = 0;
  std::optional<std::string> lost;  // the first key that does not come back
  for (const auto& [key, value] : merged) {
    if (key == "__filename") continue;
    ++count;
    if (!lost && !Holds(read, key, value)) lost = std::string(key);
  }
  if (read && !lost && read->size() == count) return std::nullopt;
  // The package's own values first: theirs is the fault a user can act on.
  for (const PresetChange& change : changes) {
    if (std::optional<std::string> fault = ValueFault(change)) return fault;
  }
  if (!read) return reason;
  if (lost) return "the value of " + platform::HostToUtf8(*lost) + " would not read back as it is";
  return "the file would read back with other keys than it is written with";
}

}  // namespace

std::vector<std::string> GetListOfLayouts(LayoutListMode mode) {
  const std::vector<std::string>& catalogue = clients::layout_list();
  if (mode == LayoutListMode::kFull) return catalogue;
  const std::size_t field = mode == LayoutListMode::kCode ? 0 : 1;
  std::vector<std::string> list;
  list.reserve(catalogue.size());
  for (const std::string& entry : catalogue) {
    const std::vector<std::string_view> fields = Fields(entry);
    // Positions must stay aligned with the catalogue: an entry without a
    // title still takes its place.
    list.emplace_back(field < fields.size() ? fields[field] : std::string_view());
  }
  return list;
}

PresetFileError::PresetFileError(std::string path, const std::string& reason)
    : std::runtime_error("Cannot read the preset file " + path + ":\n" + reason), path_(std::move(path)) {}

std::vector<std::pair<std::string, formats::ConfigDict>> CollectPresets(const common::Installation& installation,
                                                                        std::string_view pclass,
                                                                        const std::vector<std::string>& codes) {
  std::vector<std::pair<std::string, formats::ConfigDict>> collected;
  for (const std::string& code : codes) {
    const std::string path = installation.PresetFile(pclass, code).str();
    if (!platform::Exists(path)) continue;
    formats::ConfigDict presets = LoadPresetFile(path);
    presets.Erase("__filename");
    if (presets.empty()) continue;
    collected.emplace_back(code, std::move(presets));
  }
  return collected;
}

std::optional<std::string> TrimmedTitle(std::string_view typed) {
  std::size_t begin = 0;
  std::size_t end = typed.size();
  while (begin < end && IsWhiteSpace(typed[begin])) ++begin;
  while (end > begin && IsWhiteSpace(typed[end - 1])) --end;
  if (begin == end) return std::nullopt;
  return std::string(typed.substr(begin, end - begin));
}

bool FinishPresetExport(const PresetPackage& package, std::string_view destination, Reporter& reporter) {
  try {
    WritePresetPackage(destination, package);
  } catch (const std::exception& error) {
    reporter.Error(kExportPresetsTitle, "Could not write the package " + platform::HostToUtf8(destination) + ":\n" +
                                            platform::HostToUtf8(error.what()));
    return false;
  }
  reporter.Info(kExportPresetsTitle, "Success! \n(" + platform::HostToUtf8(destination) + ")");
  return true;
}

bool ClassesCompatible(std::string_view package_class, std::string_view chosen) {
  return (package_class == "AT") == (chosen == "AT");
}

bool IsStoredPresetKey(std::string_view key) {
  if (!key.empty() && platform::IsWhiteSpace(key.back())) return false;
  return std::none_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string StoredPresetKey(std::string_view key) {
  std::string stored = platform::AsciiLower(key);
  // The option's name ends at its " = ": blanks after it are not part of it.
  while (!stored.empty() && platform::IsWhiteSpace(stored.back())) stored.pop_back();
  return stored;
}

std::string StoredPresetValue(std::string_view value) {
  return std::string(platform::TrimWhiteSpace(value));
}

PresetMergeError::PresetMergeError(std::string code, std::string path, const std::string& reason)
    : std::runtime_error("The presets for layout " + platform::HostToUtf8(code) + " cannot be installed: the preset file " +
                         path + " would not read back afterwards:\n" + reason),
      code_(std::move(code)),
      path_(std::move(path)) {}

PresetInstallPlan PlanPresetInstallInDetail(const common::Installation& installation, std::string_view chosen,
                                            const PresetPackage& package, common::ProgressSink* progress) {
  // The package's layouts by code, looked up once per catalogue entry: a
  // package of many layouts costs time linear in their number. The flag
  // marks the codes the catalogue named.
  std::unordered_map<std::string_view, std::pair<const formats::ConfigDict*, bool>> by_code;
  by_code.reserve(package.layouts.size());
  for (const auto& [code, presets] : package.layouts) {
    detail::CountPackageSteps(1);
    by_code.emplace(code, std::make_pair(&presets, false));
  }
  PresetInstallPlan plan;
  const std::vector<std::string> catalogue = GetListOfLayouts(LayoutListMode::kCode);
  common::ProgressCounter counter(progress, kPlanProgressText, catalogue.size());
  for (const std::string& code : catalogue) {
    counter.Step();
    detail::CountPackageSteps(1);
    const auto found = by_code.find(code);
    if (found == by_code.end() || found->second.second) continue;
    found->second.second = true;
    const formats::ConfigDict* incoming = found->second.first;
    const std::string path = installation.PresetFile(chosen, code).str();
    if (!platform::Exists(path)) {
      plan.layouts.push_back({code, LayoutFate::kNoPresetFile, path, 0});
      continue;
    }
    PresetMerge merge{path, LoadPresetFile(path), 0, code};
    // Walks the package's own entries of this layout and never changes
    // them: each layout is merged from what the package holds for it, each
    // entry as the file will hold it, so that "BASELINE.DURATION" meets the
    // local "baseline.duration" and a second install finds nothing to do.
    // A key already in its stored form can only meet another spelling of
    // itself among the keys that are not (the package's keys are unique),
    // so only those are looked at twice.
    std::unordered_map<std::string, std::string_view> respelled;
    for (const auto& [key, value] : *incoming) {
      const std::string_view stored_value = platform::TrimWhiteSpace(value);
      const bool stored_form = IsStoredPresetKey(key);
      std::string stored_key = stored_form ? std::string(key) : StoredPresetKey(key);
      if (!stored_form) {
        const std::string* plain = incoming->Find(stored_key);
        const auto [earlier, first] = respelled.try_emplace(stored_key, stored_value);
        const bool same_as_plain = plain == nullptr || platform::TrimWhiteSpace(*plain) == stored_value;
        if ((!first && earlier->second != stored_value) || !same_as_plain) {
          throw PresetMergeError(code, path, "the package gives " + platform::HostToUtf8(stored_key) +
                                                 " twice, spelled differently, with different values");
        }
        if (!first || plain != nullptr) continue;  // the same value, counted once
      }
      const std::string* local = merge.merged.Find(stored_key);
      if (local != nullptr && *local == stored_value) {
        ++merge.kept;
        continue;
      }
      merge.changes.push_back({stored_key, local != nullptr ? std::optional<std::string>(*local) : std::nullopt,
                               std::string(stored_value)});
      merge.merged.Set(std::move(stored_key), std::string(stored_value));
      ++merge.changed;
    }
    if (merge.changed == 0) {
      plan.layouts.push_back({code, LayoutFate::kUnchanged, path, merge.kept});
      continue;
    }
    merge.bytes = StoredBytes(merge.merged);
    if (std::optional<std::string> fault = ReadBackFault(merge.merged, merge.bytes, merge.changes)) {
      throw PresetMergeError(code, path, *fault);
    }
    plan.layouts.push_back({code, LayoutFate::kRewritten, path, merge.kept});
    plan.merges.push_back(std::move(merge));
  }
  for (const auto& [code, presets] : package.layouts) {
    detail::CountPackageSteps(1);
    if (!by_code.at(code).second) plan.layouts.push_back({code, LayoutFate::kNotInCatalogue, "", 0});
  }
  return plan;
}

std::vector<PresetMerge> PlanPresetInstall(const common::Installation& installation, std::string_view chosen,
                                           const PresetPackage& package) {
  return PlanPresetInstallInDetail(installation, chosen, package).merges;
}

PreparedPresetInstall PreparePresetInstall(const common::Installation& installation, const PresetPackage& package,
                                           std::string_view chosen, Reporter& reporter,
                                           common::ProgressSink* progress) {
  if (!ClassesCompatible(package.pclass, chosen)) {
    reporter.Error(kInstallPresetsTitle, "Improper format for presets");
    return InstallOutcome::kIncompatible;
  }
  try {
    return PlanPresetInstallInDetail(installation, chosen, package, progress);
  } catch (const PresetFileError& error) {
    reporter.Error(kInstallPresetsTitle, std::string(error.what()) + "\n\nNo preset file was changed.");
    return InstallOutcome::kUnreadableFile;
  } catch (const PresetMergeError& error) {
    reporter.Error(kInstallPresetsTitle, std::string(error.what()) + "\n\nNo preset file was changed.");
    return InstallOutcome::kUnreadableResult;
  }
}

InstallOutcome OutcomeOf(InstallErrorKind kind) {
  switch (kind) {
    case InstallErrorKind::kNotAnInstallation: return InstallOutcome::kNotAnInstallation;
    case InstallErrorKind::kBusy: return InstallOutcome::kBusy;
    case InstallErrorKind::kInterrupted: return InstallOutcome::kInterrupted;
    case InstallErrorKind::kOutside: return InstallOutcome::kOutside;
    case InstallErrorKind::kBackupFailed: return InstallOutcome::kBackupFailed;
    case InstallErrorKind::kCannotWrite: break;
  }
  return InstallOutcome::kWriteFailed;
}

PresetInstallResult WritePresetInstall(InstallTransaction& transaction, const PresetPackage& package,
                                       std::string_view chosen, const std::vector<PresetMerge>& merges,
                                       Reporter& reporter) {
  PresetInstallResult written;
  if (merges.empty()) {
    reporter.Error(kInstallPresetsTitle, "No presets needed installation!");
    written.outcome = InstallOutcome::kNothingNeeded;
    return written;
  }
  for (const PresetMerge& merge : merges) transaction.Write(merge.path, merge.bytes);
  try {
    const Committed committed = transaction.Commit(BackupKind::kPresets, chosen, ShownTitle(package.title));
    written.backup = committed.backup.path;
    reporter.Info(kInstallPresetsTitle, "Success updating presets" + BackupSuccessNote(committed.backup));
    written.outcome = InstallOutcome::kUpdated;
  } catch (const InstallError& error) {
    reporter.Error(kInstallPresetsTitle, error.what());
    written.outcome = OutcomeOf(error.kind());
  }
  return written;
}

InstallOutcome InstallPresetPackage(const common::Installation& installation, const PresetPackage& package,
                                    std::string_view chosen, Reporter& reporter) {
  // A refusal that needs no file is told before the installation is locked,
  // once the folder is known to be one.
  try {
    CheckInstallation(installation);
  } catch (const InstallError& error) {
    reporter.Error(kInstallPresetsTitle, error.what());
    return OutcomeOf(error.kind());
  }
  if (!ClassesCompatible(package.pclass, chosen)) {
    reporter.Error(kInstallPresetsTitle, "Improper format for presets");
    return InstallOutcome::kIncompatible;
  }
  try {
    InstallTransaction transaction(installation);
    PreparedPresetInstall prepared = PreparePresetInstall(installation, package, chosen, reporter);
    if (const InstallOutcome* refused = std::get_if<InstallOutcome>(&prepared)) return *refused;
    return WritePresetInstall(transaction, package, chosen, std::get<PresetInstallPlan>(prepared).merges, reporter)
        .outcome;
  } catch (const InstallError& error) {
    reporter.Error(kInstallPresetsTitle, error.what());
    return OutcomeOf(error.kind());
  }
}

}  // namespace vantrel::transfer
