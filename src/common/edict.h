#pragma once
// edict: the environment dictionary that the shell builds once at start-up
// and every action and the client registry read. Keys are upper-case text;
// values are folder paths and texts, the merged host settings ("SETTINGS"),
// and the fixed-width list font ("FIXFONT").
//
// Folder paths are Windows paths without a trailing backslash. A host that
// embeds the utility passes its own dictionary, which holds at least the keys
// that the utility reads.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/stream_value.h"

namespace vantrel::common {

// The host's program folder, fixed for a stand-alone start; the defaults of
// every other folder lie below it.
inline constexpr std::string_view kDefaultProgramFolder = "C:\\Arvel";

class Edict;

// Sets the default folders of a stand-alone start for `program_folder` (a
// Windows path without a trailing backslash): PROGRAMPATH, DATAPATH,
// RAWPATH, ARCHIVES, EXPORTPATH, PRINTPATH, RESULTSPATH and IDPATH.
void SetDefaultFolders(Edict& edict, const std::string& program_folder);

// A font as a (family, size) pair; size in points.
struct FontSpec {
  std::string family;
  int size = 10;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

class Edict {
 public:
  using Value = std::variant<std::string, formats::StreamValue, FontSpec>;

  bool Has(std::string_view key) const { return values_.find(key) != values_.end(); }
  // The keys in byte order.
  std::vector<std::string> Keys() const;

  // A text entry (a path); no value when the key is absent or holds no text.
  std::optional<std::string> Text(std::string_view key) const;
  // A text entry, or `fallback` when there is none.
  std::string TextOr(std::string_view key, std::string_view fallback) const;
  void SetText(std::string key, std::string value);

  // The merged host settings ("SETTINGS"): a dictionary, or nullptr when the
  // entry is absent or not a dictionary.
  const formats::StreamValue* Settings() const;
  void SetSettings(formats::StreamValue settings);

  // "FIXFONT", when present.
  std::optional<FontSpec> FixFont() const;
  void SetFixFont(FontSpec font);

  void Erase(std::string_view key);

 private:
  std::map<std::string, Value, std::less<>> values_;
};

// A setting of the merged settings as text: the value stored under `name`
// when it is a byte or text string, else no value. Missing settings, or no
// "SETTINGS" at all, give no value.
std::optional<std::string> SettingText(const Edict& edict, std::string_view name);

}  // namespace vantrel::common
