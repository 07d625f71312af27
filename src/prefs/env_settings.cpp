/*
 * Builds the edict of a stand-alone start in order: default folders, then the merged preference
 * settings of prefdict.pkl, then those of configdict.pkl when it exists, then the path settings
 * that name real folders. Definition and page problems are gathered and told to the reporter once,
 * as one message, after everything is read.
 */
#include "prefs/env_settings.h"

#include "common/installation.h"
#include "platform/files.h"
#include "prefs/my_prefs.h"

namespace vantrel::prefs {

namespace {

constexpr const char* kProblemTitle = "Preference Settings";

// Joins the definition failure and the page problems into one text, with a blank line between them
// when both are present; the definition file's path is added only for a decode failure.
std::string DescribeProblems(const std::optional<DefinitionFailure>& failure, const std::vector<PageProblem>& pages) {
  std::string message;
  if (failure) {
    message += "The preference definitions could not be read:\n" + failure->reason + "\n" +
               (failure->kind == DefinitionFailureKind::kCannotDecode ? "(" + failure->path + ")\n" : std::string()) +
               "The utility goes on with the default folders and without the host's preference settings.";
  }
  if (!pages.empty()) {
    if (!message.empty()) message += "\n\n";
    message += "Some preference pages could not be read or written; their values are the defaults:";
    for (const PageProblem& page : pages) message += "\n" + page.file + ":\n    " + page.reason;
  }
  return message;
}

}  // namespace

common::Edict ReadSomeEnvSettings(const std::string& program_folder, PrefsReporter& reporter,
                                  EnvSettingsDetail* detail) {
  common::Edict edict;
  common::SetDefaultFolders(edict, program_folder);

  // Set before any store opens, so the saywhy callbacks given to the stores stay quiet for the
  // whole read.
  SetValidationMessages(ValidationMessages::kSilenced);

  const common::Installation installation(program_folder);
  const std::string definition_folder = installation.DefinitionFolder().str();
  PrefsDictDetail host{.tolerate_page_errors = true};
  std::optional<formats::StreamValue> settings =
      PrefsDict("prefdict.pkl", reporter,
                {.basepath = installation.ValueFolder().str(), .deffilebase = definition_folder}, &host);
  const std::optional<DefinitionFailure> failure = host.failure;
  // An empty dictionary stands in when prefdict.pkl gave nothing, so the configdict merge and the
  // path loop still run and SETTINGS is always set.
  if (!settings) settings = formats::StreamValue::Dict();
  std::vector<PageProblem> problems = std::move(host.page_problems);
  std::map<std::string, std::string> types = std::move(host.types);

  if (platform::Exists(installation.DefinitionFile("configdict.pkl").str())) {
    PrefsDictDetail config{.tolerate_page_errors = true};
    const std::optional<formats::StreamValue> more = PrefsDict(
        "configdict.pkl", reporter, {.basepath = definition_folder, .deffilebase = definition_folder}, &config);
    // A configdict.pkl that cannot be decoded adds nothing, silently.
    if (more) {
      // A name in both files takes configdict's value and type, since these Sets come after
      // prefdict's.
      for (const formats::StreamEntry& entry : more->entries()) settings->Set(entry.key, entry.value);
      for (auto& [name, type] : config.types) types[name] = type;
    }
    problems.insert(problems.end(), config.page_problems.begin(), config.page_problems.end());
  }

  bool invalid = false;
  for (const PathSetting& row : kPathSettings) {
    const formats::StreamValue* value = settings->Find(row.setting);
    if (value == nullptr) continue;
    // A value that is not a string counts as empty and therefore invalid; its key keeps the
    // default.
    std::string path = value->is_string() ? std::string(value->AsStringData()) : std::string();
    if (path.empty() || !platform::IsFolder(path)) {
      invalid = true;
      continue;
    }
    // Only one trailing backslash goes: "D:\Data\" becomes "D:\Data".
    if (path.back() == '\\') path.pop_back();
    edict.SetText(row.key, path);
  }
  // Moved only now, because the loop above reads values through pointers into the settings.
  edict.SetSettings(std::move(*settings));
  if (detail != nullptr) detail->types = std::move(types);

  if (failure || !problems.empty()) reporter.SettingsProblem(kProblemTitle, DescribeProblems(failure, problems));
  if (invalid) reporter.InvalidDataPaths(kInvalidDataPathsMessage);
  return edict;
}

}  // namespace vantrel::prefs
