/*
 * Stores the environment dictionary as one ordered map from key to a variant of text, settings
 * value or font. The typed getters answer nothing when the key is absent or holds another
 * alternative. The setters replace whatever the key held. SetDefaultFolders fills the folder keys
 * of a stand-alone start, and SettingText reads one text setting out of the "SETTINGS" dictionary.
 */
#include "common/edict.h"

#include "platform/win_path.h"

namespace vantrel::common {

// For "C:\Arvel" this gives DATAPATH and RAWPATH "C:\Arvel\CLIENTS" and ARCHIVES
// "C:\Arvel\ARCHIVES". The eight keys are overwritten and all other keys are left as they were.
void SetDefaultFolders(Edict& edict, const std::string& program_folder) {
  const platform::WinPath program(program_folder);
  edict.SetText("PROGRAMPATH", program_folder);
  edict.SetText("DATAPATH", program.Join("CLIENTS").str());
  edict.SetText("RAWPATH", program.Join("CLIENTS").str());
  edict.SetText("ARCHIVES", program.Join("ARCHIVES").str());
  edict.SetText("EXPORTPATH", program.Join("Export").str());
  edict.SetText("PRINTPATH", program.Join("Print").str());
  edict.SetText("RESULTSPATH", program.Join("Results").str());
  edict.SetText("IDPATH", "A:\\");  // a drive root, not a folder below the program
}

// The map's std::less<> ordering is what yields the keys in byte order.
std::vector<std::string> Edict::Keys() const {
  std::vector<std::string> keys;
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

// The transparent comparator lets find take a string_view without building a std::string. A key
// that holds settings or a font answers no value, just as an absent key does.
std::optional<std::string> Edict::Text(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

std::string Edict::TextOr(std::string_view key, std::string_view fallback) const {
  // A key that holds a non-text value also gets the fallback.
  return Text(key).value_or(std::string(fallback));
}

// insert_or_assign replaces a prior value of any alternative, so a key can change from font or
// settings to text.
void Edict::SetText(std::string key, std::string value) { values_.insert_or_assign(std::move(key), std::move(value)); }

const formats::StreamValue* Edict::Settings() const {
  const auto found = values_.find(std::string_view("SETTINGS"));
  if (found == values_.end()) return nullptr;
  const auto* settings = std::get_if<formats::StreamValue>(&found->second);
  // A "SETTINGS" entry that holds a stream value other than a dictionary counts as absent. The
  // pointer refers to the value in the map, so a later SetSettings or Erase of "SETTINGS" affects
  // what it sees.
  return settings != nullptr && settings->is_dict() ? settings : nullptr;
}

void Edict::SetSettings(formats::StreamValue settings) {
  values_.insert_or_assign("SETTINGS", std::move(settings));
}

std::optional<FontSpec> Edict::FixFont() const {
  const auto found = values_.find(std::string_view("FIXFONT"));
  if (found == values_.end()) return std::nullopt;
  if (const auto* font = std::get_if<FontSpec>(&found->second)) return *font;
  return std::nullopt;
}

void Edict::SetFixFont(FontSpec font) { values_.insert_or_assign("FIXFONT", std::move(font)); }

// Erasing an absent key does nothing.
void Edict::Erase(std::string_view key) {
  const auto found = values_.find(key);
  if (found != values_.end()) values_.erase(found);
}

std::optional<std::string> SettingText(const Edict& edict, std::string_view name) {
  const formats::StreamValue* settings = edict.Settings();
  if (settings == nullptr) return std::nullopt;
  const formats::StreamValue* value = settings->Find(name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  // The string data is copied out, so the result outlives the edict's entry.
  return std::string(value->AsStringData());
}

}  // namespace vantrel::common
