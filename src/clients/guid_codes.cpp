/*
 * Converts GUID texts to 26-symbol compact codes and back by reading the hexadecimal digits in
 * groups of ten. Each group is a 40-bit value written as eight 5-bit symbols of conversion, most
 * significant first. For 32-digit GUIDs, xconvert and convertx undo each other. HexValue and
 * SymbolValue answer -1 outside their alphabets: xconvert drops such characters beforehand, and
 * convertx reads them as zero.
 */
#include "clients/guid_codes.h"

#include <algorithm>
#include <cstdint>

#include "platform/guid.h"

namespace vantrel::clients {

namespace {

constexpr size_t kGroups = 4;
constexpr size_t kHexPerGroup = 10;     // 40 bits
constexpr size_t kSymbolsPerGroup = 8;  // 8 x 5 bits
// Four groups give 32 symbols; keeping 26 keeps 130 bits, which for a 32-digit GUID are its 128
// bits and two appended zero bits.
constexpr size_t kCodeLength = 26;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int SymbolValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const size_t position = conversion.find(c);
  return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

}  // namespace

std::string getGUID() { return platform::NewGuid(); }

std::optional<std::string> xconvert(std::string_view guid) {
  std::string digits;
  for (char c : guid) {
    if (HexValue(c) >= 0) digits += c;
  }
  // Eight zeros pad a 32-digit GUID to 40 digits, four full groups. Example: a GUID ending in 1
  // puts that digit second in group four, so the value is 1 shifted left 32 and the code is 25
  // zeros then 4.
  digits.append(8, '0');
  // Groups are cut from the front; a text of 22 digits or fewer leaves the
  // fourth group empty.
  if (digits.size() <= kHexPerGroup * (kGroups - 1)) return std::nullopt;
  std::string code;
  for (size_t group = 0; group < kGroups; ++group) {
    const std::string_view hex = std::string_view(digits).substr(group * kHexPerGroup, kHexPerGroup);
    uint64_t value = 0;
    for (char c : hex) value = value * 16 + static_cast<uint64_t>(HexValue(c));
    for (size_t symbol = 0; symbol < kSymbolsPerGroup; ++symbol) {
      const unsigned shift = static_cast<unsigned>(5 * (kSymbolsPerGroup - 1 - symbol));
      code += conversion[(value >> shift) & 31];
    }
  }
  code.resize(kCodeLength);
  return code;
}

std::string convertx(std::string_view compr) {
  std::string symbols(compr.substr(0, std::min(compr.size(), kGroups * kSymbolsPerGroup)));
  // Padding to 32 symbols yields 40 hex digits, of which only the first 32 reach the GUID text.
  symbols.resize(kGroups * kSymbolsPerGroup, '0');
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (size_t group = 0; group < kGroups; ++group) {
    uint64_t value = 0;
    for (size_t symbol = 0; symbol < kSymbolsPerGroup; ++symbol) {
      const int symbol_value = SymbolValue(symbols[group * kSymbolsPerGroup + symbol]);
      value = value * 32 + static_cast<uint64_t>(symbol_value < 0 ? 0 : symbol_value);
    }
    for (size_t digit = 0; digit < kHexPerGroup; ++digit) {
      const unsigned shift = static_cast<unsigned>(4 * (kHexPerGroup - 1 - digit));
      digits += kHex[(value >> shift) & 15];
    }
  }
  return "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
         digits.substr(16, 4) + "-" + digits.substr(20, 12) + "}";
}

// An empty code passes, since the loop finds no symbol to reject.
bool IsCompactCode(std::string_view code) {
  for (char c : code) {
    if (SymbolValue(c) < 0) return false;
  }
  return true;
}

}  // namespace vantrel::clients
