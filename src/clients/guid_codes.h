#pragma once
// Compact GUID codes: the 26-symbol form in which identity files store a
// client's GUID (option "xguid").
//
// A code holds the GUID's 128 bits followed by two zero bits, written as 26
// base-32 symbols of `conversion`, most significant first. The letters I, O,
// Y and Z never occur.

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::clients {

// The 32 symbols in order of value; the first 16 are the hexadecimal digits.
inline constexpr std::string_view conversion = "0123456789ABCDEFGHJKLMNPQRSTUVWX";

// A fresh GUID in the text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// with upper-case digits. Throws std::runtime_error when the platform gives
// no randomness.
std::string getGUID();

// The compact code of a GUID text. Only the hexadecimal digits of `guid`
// count, in text order and in either case; braces, hyphens and anything else
// fall away. No value when the text holds 22 or fewer hexadecimal digits.
// Texts of 23 to 31 digits are read as groups of ten digits after eight
// zeros are appended, the last group short, as the host's conversion reads
// them. Of longer texts the 33rd digit fills the two low bits of the last
// symbol (which convertx ignores) and later digits are dropped.
std::optional<std::string> xconvert(std::string_view guid);

// The GUID text of a compact code, the inverse of xconvert. Makes no checks
// and never fails: lower-case letters count as their upper-case forms, a
// symbol outside `conversion` counts as "0", a short code is filled up with
// "0" symbols, and symbols after the 26th (and the two low bits of the 26th)
// do not affect the result.
std::string convertx(std::string_view compr);

// Whether every symbol of `code` is in `conversion` (either case); for
// callers that take codes from people rather than from xconvert.
bool IsCompactCode(std::string_view code);

}  // namespace vantrel::clients
