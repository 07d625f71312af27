#pragma once
// UTF-8 helpers shared by the object stream reader, writer and printer.
// Internal to src/formats.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::formats::detail {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates
// (U+D800 to U+DFFF), nothing above U+10FFFF, no cut sequence.
bool IsValidUtf8(std::string_view bytes) noexcept;

// Decodes the code point at `position` of well-formed UTF-8 and advances
// `position` past it. Only for text already checked with IsValidUtf8.
inline char32_t NextCodePoint(std::string_view utf8, std::size_t& position) noexcept {
  const auto byte = static_cast<unsigned char>(utf8[position]);
  if (byte < 0x80) {
    ++position;
    return byte;
  }
  const auto continuation = [&](std::size_t at) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf8[at]) & 0x3F);
  };
  if (byte < 0xE0) {
    const char32_t code = (static_cast<char32_t>(byte & 0x1F) << 6) | continuation(position + 1);
    position += 2;
    return code;
  }
  if (byte < 0xF0) {
    const char32_t code = (static_cast<char32_t>(byte & 0x0F) << 12) |
                          (continuation(position + 1) << 6) | continuation(position + 2);
    position += 3;
    return code;
  }
  const char32_t code = (static_cast<char32_t>(byte & 0x07) << 18) |
                        (continuation(position + 1) << 12) |
                        (continuation(position + 2) << 6) | continuation(position + 3);
  position += 4;
  return code;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The number of code points in well-formed UTF-8, counting no further than
// `limit` (the memo rule only asks whether a text has two or more).
inline std::size_t CountCodePoints(std::string_view utf8, std::size_t limit) noexcept {
  std::size_t count = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count >= limit) return count;
  }
  return count;
}

}  // namespace vantrel::formats::detail
