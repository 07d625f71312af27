// Host text: the cut that keeps messages quoting input small, the trims,
// and the code-page conversions, every host byte both ways.

#include "platform/host_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace vantrel::platform {
namespace {

// One cut case: the input, the limit in bytes, and the exact quote expected.
struct CutRow {
  const char* name;
  std::string input;
  std::size_t limit;
  std::string quoted;
};

void PrintTo(const CutRow& row, std::ostream* os) { *os << row.name; }

class CutForMessageTest : public ::testing::TestWithParam<CutRow> {};

TEST_P(CutForMessageTest, QuotesABoundedPart) {
  EXPECT_EQ(CutForMessage(GetParam().input, GetParam().limit), GetParam().quoted);
}

// Past the limit the quote keeps the first limit bytes and then names the full input length. For
// example, 201 'x' with limit 200 gives 200 'x' plus "... (201 bytes)". In the last row, E9
// followed by E9 is no complete UTF-8 character, so the cut is not moved back and falls right at
// the limit.
INSTANTIATE_TEST_SUITE_P(
    Rows, CutForMessageTest,
    ::testing::Values(CutRow{"ShortInputWhole", "a line", 200, "a line"},
                      CutRow{"ExactlyAtTheLimitWhole", std::string(200, 'x'), 200, std::string(200, 'x')},
                      CutRow{"OneOverIsCutWithItsLength", std::string(201, 'x'), 200,
                             std::string(200, 'x') + "... (201 bytes)"},
                      CutRow{"EmptyStaysEmpty", "", 200, ""},
                      // "é" is C3 A9: a cut after C3 would leave half a character.
                      CutRow{"NeverSplitsAUtf8Character", "ab\xC3\xA9" "cd", 3, "ab... (6 bytes)"},
                      CutRow{"HostBytesCutAtTheLimit", "ab\xE9\xE9" "cd", 3, "ab\xE9... (6 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

// 100u << 20 is 104857600 bytes of ASCII. The default limit therefore cuts at exactly
// kQuotedInputLimit, and the suffix reports the whole length.
TEST(CutForMessageTest, AHundredMegabyteLineGivesAShortQuote) {
  const std::string line(100u << 20, 'q');
  const std::string quoted = CutForMessage(line);
  EXPECT_LE(quoted.size(), kQuotedInputLimit + 32);
  EXPECT_EQ(quoted.substr(kQuotedInputLimit), "... (104857600 bytes)");
}

TEST(HostTextTest, TextStringsMeetHostBytes) {
  EXPECT_EQ(Utf8ToHost("Zo\xC3\xAB"), "Zo\xEB");
  EXPECT_EQ(Utf8ToHost("\xE2\x82\xAC"), "\x80");            // the euro sign
  EXPECT_EQ(Utf8ToHost("\xC2\x81"), "\x81");                // an undefined byte's stand-in
  EXPECT_EQ(Utf8ToHost("\xC5\x82"), std::nullopt);          // "ł" has no byte
  EXPECT_EQ(FirstNonHostCharacter("ab\xC5\x82"), 2u);
  EXPECT_EQ(HostToUtf8("Strings \xFC"), "Strings \xC3\xBC");
  // Every byte goes to its code point and back to itself.
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(CodePointToHostByte(HostByteToCodePoint(static_cast<unsigned char>(byte))), byte);
  }
}

// Letter case and white space are ASCII's alone: a host byte from 0x80
// (an accented letter in Windows-1252) is neither, whatever the locale.
TEST(HostTextTest, LetterCaseAndWhiteSpaceAreAsciiOnly) {
  // Only 'A' through 'Z' change case, by adding 32 ('A' 65 becomes 'a' 97). White space is exactly
  // the six ASCII characters listed, so no byte from 0x80 up is either.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const char expected = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : c;
    EXPECT_EQ(AsciiLower(c), expected) << byte;
    EXPECT_EQ(IsWhiteSpace(c), std::string_view(" \t\n\r\v\f").find(c) != std::string_view::npos) << byte;
  }
  EXPECT_EQ(AsciiLower("Zo\xCB BOB"), "zo\xCB bob");
}

// Text, then what TrimWhiteSpace and TrimBlanks are each expected to leave.
struct TrimRow {
  const char* name;
  std::string_view text;
  std::string_view white_space;  // TrimWhiteSpace
  std::string_view blanks;       // TrimBlanks
};

void PrintTo(const TrimRow& row, std::ostream* out) { *out << row.name; }

class TrimTest : public ::testing::TestWithParam<TrimRow> {};

TEST_P(TrimTest, CutsOnlyItsOwnCharacters) {
  EXPECT_EQ(TrimWhiteSpace(GetParam().text), GetParam().white_space);
  EXPECT_EQ(TrimBlanks(GetParam().text), GetParam().blanks);
}

// From these rows, TrimWhiteSpace also drops CR, LF, form feed and vertical tab, while TrimBlanks
// drops only spaces and tabs. Inner runs and the no-break byte A0 are untouched by both.
INSTANTIATE_TEST_SUITE_P(Rows, TrimTest,
                         ::testing::Values(TrimRow{"Empty", "", "", ""},
                                           TrimRow{"OnlyBlanks", " \t ", "", ""},
                                           TrimRow{"LineEndsStayForBlanks", "\r\n a b \r\n", "a b", "\r\n a b \r\n"},
                                           TrimRow{"InnerKept", "\t a  b\t", "a  b", "a  b"},
                                           TrimRow{"NoBreakSpaceIsNoBlank", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
                                           TrimRow{"FormFeedAndVerticalTab", "\f\vx\v", "x", "\f\vx\v"}),
                         [](const auto& info) { return std::string(info.param.name); });


// Every host byte, both ways: the character Windows-1252 gives it (the five
// bytes it leaves undefined stand for the C1 control of the same number),
// its UTF-8 form, and back to the same byte. The expected characters of
// 0x80 to 0x9F are written out here rather than taken from the module.
constexpr char32_t kWindows1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

struct HostByteRow {
  unsigned char byte;
  char32_t character;
};

void PrintTo(const HostByteRow& row, std::ostream* out) { *out << static_cast<int>(row.byte); }

// Builds all 256 rows. Bytes below 0x80 and from 0xA0 up expect the code point of the same number
// (0xE9 expects U+00E9); bytes 0x80 to 0x9F take their entry from the table above, at index byte -
// 0x80.
std::vector<HostByteRow> AllHostBytes() {
  std::vector<HostByteRow> rows;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t character = byte >= 0x80 && byte < 0xA0 ? kWindows1252From80[byte - 0x80] : char32_t(byte);
    rows.push_back({static_cast<unsigned char>(byte), character});
  }
  return rows;
}

// Row names must be unique identifiers, so each carries two hex digits. A byte from 0x80 to 0x9F
// whose table entry equals its own number is labelled undefined (0x81 gives
// "Undefined81KeptAsC1Control"), other bytes in that range "CodePage", and bytes from 0xA0
// "Latin1".
std::string RowName(const HostByteRow& row) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name{kHex[row.byte >> 4], kHex[row.byte & 15]};
  if (row.byte < 0x80) return "Ascii" + name;
  if (row.character == row.byte && row.byte < 0xA0) return "Undefined" + name + "KeptAsC1Control";
  if (row.byte < 0xA0) return "CodePage" + name;
  return "Latin1" + name;
}

class EveryHostByteTest : public ::testing::TestWithParam<HostByteRow> {};

TEST_P(EveryHostByteTest, GoesToItsCharacterAndComesBack) {
  const HostByteRow& row = GetParam();
  const std::string byte(1, static_cast<char>(row.byte));
  std::string utf8;
  // AppendUtf8 comes from a separate header, so the expected UTF-8 does not depend on HostToUtf8
  // itself.
  AppendUtf8(utf8, row.character);
  EXPECT_EQ(HostByteToCodePoint(row.byte), row.character);
  EXPECT_EQ(CodePointToHostByte(row.character), row.byte);
  EXPECT_EQ(HostToUtf8(byte), utf8);
  EXPECT_EQ(Utf8ToHost(utf8), byte);
  // A converted host byte must never be reported as refusable.
  EXPECT_EQ(FirstNonHostCharacter(utf8), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Windows1252, EveryHostByteTest, ::testing::ValuesIn(AllHostBytes()),
                         [](const auto& info) { return RowName(info.param); });

// Each byte is converted alone, then all 256 joined in order, so the conversion also holds for a
// string with every byte side by side.
TEST(HostText, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = HostToUtf8(one);
    EXPECT_EQ(FirstNonHostCharacter(utf8), std::nullopt) << "byte " << b;
    EXPECT_EQ(Utf8ToHost(utf8), one) << "byte " << b;
    all += one;
  }
  EXPECT_EQ(Utf8ToHost(HostToUtf8(all)), all);
}

// Compares all 32640 pairs; ASSERT stops at the first two bytes that share a character.
TEST(HostText, DistinctBytesGiveDistinctCharacters) {
  for (int a = 0; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      ASSERT_NE(HostToUtf8(std::string(1, static_cast<char>(a))), HostToUtf8(std::string(1, static_cast<char>(b))))
          << a << " and " << b;
    }
  }
}

