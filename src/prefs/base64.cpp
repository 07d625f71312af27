/*
 * Converts between bytes and Base64 text with the alphabet below and "=" padding. EncodeBase64
 * turns each three bytes into four characters. DecodeBase64 reads characters through the kDecode
 * table, which is built at compile time. It gathers them into 24-bit groups and gives up to three
 * bytes for each complete group.
 */
#include "prefs/base64.h"

#include <array>

namespace vantrel::prefs {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> DecodeTable() {
  std::array<int, 256> table{};
  // Every byte outside the alphabet stays -1, which DecodeBase64 takes as a character to skip; "="
  // also stays -1 but is tested before the table is read.
  for (int& entry : table) entry = -1;
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}

constexpr std::array<int, 256> kDecode = DecodeTable();

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += kAlphabet[group >> 6 & 63];
    out += kAlphabet[group & 63];
  }
  // One or two bytes remain when the size is not a multiple of three; the lone byte "M" (77) gives
  // the group 77 << 16, hence the digits 19 and 16, "TQ" and then "==".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  unsigned group = 0;
  int count = 0;    // characters in the current group, padding included
  int padding = 0;  // "=" seen so far; only more "=" may follow one
  for (const char c : text) {
    if (c == '=') {
      // Padding stands only in the third or fourth place of a group.
      if (count < 2) return std::nullopt;
      ++padding;
      ++count;
    } else {
      const int digit = kDecode[static_cast<unsigned char>(c)];
      if (digit < 0) continue;
      if (padding > 0) return std::nullopt;
      group = group << 6 | static_cast<unsigned>(digit);
      ++count;
    }
    // The missing low digits of a padded group are shifted in as zeros: "TQ==" holds the digits 19
    // and 16, shifted up by 12 bits, and only its top byte, 77 ("M"), is kept.
    if (count == 4) {
      if (padding > 2) return std::nullopt;
      group <<= 6 * padding;
      out += static_cast<char>(group >> 16 & 0xFF);
      if (padding < 2) out += static_cast<char>(group >> 8 & 0xFF);
      if (padding < 1) out += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
      if (padding > 0) padding = 3;  // a full padded group ends the data
    }
  }
  // A group cut short, such as "TQ" without its padding, is refused.
  if (count != 0) return std::nullopt;
  return out;
}

}  // namespace vantrel::prefs
