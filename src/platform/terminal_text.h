#pragma once
// Text bound for a terminal. Host names and titles are data: a control byte
// in them must not move the cursor, clear the screen or end a line.

#include <string>
#include <string_view>

namespace vantrel::platform {

// `text` with every byte below 0x20 and the byte 0x7F written as "\xNN"
// (two lower-case hexadecimal digits); every other byte is kept. A backslash
// is kept as it is, so the result is for reading, not for decoding back.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace vantrel::platform
