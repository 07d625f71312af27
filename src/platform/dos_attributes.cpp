/*
 * Reads the user.DOSATTRIB value in either Wine's text form or Samba's binary form, and writes
 * attributes back as Wine's text. ParseDosAttributeValue picks the form by where the first NUL
 * falls. For the binary form it reads the version and its repeated switch with ReadLittleEndian,
 * then takes that version's fixed layout from LayoutOf to find the attributes word. The value's
 * length is checked against each offset before any byte is read.
 */
#include "platform/dos_attributes.h"

#include <cstddef>
#include <cstdio>

namespace vantrel::platform {

namespace {

// "0x" + hex digits, or decimal digits; nothing else, and it must fit 32 bits.
std::optional<uint32_t> ParseNumberText(std::string_view text) {
  // One trailing NUL is dropped first, so "0x6" followed by a NUL reads as 6.
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  uint64_t value = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      value = value * 16 + static_cast<uint64_t>(digit);
      // Checked after every digit, so the 64-bit accumulator is refused as soon as it passes 32
      // bits and never overflows.
      if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

uint32_t ReadLittleEndian(std::string_view bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return value;
}

// Rounds up to a multiple: AlignUp(5, 4) is 8, AlignUp(8, 4) stays 8.
size_t AlignUp(size_t offset, size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

struct InfoLayout {
  size_t attributes_offset;  // within the info structure
  size_t minimum_size;       // its fixed part, which must be present
};

// The fixed part of each version's info structure: uint32 fields, 64-bit
// sizes and NT times, all aligned to 4 in this encoding. Version 2 ends in a
// name that is not needed here.
std::optional<InfoLayout> LayoutOf(uint32_t version) {
  switch (version) {
    case 1: return InfoLayout{0, 4 + 4 + 8 + 8 + 8 + 8};
    case 2: return InfoLayout{4, 4 + 4 + 4 + 8 + 8 + 8 + 8 + 8};
    case 3: return InfoLayout{4, 4 + 4 + 4 + 8 + 8 + 8 + 8};
    case 4: return InfoLayout{4, 4 + 4 + 8 + 8};
    case 5: return InfoLayout{4, 4 + 4 + 8};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<uint32_t> ParseDosAttributeValue(std::string_view value) {
  const size_t nul = value.find('\0');
  // No NUL at all, or a NUL as the last byte only, is the text form (Wine's, or old Samba's text
  // alone).
  if (nul == std::string_view::npos || nul + 1 == value.size()) return ParseNumberText(value);

  // Example: for the text "0x6" the NUL is at 3, so the version starts at AlignUp(4, 2) = 4 and
  // the info at AlignUp(8, 4) = 8.
  size_t offset = AlignUp(nul + 1, 2);
  if (offset + 4 > value.size()) return std::nullopt;
  const uint32_t version = ReadLittleEndian(value, offset, 2);
  const uint32_t level = ReadLittleEndian(value, offset + 2, 2);
  if (level != version) return std::nullopt;
  const std::optional<InfoLayout> layout = LayoutOf(version);
  if (!layout) return std::nullopt;
  offset = AlignUp(offset + 4, 4);
  // Tested as a subtraction after checking offset, so offset plus minimum_size is never computed
  // and cannot wrap.
  if (value.size() < offset || value.size() - offset < layout->minimum_size) return std::nullopt;
  return ReadLittleEndian(value, offset + layout->attributes_offset, 4);
}

std::string FormatDosAttributeValue(uint32_t attributes) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes));
  return text;
}

}  // namespace vantrel::platform
