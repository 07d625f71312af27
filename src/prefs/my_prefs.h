#pragma once
// Preference definitions and the merged settings built from them.
//
// A definition file (ObjectStream, read in the host's text mode) is a
// dictionary from page key to page definition, plus an optional "VERSION"
// entry that is ignored. A page key is a two-character ordering prefix and
// the page name ("01Paths"). A page definition is a tuple of
//   (value file name, tab name, order, enumerations, allowed values
//    [, deprecated names [, extra enumeration items]])
// with 5, 6 or 7 elements (see user_prefs.h for the tables).
//
// PrefsDict builds one UserPrefs per page, in ascending byte order of the
// page keys, and merges every value of every page into one dictionary; when
// two pages define the same name, the later page's value is the one kept.
// Building a store may write value files (pages whose file supplied
// nothing get a file of defaults).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/stream_value.h"
#include "prefs/reporter.h"
#include "prefs/user_prefs.h"

namespace vantrel::prefs {

// Page name (the key without its two-character prefix) to value names that
// become read-only.
using Limitations = std::map<std::string, std::vector<std::string>>;

// What PrefsDict carries into the device page's value file ("devs.nin") of
// the value folder, besides building its store.
enum class OldDeviceSettings {
  kNone,             // nothing
  kCarryOver,        // "Game comm", "ProComp", "ProCompProtocol" and "Input Source" of the old devs.nin
  kDisplayModeOnly,  // "DisplayMode" of devs.ninx in the value folder
};

struct PrefsDictOptions {
  std::string basepath{};                   // value folder ("" for the current folder)
  bool bridgewords = true;                  // blanks in the returned names become underscores
  Limitations limitations{};
  std::optional<std::string> deffilebase{}; // definition folder; none or "": the value folder
  OldDeviceSettings mergeold = OldDeviceSettings::kNone;
  bool allowextra = false;                  // append each page's extra items to its enumerations
};

// The folders that PrefsDict and the preferences editor read from their
// `basepath` and `deffilebase`: the value folder is `basepath` with a
// backslash added when it is not empty and lacks one (file names are
// appended to it as they are); the definition folder is `deffilebase` by the
// same rule, or the value folder when `deffilebase` is none or "".
struct PrefsFolders {
  std::string values;
  std::string definitions;
  friend bool operator==(const PrefsFolders&, const PrefsFolders&) = default;
};
PrefsFolders ResolvePrefsFolders(const std::string& basepath, const std::optional<std::string>& deffilebase);

// One page of a definition file, checked, with the limitations and (when
// asked) the extra items applied.
struct PageDefinition {
  std::string key;   // "01Paths"
  std::string file;  // value file name, relative to the value folder
  std::string tab;   // the page's title
  std::vector<std::string> order;
  formats::StreamValue enums = formats::StreamValue::Dict();
  formats::StreamValue allowed = formats::StreamValue::Dict();
  std::vector<std::string> deprecated;
  formats::StreamValue extra;  // no value unless the definition has 7 elements
};

// The page key of a definition file entry as host bytes: a byte string as it
// is, a text string converted to Windows-1252; no value for any other key or
// a text the code page cannot store.
std::optional<std::string> PageKey(const formats::StreamValue& key);

// Takes page definition `definition` of page `key` apart. Every text string
// in it (titles, names, comments, defaults, items) is converted once into the
// host's code page, so names compare alike whether the definition gave them
// as byte or text strings, and what reaches a value file is host bytes; an
// item shared in the stream is converted once and stays shared. Then
// limitations for the page name (the key without its two-character prefix)
// make the named values read-only, and with `allowextra` the extra items are
// appended to the enumerations that exist. Throws PrefsError(kBadDefinition)
// for a definition of the wrong shape (not 5 to 7 elements, tables of the
// wrong kinds, a value that holds itself), for a value file name that is not
// one plain file name (a value file lies in the value folder: no separator,
// drive letter, "." or "..", nothing Windows refuses in a name), and for
// text that Windows-1252 cannot store. A refused page has no value file and
// no values: PrefsDict ends with the error (or lists the page when page
// errors are tolerated), the editor answers kPrefSetupCannotDecode.
PageDefinition PreparePage(const std::string& key, const formats::StreamValue& definition,
                           const Limitations& limitations, bool allowextra);

// The options of a store over `page` with the value file `filename`.
UserPrefsOptions StoreOptions(const PageDefinition& page, std::string filename, ValidationCallback callback);

enum class DefinitionFailureKind {
  kCannotOpen,    // the definition file cannot be opened or read
  kCannotDecode,  // it is no object stream, or not a dictionary
};

struct DefinitionFailure {
  DefinitionFailureKind kind;
  std::string path;    // the definition file
  std::string reason;  // the reader's own words
};

// A page left at its defaults because its store failed.
struct PageProblem {
  std::string file;    // the page's value file, or the page key for a bad definition
  std::string reason;  // the error's text
};

// Optional inputs and outputs of PrefsDict beyond the merged settings.
struct PrefsDictDetail {
  // In: a page whose definition or store fails (a bad definition, a line
  // without "=", a value file that cannot be written) enters the merged
  // settings with its definition's defaults (nothing, when the definition
  // itself is bad) and is listed in `page_problems`, instead of ending the
  // call with its error.
  bool tolerate_page_errors = false;
  // Out: why no value was returned.
  std::optional<DefinitionFailure> failure{};
  std::vector<PageProblem> page_problems{};
  // Out: the type name of every merged value, under its name as returned.
  std::map<std::string, std::string> types{};
};

// The merged settings of definition file `deffile` (a name inside the
// definition folder), or no value when it cannot be opened or decoded.
// Throws PrefsError or platform::FileError from a store (unless tolerated),
// and PrefsError(kBadDefinition) for a page definition of the wrong shape.
std::optional<formats::StreamValue> PrefsDict(const std::string& deffile, PrefsReporter& reporter,
                                              const PrefsDictOptions& options = {},
                                              PrefsDictDetail* detail = nullptr);

// PrefsDict with mergeold OldDeviceSettings::kCarryOver.
std::optional<formats::StreamValue> TransferOld(const std::string& deffile, PrefsReporter& reporter,
                                                PrefsDictOptions options = {}, PrefsDictDetail* detail = nullptr);

// Whether saywhy shows its "Configuration Error" box. Shown when the program
// starts.
enum class ValidationMessages { kShown, kSilenced };
void SetValidationMessages(ValidationMessages messages);
bool ErrorsIgnored();
// The host's switch: SetValidationMessages, silenced while `ignore` is
// non-zero.
void IgnoreErrors(int ignore);

// The validation callback of every store: unless silenced, the
// "Configuration Error" box through `reporter`.
void saywhy(PrefsReporter& reporter, const std::string& text, const std::string& comment,
            const formats::StreamValue& allowed, const std::string& type);

// saywhy bound to `reporter`, as a store's callback.
ValidationCallback SaywhyCallback(PrefsReporter& reporter);

}  // namespace vantrel::prefs
