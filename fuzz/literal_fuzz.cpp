// Fuzz target for the literal reader of preference values: any text is
// accepted as a value or refused with a reason and an offset inside the text.
// An accepted value prints to a text no more than a few times the input's
// size (the reader never shares items, so nothing can blow up), that text
// reads back as an equal value, and printing that value again gives the same
// text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/stream_print.h"
#include "prefs/literal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantrel::prefs::LiteralResult;
  using vantrel::prefs::ParseLiteral;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LiteralResult result = ParseLiteral(text);
  if (!result.value) {
    // The offset is where the text went wrong, at most its end.
    if (result.offset > text.size() || result.reason.empty()) __builtin_trap();
    return 0;
  }
  if (!result.reason.empty()) __builtin_trap();

  // One input byte prints as at most four (a byte from 0x80 in a text string
  // becomes \xHH); ", " and ": " add one blank for each separator.
  const std::optional<std::string> printed = vantrel::formats::PrintStreamValueWithin(*result.value, 4 * size + 16);
  if (!printed) __builtin_trap();
  const LiteralResult again = ParseLiteral(*printed);
  if (!again.value || !(*again.value == *result.value)) __builtin_trap();
  if (vantrel::formats::PrintStreamValue(*again.value) != *printed) __builtin_trap();
  return 0;
}
