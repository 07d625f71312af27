#include "formats/stream_literal.h"

#include <array>

#include "platform/utf8.h"

namespace vantrel::formats::detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that a literal writes as themselves, whatever the quote.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  // Printable ASCII from 0x20 to 0x7E, except backslash and both quotes. Every other byte,
  // including all from 0x80, is false here and goes through an escape.
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '\\' && c != '\'' && c != '"';
  return plain;
}();

char ChooseQuote(std::string_view data) {
  // Double quotes are used only when they avoid an escape. "it's" holds a single quote and no
  // double one, so it is quoted with ". A string holding both kinds, or neither, gets single
  // quotes, and any single quote inside is escaped.
  return data.find('\'') != std::string_view::npos && data.find('"') == std::string_view::npos
             ? '"'
             : '\'';
}

void AppendHexEscape(std::string& out, char letter, char32_t code, int digits) {
  out.push_back('\\');
  out.push_back(letter);
  // Writes `digits` hexadecimal digits, most significant first: code 0xE9 with 2 digits takes
  // shift 4 and then shift 0, giving \xe9.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 15]);
}

// One character below 0x80 inside a literal quoted with `quote`.
void AppendAsciiEscaped(std::string& out, unsigned char c, char quote) {
  if (kPlainBytes[c]) {
    out.push_back(static_cast<char>(c));
    return;
  }
  switch (c) {
    case '\\': out += "\\\\"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\'':
    case '"':
      // Only the quote that encloses the literal needs a backslash; the other quote is written as
      // it stands.
      if (c == static_cast<unsigned char>(quote)) out.push_back('\\');
      out.push_back(static_cast<char>(c));
      return;
    default:
      // The remaining control bytes and 0x7F, for example byte 0x01 as \x01.
      AppendHexEscape(out, 'x', c, 2);
  }
}

}  // namespace

void AppendQuotedLiteral(std::string& out, std::string_view bytes) {
  const char quote = ChooseQuote(bytes);
  out.reserve(out.size() + bytes.size() + 2);
  out.push_back(quote);
  std::size_t start = 0;
  // Plain bytes are not copied one at a time. `start` marks the first byte of the current plain
  // run, and the whole run is appended in one piece when an escape or the end is reached.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (kPlainBytes[c]) continue;
    out.append(bytes, start, i - start);
    if (c >= 0x80) {
      AppendHexEscape(out, 'x', c, 2);
    } else {
      AppendAsciiEscaped(out, c, quote);
    }
    start = i + 1;
  }
  out.append(bytes, start, bytes.size() - start);
  out.push_back(quote);
}

void AppendQuotedText(std::string& out, std::string_view utf8) {
  const char quote = ChooseQuote(utf8);
  out.push_back(quote);
  std::size_t at = 0;
  while (at < utf8.size()) {
    const char32_t code = platform::NextCodePoint(utf8, at);
    // Code points below 0x7F follow the byte-literal rules. 0x7F itself and U+0080 to U+00FF
    // become \xHH, so é is written as \xe9, and U+1F600 as \U0001f600.
    if (code < 0x7F) {
      AppendAsciiEscaped(out, static_cast<unsigned char>(code), quote);
    } else if (code <= 0xFF) {
      AppendHexEscape(out, 'x', code, 2);
    } else if (code <= 0xFFFF) {
      AppendHexEscape(out, 'u', code, 4);
    } else {
      AppendHexEscape(out, 'U', code, 8);
    }
  }
  out.push_back(quote);
}

void AppendEscapedText(std::string& out, std::string_view utf8) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    // Fast path: ASCII other than backslash and LF is copied without decoding.
    if (byte < 0x80 && byte != '\\' && byte != '\n') {
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    const char32_t code = platform::NextCodePoint(utf8, at);
    if (code == '\\' || code == '\n') {
      AppendHexEscape(out, 'u', code, 4);
    } else if (code <= 0xFF) {
      // U+0080 to U+00FF are written as one Latin-1 byte, not as their two UTF-8 bytes.
      out.push_back(static_cast<char>(code));
    } else if (code <= 0xFFFF) {
      AppendHexEscape(out, 'u', code, 4);
    } else {
      const char32_t offset = code - 0x10000;
      AppendHexEscape(out, 'u', 0xD800 + (offset >> 10), 4);
      AppendHexEscape(out, 'u', 0xDC00 + (offset & 0x3FF), 4);
    }
  }
}

}  // namespace vantrel::formats::detail