struct ByteCase {
  const char* name;
  unsigned char byte;
  const char* utf8;
};

// Rows print as their names in test output.
void PrintTo(const ByteCase& row, std::ostream* out) { *out << row.name; }

class HostByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(HostByteTest, MapsToTheCodePageCharacter) {
  const ByteCase& c = GetParam();
  EXPECT_EQ(HostToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
}

// Spot checks, including the undefined bytes, each of which comes out as the two-byte form C2
// followed by that byte.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, HostByteTest,
    ::testing::Values(ByteCase{"Ascii", 0x41, "A"},
                      ByteCase{"Euro", 0x80, "\xE2\x82\xAC"}, ByteCase{"Undefined81KeepsItsValue", 0x81, "\xC2\x81"},
                      ByteCase{"Undefined8D", 0x8D, "\xC2\x8D"}, ByteCase{"Undefined8F", 0x8F, "\xC2\x8F"},
                      ByteCase{"Undefined90", 0x90, "\xC2\x90"}, ByteCase{"Undefined9D", 0x9D, "\xC2\x9D"},
                      ByteCase{"LeftDoubleQuote", 0x93, "\xE2\x80\x9C"}, ByteCase{"YDiaeresis9F", 0x9F, "\xC5\xB8"},
                      ByteCase{"NoBreakSpace", 0xA0, "\xC2\xA0"}, ByteCase{"LatinSmallYDiaeresis", 0xFF, "\xC3\xBF"},
                      ByteCase{"Trademark", 0x99, "\xE2\x84\xA2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The strings are built with an explicit length of 3, so the NUL is part of the content rather
// than its end.
TEST(HostText, NulByteMapsToNul) { EXPECT_EQ(HostToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3)); }

// The offset is in bytes, counted from the start of the UTF-8 input.
struct RefusalCase {
  const char* name;
  std::string utf8;
  std::size_t offset;  // of the first character refused
};

// Rows print as their names in test output.
void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class HostRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The whole string is refused, and the offset points at the first byte of the offending character.
TEST_P(HostRefusalTest, IsRefusedWhereItStarts) {
  const RefusalCase& c = GetParam();
  EXPECT_FALSE(Utf8ToHost(c.utf8).has_value());
  EXPECT_EQ(FirstNonHostCharacter(c.utf8), c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Windows1252, HostRefusalTest,
    ::testing::Values(RefusalCase{"GreekOmega", "ab\xCE\xA9", 2}, RefusalCase{"Emoji", "x\xF0\x9F\x98\x80", 1},
                      RefusalCase{"C1ControlWithoutAByte", "\xC2\x80", 0},
                      RefusalCase{"LoneContinuationByte", "ok\x80", 2}, RefusalCase{"OverlongSlash", "\xC0\xAF", 0},
                      RefusalCase{"Surrogate", "\xED\xA0\x80", 0}, RefusalCase{"CutSequence", "abc\xE2\x82", 3},
                      RefusalCase{"AboveUnicode", "\xF4\x90\x80\x80", 0},
                      RefusalCase{"CyrillicAfterEuro", "\xE2\x82\xAC\xD0\x96", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain encoder kept separate from the module, used to walk all of Unicode. It relies on the
// caller to skip surrogates and stay at or below 0x10FFFF. For example, 0xE9 becomes 0xC0|3 and
// 0x80|0x29, which is C3 A9.
std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
  } else if (cp < 0x10000) {
    out += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<char>(0x80 | (cp & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
  }
  return out;
}

TEST(HostText, ExactlyTheCodePagesCharactersAreAcceptedAmongAllOfUnicode) {
  int accepted = 0;
  // 1114112 code points minus 2048 surrogates. Exactly 256 must be accepted, each as one byte that
  // converts back to the same UTF-8.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = EncodeUtf8(cp);
    const std::optional<std::string> host = Utf8ToHost(utf8);
    if (!host) continue;
    ++accepted;
    ASSERT_EQ(host->size(), 1u) << std::hex << static_cast<unsigned>(cp);
    ASSERT_EQ(HostToUtf8(*host), utf8) << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(accepted, 256);
}

// Covers 256 one-byte and 65536 two-byte strings; b = -1 stands for no second byte.
TEST(HostText, EveryShortByteStringIsEitherRefusedOrRoundTrips) {
  // Stands in for fuzzing the decoder: every string of one and two bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      std::string bytes(1, static_cast<char>(a));
      if (b >= 0) bytes.push_back(static_cast<char>(b));
      const std::optional<std::string> host = Utf8ToHost(bytes);
      const std::optional<std::size_t> bad = FirstNonHostCharacter(bytes);
      // The two functions must agree: a string accepted by one is never reported as refused by the
      // other.
      ASSERT_EQ(host.has_value(), !bad.has_value()) << a << " " << b;
      if (host) {
        ASSERT_EQ(HostToUtf8(*host), bytes) << a << " " << b;
      } else {
        // A refused string always reports an offset inside it.
        ASSERT_LT(*bad, bytes.size());
      }
    }
  }
}

// A mixed string of one-, two- and three-byte characters converts character by character into host
// bytes.
TEST(HostText, CodePageCharactersAreAccepted) {
  EXPECT_EQ(Utf8ToHost("\xE2\x82\xAC 5 \xC3\xA9t\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"),
            std::string("\x80 5 \xE9t\xE9 \x93q\x94"));
  EXPECT_EQ(FirstNonHostCharacter("plain text"), std::nullopt);
}

}  // namespace
}  // namespace vantrel::platform
