#pragma once
// The host's settings at a stand-alone start: edict with the default folders
// below the program folder, the merged preference settings under "SETTINGS",
// and six folders moved where the host's settings say.

#include <map>
#include <string>

#include "common/edict.h"
#include "prefs/reporter.h"

namespace vantrel::prefs {

// A path setting of the host and the edict key it moves.
struct PathSetting {
  const char* setting;  // name in the merged settings
  const char* key;      // edict key
};

// In the order they are tested.
inline constexpr PathSetting kPathSettings[] = {
    {"Client_info", "DATAPATH"},     {"Client_raw_data", "RAWPATH"}, {"Client_archives", "ARCHIVES"},
    {"PrintDir", "PRINTPATH"},       {"ExportDir", "EXPORTPATH"},    {"ResultsDir", "RESULTSPATH"},
};

inline constexpr const char* kInvalidDataPathsMessage =
    "Error: Some user datapaths invalid and set to local directories";

// What ReadSomeEnvSettings found besides edict.
struct EnvSettingsDetail {
  std::map<std::string, std::string> types;  // type name of every merged setting
};

// Builds edict for `program_folder` (a Windows path without a trailing
// backslash, or a host path):
// 1. PROGRAMPATH, DATAPATH, RAWPATH, ARCHIVES, EXPORTPATH, PRINTPATH,
//    RESULTSPATH and IDPATH at their defaults;
// 2. the validation messages silenced for the rest of the run (SetValidationMessages);
// 3. SETTINGS = the merged settings of BIN\SETTINGS\prefdict.pkl, whose
//    pages keep their value files in Preferences\Settings;
// 4. when BIN\SETTINGS\configdict.pkl exists, its merged settings (value
//    files beside it) added over them;
// 5. each path setting that names an existing folder moves its key (one
//    trailing backslash removed); any other value of one keeps the default
//    and, once for all of them, the reporter's InvalidDataPaths.
// A prefdict.pkl that cannot be opened or decoded leaves SETTINGS empty; a
// page that cannot be read or written enters with its defaults; both are told
// once, together, through SettingsProblem, and the start goes on. Never
// throws for what it finds on disk.
common::Edict ReadSomeEnvSettings(const std::string& program_folder, PrefsReporter& reporter,
                                  EnvSettingsDetail* detail = nullptr);

}  // namespace vantrel::prefs
