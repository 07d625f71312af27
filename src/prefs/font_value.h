#pragma once
// Font values of the preferences: the printed form (see literal.h) of
//   - a font tuple: (family, size in points, style words...), the styles
//     among "bold", "italic", "underline", "overstrike"; or
//   - a pair of a font tuple and an attribute dictionary, as the font
//     chooser gives it:
//       (('Courier', 10, 'bold'), {'background': 'lightgrey',
//        'foreground': 'black', 'relief': 'flat', 'borderwidth': 1})
// Older value files also hold a lone quoted family or a lone number, which
// stay acceptable values.
//
// The store's "font" type and the font button read values with the same
// parser, so a value chosen in the chooser is also one the store accepts.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/stream_value.h"

namespace vantrel::prefs {

struct FontValue {
  // The font part: a tuple of strings and whole numbers (at least one), or a
  // lone string or number.
  formats::StreamValue font;
  // The attribute dictionary of a pair: string keys, string or whole-number
  // values, in the order given.
  std::optional<formats::StreamValue> attributes;
};

// The font value `text` holds, or no value when it is none (see the top).
std::optional<FontValue> ParseFontValue(std::string_view text);

// The same check for a value held in memory (a definition's default may be
// a sequence, or a pair of a sequence and a dictionary).
std::optional<FontValue> FontValueOf(const formats::StreamValue& value);

// What the chooser and the font button work with.
struct FontChoice {
  std::string family;         // UTF-8
  std::optional<std::int64_t> size;
  std::vector<std::string> styles;  // lower case, in the order bold, italic, underline, overstrike
  std::vector<std::pair<std::string, std::string>> attributes;  // name -> value as text (UTF-8)
};

// The style words in their fixed order.
inline constexpr const char* kFontStyles[] = {"bold", "italic", "underline", "overstrike"};

// The choice a value describes: family and size from the font tuple, the
// style words it holds (any case), and every attribute. Byte strings are
// the host's bytes and pass through `bytes_to_utf8` (the GUI converts them
// from the host code page); text strings are UTF-8 already. No value when
// the font part names no family.
std::optional<FontChoice> ChoiceOf(const FontValue& value,
                                   const std::function<std::string(std::string_view)>& bytes_to_utf8 = {});

// The printed form of the pair (font tuple, attribute dictionary) of a
// choice. A family with characters outside ASCII is written as a text
// string (u'...'), so the result is plain ASCII; a family in ASCII, the
// style words and the attribute names and values as byte strings; numeric
// attribute values ("1") as whole numbers.
std::string PrintFontChoice(const FontChoice& choice);

}  // namespace vantrel::prefs
