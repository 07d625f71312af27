// Fuzz target for the settings reader and writer: any text is read into a
// dictionary or refused with SettingsError; a dictionary is written fresh and
// over the text as its old file, and both outputs are read again. For
// dictionaries whose names and values the format carries without loss, the
// fresh output must read back as the same dictionary, and the reader's two
// ways (straight into the dictionary, or through sections) must agree.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/settings_file.h"

namespace {

using vantrel::formats::ConfigDict;
using vantrel::formats::LoadConfigString;
using vantrel::formats::SettingsError;
using vantrel::formats::SettingsErrorKind;
using vantrel::formats::SettingsLine;

bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// Keys "section.option" of plain names, values without the characters that
// the reader treats specially ("%" expansion, ";" comments, '"' for empty).
bool CarriedWithoutLoss(const ConfigDict& dict) {
  for (const auto& [key, value] : dict) {
    const size_t dot = key.find('.');
    if (dot == std::string::npos) return false;
    if (!IsPlainName(std::string_view(key).substr(0, dot)) || !IsPlainName(std::string_view(key).substr(dot + 1))) {
      return false;
    }
    if (value.find_first_of("%;\"") != std::string::npos) return false;
  }
  return true;
}

struct Outcome {
  std::optional<ConfigDict> dict;
  std::optional<SettingsErrorKind> kind;
  std::vector<SettingsLine> lines;

  bool SameAs(const Outcome& other) const {
    if (dict.has_value() != other.dict.has_value()) return false;
    if (dict) return dict->Items() == other.dict->Items();
    return kind == other.kind && lines == other.lines;
  }
};

Outcome Read(std::string_view text) {
  try {
    return Outcome{LoadConfigString(text), std::nullopt, {}};
  } catch (const SettingsError& error) {
    return Outcome{std::nullopt, error.kind(), error.lines()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome outcome = Read(text);

  // An empty [DEFAULT] at the end changes nothing but sends the reader the
  // general way: both ways must give the same dictionary, order included,
  // or the same error.
  std::string general_text(text);
  general_text += "\n[DEFAULT]\n";
  if (!outcome.SameAs(Read(general_text))) std::abort();

  if (!outcome.dict) return 0;
  const ConfigDict& dict = *outcome.dict;
  std::string fresh;
  vantrel::formats::detail::WriteSettingsText(fresh, dict, {}, "n");
  std::string updated;
  vantrel::formats::detail::WriteSettingsText(updated, dict, text, {});
  const Outcome fresh_again = Read(fresh);
  Read(updated);
  if (CarriedWithoutLoss(dict) && !(fresh_again.dict && *fresh_again.dict == dict)) std::abort();
  return 0;
}
