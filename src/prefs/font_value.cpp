/*
 * Recognises font values among parsed stream values and converts them to and from a FontChoice.
 * ParseFontValue reads text through ParseLiteral and passes the result to FontValueOf, which
 * accepts a lone item, a font tuple, or a pair of a font tuple and an attribute dictionary.
 * ChoiceOf takes family, size, styles and attributes from such a value, and PrintFontChoice writes
 * a choice back in printed form.
 */
#include "prefs/font_value.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "formats/stream_print.h"
#include "platform/host_text.h"
#include "prefs/literal.h"

namespace vantrel::prefs {

namespace {

using formats::StreamValue;

bool IsFontItem(const StreamValue& item) { return item.is_string() || item.is_int(); }

bool IsFontTuple(const StreamValue& value) {
  if (!value.is_tuple() && !value.is_list()) return false;
  if (value.size() == 0) return false;
  // An empty sequence is no font tuple, so "()" is refused as a font.
  return std::all_of(value.items().begin(), value.items().end(), IsFontItem);
}

bool IsAttributeDict(const StreamValue& value) {
  if (!value.is_dict()) return false;
  return std::all_of(value.entries().begin(), value.entries().end(), [](const formats::StreamEntry& entry) {
    return entry.key.is_string() && IsFontItem(entry.value);
  });
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using Converter = std::function<std::string(std::string_view)>;

std::string StringText(const StreamValue& item, const Converter& bytes_to_utf8) {
  if (item.is_bytes() && bytes_to_utf8) return bytes_to_utf8(item.AsBytes());
  return std::string(item.AsStringData());
}

std::string ItemText(const StreamValue& item, const Converter& bytes_to_utf8) {
  return item.is_int() ? std::to_string(item.AsInt()) : StringText(item, bytes_to_utf8);
}

}  // namespace

std::optional<FontValue> FontValueOf(const StreamValue& value) {
  // The checks go from the plainest form up; a pair never passes IsFontTuple, because its
  // dictionary is not a font item.
  if (IsFontItem(value)) return FontValue{value, std::nullopt};
  if (IsFontTuple(value)) return FontValue{value, std::nullopt};
  // A pair: the tuple of the font and the dictionary of its attributes.
  if ((value.is_tuple() || value.is_list()) && value.size() == 2 && IsFontTuple(value[0]) &&
      IsAttributeDict(value[1])) {
    return FontValue{value[0], value[1]};
  }
  return std::nullopt;
}

std::optional<FontValue> ParseFontValue(std::string_view text) {
  const LiteralResult parsed = ParseLiteral(text);
  // A lone dictionary is refused, as is any text that ParseLiteral refuses.
  if (!parsed.value || parsed.value->is_dict()) return std::nullopt;
  return FontValueOf(*parsed.value);
}

std::optional<FontChoice> ChoiceOf(const FontValue& value, const Converter& bytes_to_utf8) {
  FontChoice choice;
  if (value.font.is_string()) {
    choice.family = StringText(value.font, bytes_to_utf8);
  } else if (value.font.is_tuple() || value.font.is_list()) {
    // A tuple that starts with a number, such as (10, 'bold'), names no family and gives no
    // choice; a lone number reaches the last branch for the same reason.
    if (!value.font[0].is_string()) return std::nullopt;
    choice.family = StringText(value.font[0], bytes_to_utf8);
    // The size is taken only from the second place: ('Arial', 'bold', 10) has no size.
    if (value.font.size() > 1 && value.font[1].is_int()) choice.size = value.font[1].AsInt();
    std::vector<std::string> present;
    for (std::size_t i = 1; i < value.font.size(); ++i) {
      if (value.font[i].is_string()) present.push_back(platform::AsciiLower(value.font[i].AsStringData()));
    }
    // Styles come out in kFontStyles order, once each, whatever their order or case in the tuple,
    // and other words are dropped: ('Arial', 'Italic', 'BOLD', 'wide') gives bold, italic.
    for (const char* style : kFontStyles) {
      if (std::find(present.begin(), present.end(), style) != present.end()) choice.styles.emplace_back(style);
    }
  } else {
    return std::nullopt;
  }
  if (value.attributes) {
    for (const formats::StreamEntry& entry : value.attributes->entries()) {
      // Number values become decimal text here; PrintFontChoice turns them back into numbers.
      choice.attributes.emplace_back(StringText(entry.key, bytes_to_utf8), ItemText(entry.value, bytes_to_utf8));
    }
  }
  return choice;
}

std::string PrintFontChoice(const FontChoice& choice) {
  std::vector<StreamValue> font;
  font.push_back(IsAscii(choice.family) ? StreamValue::Bytes(choice.family) : StreamValue::Text(choice.family));
  if (choice.size) font.push_back(StreamValue::Int(*choice.size));
  for (const std::string& style : choice.styles) font.push_back(StreamValue::Bytes(style));
  StreamValue attributes = StreamValue::Dict();
  for (const auto& [name, text] : choice.attributes) {
    std::int64_t number = 0;
    // A value counts as a number only when its whole text parses: "1" and "-3" become whole
    // numbers, while "", "12px" and "+1" (from_chars takes no plus sign) stay strings.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const bool numeric = !text.empty() && error == std::errc() && end == text.data() + text.size();
    const StreamValue key = IsAscii(name) ? StreamValue::Bytes(name) : StreamValue::Text(name);
    if (numeric) {
      attributes.Set(key, StreamValue::Int(number));
    } else {
      attributes.Set(key, IsAscii(text) ? StreamValue::Bytes(text) : StreamValue::Text(text));
    }
  }
  // The pair is always written, with an empty dictionary when the choice has no attributes.
  return formats::PrintStreamValue(StreamValue::Tuple({StreamValue::Tuple(std::move(font)), std::move(attributes)}));
}

}  // namespace vantrel::prefs
