#pragma once
// The program's one UTF-8 codec: validation, decoding, encoding and counting.
// Strict UTF-8 throughout: no overlong forms, no surrogates (U+D800 to
// U+DFFF), nothing above U+10FFFF, no cut sequence. Pure functions on bytes;
// nothing here touches the system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::platform {

// True when `bytes` is well-formed UTF-8. Runs of ASCII are skipped eight
// bytes at a time.
bool IsValidUtf8(std::string_view bytes) noexcept;

// Decodes the character that starts at byte `position` of `text` (any bytes)
// into `code`. Returns its length in bytes (1 to 4), or 0 when the bytes there
// are not a well-formed character (`code` is then unspecified).
// Requires position < text.size().
inline std::size_t DecodeUtf8(std::string_view text, std::size_t position, char32_t& code) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(position);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length;
  char32_t least;  // the smallest code of this length; below it is an overlong form
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - position < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(position + i);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Decodes the character at `position` of text already known to be
// well-formed (checked with IsValidUtf8) and advances `position` past it.
// Does no checks: on other bytes the result is meaningless, though every
// read stays within the next four bytes.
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

// Appends the UTF-8 form of `code`, which must be at most U+10FFFF and not a
// surrogate.
inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 2);
  } else if (code < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | (code >> 12)),
                          static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[] = {static_cast<char>(0xF0 | (code >> 18)),
                          static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                          static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 4);
  }
}

// The number of characters in well-formed UTF-8, counting no further than
// `limit` (a caller that only asks "two or more?" passes 2).
inline std::size_t CountCodePoints(std::string_view utf8, std::size_t limit = SIZE_MAX) noexcept {
  std::size_t count = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count >= limit) return count;
  }
  return count;
}

}  // namespace vantrel::platform
