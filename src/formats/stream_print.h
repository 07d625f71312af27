#pragma once
// The printed form of a StreamValue, as the system shows values to people
// (font values in the preferences, `vantrel-tool stream show`):
//
//   no-value            None
//   booleans            True, False
//   integers            decimal, with a leading '-' when negative
//   floats              as the text form of an object stream writes them
//                       (17 significant digits, g-style: 3.0 is 3)
//   byte strings        the quoted literal of the text form: 'a\tb', "it's"
//   text strings        u and a quoted literal whose characters from U+0080
//                       are \xHH, \uHHHH or \UHHHHHHHH: u'D\xe9mo \u03a9'
//   tuples              (a, b) and (a,) and ()
//   lists               [a, b]
//   dictionaries        {k: v, k2: v2} in insertion order
//
// A container met again inside itself prints as [...], (...) or {...}.
// An item shared without a cycle is printed in full wherever it occurs.

#include <cstddef>
#include <optional>
#include <string>

#include "formats/stream_value.h"

namespace vantrel::formats {

std::string PrintStreamValue(const StreamValue& value);

// As PrintStreamValue, but gives up and answers nothing once the text would
// pass `max_bytes`. Items shared many times over can make the printed form
// of a small value enormous; callers that print outside input use this.
std::optional<std::string> PrintStreamValueWithin(const StreamValue& value, std::size_t max_bytes);

}  // namespace vantrel::formats
