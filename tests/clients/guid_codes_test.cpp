// Compact GUID codes: the worked example, the edge cases, and agreement with
// an independent 128-bit computation for many GUIDs.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "clients/guid_codes.h"
#include "platform/guid.h"

namespace vantrel::clients {
namespace {

constexpr char kExampleGuid[] = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
constexpr char kExampleCode[] = "04HLARU9MF6WW0938MKQKAWDVU";

// The code computed the other way round: the GUID as one 128-bit number,
// shifted left by two bits, written as 26 base-32 digits.
std::string CodeBy128BitShift(const platform::GuidBytes& bytes) {
  unsigned __int128 value = 0;
  for (uint8_t byte : bytes) value = (value << 8) | byte;
  std::string code(26, '?');
  // Digit d (0 the most significant) holds bits 129-5d..125-5d of
  // value << 2, that is bits 127-5d..123-5d of `value`; the last digit holds
  // the value's three lowest bits and the two appended zero bits.
  for (int digit = 25; digit >= 0; --digit) {
    const int low_bit = 5 * (25 - digit) - 2;  // position in `value` of the digit's lowest bit
    unsigned symbol;
    if (low_bit < 0) {
      symbol = static_cast<unsigned>((value << 2) & 31);
    } else {
      symbol = static_cast<unsigned>((value >> low_bit) & 31);
    }
    code[static_cast<size_t>(digit)] = conversion[symbol];
  }
  return code;
}

struct EncodeCase {
  const char* name;
  std::string guid;
  std::optional<std::string> code;
};

// Rows print as their names in test output.
void PrintTo(const EncodeCase& row, std::ostream* out) { *out << row.name; }

class XconvertTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(XconvertTest, GivesTheCode) { EXPECT_EQ(xconvert(GetParam().guid), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(
    Rows, XconvertTest,
    ::testing::Values(
        EncodeCase{"WorkedExample", kExampleGuid, kExampleCode},
        EncodeCase{"LowerCaseDigits", "{01234567-89ab-cdef-0123-456789abcdef}", kExampleCode},
        EncodeCase{"WithoutBracesAndHyphens", "0123456789ABCDEF0123456789ABCDEF", kExampleCode},
        EncodeCase{"OtherCharactersFallAway", " {01234567_89AB+CDEF 0123;456789ABCDEF} xyz ", kExampleCode},
        EncodeCase{"AllBitsSet", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", std::string(25, 'X') + "U"},
        EncodeCase{"AllBitsClear", "{00000000-0000-0000-0000-000000000000}", std::string(26, '0')},
        // The 33rd digit fills the two low bits of the last symbol; later ones are dropped.
        EncodeCase{"DigitsAfterThe32ndOnlyInLowBits", std::string(kExampleGuid) + "FFFF",
                   "04HLARU9MF6WW0938MKQKAWDVX"},
        EncodeCase{"DigitsAfterThe33rdIgnored", std::string(kExampleGuid) + "0FFFFFF", kExampleCode},
        EncodeCase{"TwentyTwoDigitsGiveNoValue", std::string(22, 'A'), std::nullopt},
        EncodeCase{"NoDigitsGiveNoValue", "{no-guid-here}", std::nullopt},
        EncodeCase{"EmptyGivesNoValue", "", std::nullopt},
        // 23 digits and the padding make 31: the third group is "FFF0000000",
        // the fourth the single last "0", each read as a number.
        EncodeCase{"TwentyThreeDigitsReadInGroups", std::string(23, 'F'),
                   std::string(18, 'X') + "Q" + std::string(7, '0')}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* name;
  std::string code;
  std::string guid;
};

// Rows print as their names in test output.
void PrintTo(const DecodeCase& row, std::ostream* out) { *out << row.name; }

class ConvertxTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ConvertxTest, GivesTheGuid) { EXPECT_EQ(convertx(GetParam().code), GetParam().guid); }

INSTANTIATE_TEST_SUITE_P(
    Rows, ConvertxTest,
    ::testing::Values(
        DecodeCase{"WorkedExample", kExampleCode, kExampleGuid},
        DecodeCase{"FurtherSymbolsIgnored", std::string(kExampleCode) + "XYZ123", kExampleGuid},
        DecodeCase{"LowBitsOfLastSymbolIgnored", "04HLARU9MF6WW0938MKQKAWDVX", kExampleGuid},
        DecodeCase{"AllBitsSet", std::string(25, 'X') + "U", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
        DecodeCase{"AllZero", std::string(26, '0'), "{00000000-0000-0000-0000-000000000000}"},
        DecodeCase{"LowerCaseReadAsUpperCase", "04hlaru9mf6ww0938mkqkawdvu", kExampleGuid},
        DecodeCase{"ShortCodeFilledWithZeros", "04HLARU9", "{01234567-8900-0000-0000-000000000000}"},
        DecodeCase{"SymbolOutsideAlphabetCountsAsZero", "O4HLARU9MF6WW0938MKQKAWDVU",
                   "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        DecodeCase{"EmptyCode", "", "{00000000-0000-0000-0000-000000000000}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuidCodeTest, AgreesWithTheShiftedNumberAndRoundTrips) {
  std::mt19937_64 random(42);
  for (int round = 0; round < 2000; ++round) {
    platform::GuidBytes bytes;
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    const std::string guid = platform::FormatGuid(bytes);
    const std::optional<std::string> code = xconvert(guid);
    ASSERT_TRUE(code.has_value()) << guid;
    EXPECT_EQ(*code, CodeBy128BitShift(bytes)) << guid;
    EXPECT_EQ(convertx(*code), guid);
  }
}

TEST(GuidCodeTest, FreshGuidsGiveTwentySixSymbolsOfTheAlphabet) {
  for (int round = 0; round < 200; ++round) {
    const std::string guid = getGUID();
    ASSERT_EQ(guid.size(), 38u) << guid;
    const std::optional<std::string> code = xconvert(guid);
    ASSERT_TRUE(code.has_value()) << guid;
    EXPECT_EQ(code->size(), 26u);
    EXPECT_EQ(code->find_first_of("IOYZ"), std::string::npos) << *code;
    EXPECT_TRUE(IsCompactCode(*code));
    EXPECT_EQ(convertx(*code), guid);
  }
}

TEST(GuidCodeTest, GetGuidUsesThePlatformSource) {
  platform::SetGuidSourceForTesting([] { return std::string(kExampleGuid); });
  const std::string guid = getGUID();
  platform::SetGuidSourceForTesting({});
  EXPECT_EQ(guid, kExampleGuid);
  EXPECT_EQ(xconvert(guid), kExampleCode);
}

TEST(GuidCodeTest, CompactCodeCheckAcceptsTheAlphabetInEitherCase) {
  EXPECT_TRUE(IsCompactCode(kExampleCode));
  EXPECT_TRUE(IsCompactCode("04hlaru9"));
  EXPECT_FALSE(IsCompactCode("04HLARU9MF6WW0938MKQKAWDVO"));
  EXPECT_FALSE(IsCompactCode("04HLARU9-MF6W"));
  EXPECT_FALSE(IsCompactCode("Z"));
}

}  // namespace
}  // namespace vantrel::clients
