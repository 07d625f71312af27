#include "transfer/presets.h"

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

// Why the file that WriteConfig would make of `merged` would not read
// back with the reader every later install and the host use (a value
// holding "%(nosuch)s" fails its expansion), or no value when it reads.
// The text is made and read in memory, as the host's text mode would store
// and read it.
std::optional<std::string> ReadBackFault(const formats::ConfigDict& merged) {
  std::string text;
  formats::detail::WriteSettingsText(text, merged, {}, {});
  try {
    formats::LoadConfigString(platform::FromHostText(platform::ToHostText(text)));
  } catch (const formats::SettingsError& error) {
    return ReasonWithoutFile(error);
  }
  return std::nullopt;
}

std::string JoinLines(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += "\n" + path;
  return text;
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
    // them: each layout is merged from what the package holds for it.
    for (const auto& [key, value] : *incoming) {
      const std::string* local = merge.merged.Find(key);
      if (local != nullptr && *local == value) {
        ++merge.kept;
        continue;
      }
      merge.changes.push_back({std::string(key), local != nullptr ? std::optional<std::string>(*local) : std::nullopt, value});
      merge.merged.Set(key, value);
      ++merge.changed;
    }
    if (merge.changed == 0) {
      plan.layouts.push_back({code, LayoutFate::kUnchanged, path, merge.kept});
      continue;
    }
    if (std::optional<std::string> fault = ReadBackFault(merge.merged)) {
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

PresetWriteResult WritePresetMerges(const std::vector<PresetMerge>& merges) {
  PresetWriteResult result;
  for (const PresetMerge& merge : merges) {
    bool written = false;
    try {
      written = formats::WriteConfig(merge.merged, formats::Force::kNo, merge.path) >= 0;
    } catch (const platform::FileError&) {
      written = false;
    }
    (written ? result.updated : result.failed).push_back(merge.path);
  }
  return result;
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

namespace {

// The writes and the closing report, once the backup is kept.
InstallOutcome WritePresetMergesAndReport(const std::vector<PresetMerge>& merges, const std::optional<KeptBackup>& kept,
                                          Reporter& reporter) {
  const PresetWriteResult result = WritePresetMerges(merges);
  if (!result.failed.empty()) {
    std::string text = "Could not write these preset files:" + JoinLines(result.failed);
    text += result.updated.empty() ? "\n\nNo preset file was updated."
                                   : "\n\nThese preset files were updated:" + JoinLines(result.updated);
    // The files already replaced can only be put back from the backup, so
    // the user must learn where it is.
    reporter.Error(kInstallPresetsTitle, text + BackupSuccessNote(kept));
    return InstallOutcome::kSomeFailed;
  }
  if (result.updated.empty()) {
    reporter.Error(kInstallPresetsTitle, "No presets needed installation!");
    return InstallOutcome::kNothingNeeded;
  }
  reporter.Info(kInstallPresetsTitle, "Success updating presets" + BackupSuccessNote(kept));
  return InstallOutcome::kUpdated;
}

}  // namespace

PresetInstallResult WritePresetInstall(const common::Installation& installation, const PresetPackage& package,
                                       std::string_view chosen, const std::vector<PresetMerge>& merges,
                                       Reporter& reporter) {
  PresetInstallResult written;
  std::optional<KeptBackup> kept;
  if (!merges.empty()) {
    BackupRequest request{BackupKind::kPresets, std::string(chosen), ShownTitle(package.title), {}};
    for (const PresetMerge& merge : merges) request.paths.push_back(merge.path);
    try {
      kept = KeepBackup(installation, request);
    } catch (const BackupError& error) {
      reporter.Error(kInstallPresetsTitle, std::string("The preset files could not be kept in a backup before "
                                                       "being replaced:\n") +
                                               error.what() + "\n\nNo preset file was changed.");
      written.outcome = InstallOutcome::kBackupFailed;
      return written;
    }
    if (kept) written.backup = kept->path;
  }
  written.outcome = WritePresetMergesAndReport(merges, kept, reporter);
  return written;
}

InstallOutcome InstallPresetPackage(const common::Installation& installation, const PresetPackage& package,
                                    std::string_view chosen, Reporter& reporter) {
  PreparedPresetInstall prepared = PreparePresetInstall(installation, package, chosen, reporter);
  if (const InstallOutcome* refused = std::get_if<InstallOutcome>(&prepared)) return *refused;
  return WritePresetInstall(installation, package, chosen, std::get<PresetInstallPlan>(prepared).merges, reporter)
      .outcome;
}

}  // namespace vantrel::transfer
