// Values of "user.DOSATTRIB": Wine's text and Samba's binary forms.

#include "platform/dos_attributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace vantrel::platform {
namespace {

using namespace std::string_literals;

// Two bytes with the low byte first, so 0x0104 gives 0x04 then 0x01; the headers and bodies of the
// binary rows are built from these.
std::string U16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Four bytes, low half first and then high half, which keeps the low-byte-first order of U16
// across all four bytes.
std::string U32(uint32_t value) { return U16(static_cast<uint16_t>(value)) + U16(static_cast<uint16_t>(value >> 16)); }

// Fills out a body; the rows that test a short body simply pass fewer of these.
std::string Zeros(size_t count) { return std::string(count, '\0'); }

// The text with its NUL, padding to 2, version and switch, padding to 4, body.
std::string SambaValue(const std::string& text, uint16_t version, uint16_t level, const std::string& body) {
  // The NUL is part of the value. With "0x2" the value is 4 bytes, already even. An empty text
  // gives 1 byte and then one pad byte.
  std::string value = text + '\0';
  if (value.size() % 2 != 0) value += '\0';
  // Empty text: 2 + 4 = 6 bytes, padded to 8. With "0x24": 5 bytes padded to 6, then 10, padded to
  // 12.
  value += U16(version) + U16(level);
  while (value.size() % 4 != 0) value += '\0';
  // The body is appended unchanged, so each row decides its own body length.
  return value + body;
}

// A value as a current Samba release writes it for a hidden archive file:
// empty text, version 4, flags "attributes and create time valid", 0x22.
const std::string kSambaVersion4 =
    "\0\0"s "\x04\0"s "\x04\0"s "\0\0"s "\x11\0\0\0"s "\x22\0\0\0"s + Zeros(16);

// A row expects nullopt when the parser must refuse the value outright.
struct ParseRow {
  const char* name;
  std::string value;
  std::optional<uint32_t> attributes;
};

// Rows print as their names in test output.
void PrintTo(const ParseRow& row, std::ostream* out) { *out << row.name; }

class ParseTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseTest, ParseDosAttributeValue) {
  EXPECT_EQ(ParseDosAttributeValue(GetParam().value), GetParam().attributes);
}

// Binary rows whose text and body disagree expect the body's bits: text "0x20" with body 0x26
// gives 0x26.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseTest,
    ::testing::Values(
        ParseRow{"WineHidden", "0x2", 0x2},
        ParseRow{"WineSystem", "0x4", 0x4},
        ParseRow{"WineHiddenSystem", "0x6", 0x6},
        ParseRow{"TrailingNul", "0x2\0"s, 0x2},
        ParseRow{"UpperCaseX", "0X6", 0x6},
        ParseRow{"UpperCaseHexDigits", "0x2A", 0x2A},
        ParseRow{"Decimal", "6", 6},
        ParseRow{"DecimalWithNul", "34\0"s, 34},
        ParseRow{"OldSambaTextOnly", "0x22\0"s, 0x22},
        ParseRow{"Empty", "", std::nullopt},
        ParseRow{"LoneNul", "\0"s, std::nullopt},
        ParseRow{"PrefixWithoutDigits", "0x", std::nullopt},
        ParseRow{"Word", "hidden", std::nullopt},
        ParseRow{"HexDigitsWithoutPrefix", "12ab", std::nullopt},
        ParseRow{"BlankInside", "0x 2", std::nullopt},
        ParseRow{"MoreThan32Bits", "0x100000000", std::nullopt},
        ParseRow{"SambaVersion1", SambaValue("0x2", 1, 1, U32(0x2) + Zeros(36)), 0x2},
        ParseRow{"SambaVersion2", SambaValue("0x6", 2, 2, U32(0) + U32(0x6) + Zeros(44)), 0x6},
        ParseRow{"SambaVersion3", SambaValue("0x24", 3, 3, U32(1) + U32(0x24) + Zeros(36)), 0x24},
        ParseRow{"SambaVersion4AsWritten", kSambaVersion4, 0x22},
        ParseRow{"SambaVersion5", SambaValue("", 5, 5, U32(0x11) + U32(0x4) + Zeros(8)), 0x4},
        ParseRow{"SambaBinaryWinsOverItsText", SambaValue("0x20", 3, 3, U32(1) + U32(0x26) + Zeros(36)), 0x26},
        ParseRow{"SambaSwitchDiffersFromVersion", SambaValue("", 4, 3, U32(1) + U32(0x2) + Zeros(16)), std::nullopt},
        ParseRow{"SambaUnknownVersion", SambaValue("", 6, 6, U32(1) + U32(0x2) + Zeros(16)), std::nullopt},
        ParseRow{"SambaCompatVersionInBinary", SambaValue("", 0xFFFF, 0xFFFF, U32(0x2)), std::nullopt},
        ParseRow{"SambaBodyCutShort", SambaValue("", 4, 4, U32(1) + U32(0x2) + Zeros(8)), std::nullopt},
        ParseRow{"SambaHeaderCutShort", "\0\0\x04\0\x04"s, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Every shorter prefix, the empty one included, must be refused rather than read past its end or
// taken as text. The final check shows the whole value is valid, so the refusals come from the
// cuts alone.
TEST(ParseDosAttributeValueTest, EveryCutOfABinaryValueIsRefused) {
  for (size_t length = 0; length < kSambaVersion4.size(); ++length) {
    EXPECT_EQ(ParseDosAttributeValue(kSambaVersion4.substr(0, length)), std::nullopt) << "cut at " << length;
  }
  EXPECT_EQ(ParseDosAttributeValue(kSambaVersion4), 0x22u);
}

// The format is lower-case hex after "0x" with no leading zeros (0x2A gives "0x2a"). The loop
// checks that parsing gives each value back, all 32 bits set included.
TEST(FormatDosAttributeValueTest, WritesWineText) {
  EXPECT_EQ(FormatDosAttributeValue(0x2), "0x2");
  EXPECT_EQ(FormatDosAttributeValue(0x6), "0x6");
  EXPECT_EQ(FormatDosAttributeValue(0x2A), "0x2a");
  for (const uint32_t bits : {0x1u, 0x2u, 0x4u, 0x6u, 0x22u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ParseDosAttributeValue(FormatDosAttributeValue(bits)), bits);
  }
}

}  // namespace
}  // namespace vantrel::platform
