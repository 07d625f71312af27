/*
 * Converts text between Windows-1252 host bytes and UTF-8. Bytes below 0x80 and from 0xA0 up are
 * their own code points; only 0x80..0x9F go through the kHigh table, in both directions. The UTF-8
 * decoding and encoding are left to DecodeUtf8 and AppendUtf8. CutForMessage bounds how much input
 * a message quotes.
 */
#include "platform/host_text.h"

#include <array>

#include "platform/utf8.h"

namespace vantrel::platform {
namespace {

// Windows-1252 bytes 0x80..0x9F. The undefined bytes map to the C1 control
// of the same value so that host data survives a trip through UTF-8.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t HostByteToCodePoint(unsigned char byte) noexcept {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

std::optional<unsigned char> CodePointToHostByte(char32_t code) noexcept {
  // Back from a character to a byte, the table is searched linearly: U+20AC is at index 0, which
  // gives 0x80. A C1 control that is absent from the table, such as U+0080, yields no value.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == code) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::string HostToUtf8(std::string_view host_bytes) {
  std::string out;
  // Each byte from 0x80 up grows to two or three UTF-8 bytes, so a quarter more is reserved as a
  // guess.
  out.reserve(host_bytes.size() + host_bytes.size() / 4);
  for (const char c : host_bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, HostByteToCodePoint(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

std::optional<std::size_t> FirstNonHostCharacter(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t code;
    const std::size_t used = DecodeUtf8(utf8, pos, code);
    // A return of 0 means the bytes at pos do not form a valid sequence, so that offset is
    // reported just like an unstorable character.
    if (used == 0 || !CodePointToHostByte(code)) return pos;
    pos += used;
  }
  return std::nullopt;
}

std::optional<std::string> Utf8ToHost(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // ASCII is copied without decoding, and one byte is consumed for it.
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      out.push_back(utf8[pos++]);
      continue;
    }
    char32_t code;
    const std::size_t used = DecodeUtf8(utf8, pos, code);
    if (used == 0) return std::nullopt;
    const std::optional<unsigned char> byte = CodePointToHostByte(code);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
    pos += used;
  }
  return out;
}

std::string CutForMessage(std::string_view input, std::size_t limit) {
  if (input.size() <= limit) return std::string(input);
  std::size_t cut = limit;
  // Never end inside a UTF-8 character; in host bytes this only shortens
  // the quote by a byte or three.
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(input[cut]) & 0xC0) == 0x80; ++back) --cut;
  return std::string(input.substr(0, cut)) + "... (" + std::to_string(input.size()) + " bytes)";
}

std::string AsciiLower(std::string_view text) {
  std::string lowered(text);
  // The char overload lowers only A to Z, so bytes from 0x80 up stay as they are.
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

}  // namespace vantrel::platform
