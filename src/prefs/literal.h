#pragma once
// Reading the printed form of a value back (formats/stream_print.h), as far
// as preference values use it: font values such as
//   (('Courier', 10, 'bold'), {'background': 'lightgrey', 'borderwidth': 1})
//
// Accepted, with blanks, tabs and line breaks allowed between tokens:
//   tuples        ()  (a,)  (a, b)  (a, b,)   -- one item needs its comma
//   dictionaries  {}  {k: v}  {k: v, k2: v2,} -- a later equal key wins
//   strings       'a' "a" (byte strings); u'a' U"a" (text strings)
//   integers      decimal digits with an optional sign, within 64 bits
// Nothing else: no lists, floats, names or expressions, and nothing in the
// text is ever run. Escapes inside quotes are those of the object stream's
// quoted literal: \\ \' \" \a \b \f \n \r \t \v, \ and one to three octal
// digits, \x and two hexadecimal digits; in text strings also \u and four,
// \U and eight hexadecimal digits (a surrogate pair of \u escapes is one
// character). A backslash before a line break drops both; before any other
// character it stays. In a text string a byte from 0x80 stands for the
// character of that code.
//
// Nesting is walked with an explicit stack, so deep input costs memory in
// proportion to its length and never overflows the call stack.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/stream_value.h"

namespace vantrel::prefs {

struct LiteralResult {
  std::optional<formats::StreamValue> value{};  // no value when the text is refused
  std::size_t offset = 0;                       // where the refusal was found
  std::string reason{};                         // why, in plain words
};

LiteralResult ParseLiteral(std::string_view text);

}  // namespace vantrel::prefs
