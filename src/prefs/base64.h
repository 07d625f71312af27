#pragma once
// Base64 as the host's password values use it (the MIME alphabet with "="
// padding).

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::prefs {

// The encoding of `bytes` as one line, without a line break. Empty input
// gives an empty text.
std::string EncodeBase64(std::string_view bytes);

// The decoded bytes. Characters outside the alphabet (line breaks, blanks,
// anything else) are skipped; the remaining characters must form complete
// groups of four, with "=" only as padding at the very end (at most two, in
// the last group). No value when they do not.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace vantrel::prefs
