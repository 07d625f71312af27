// Host text: the cut that keeps messages quoting input small, and the
// code-page conversions as the rest of the program meets them.

#include "platform/host_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::platform {
namespace {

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
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(CodePointToHostByte(HostByteToCodePoint(static_cast<unsigned char>(byte))), byte);
  }
}

// Letter case and white space are ASCII's alone: a host byte from 0x80
// (an accented letter in Windows-1252) is neither, whatever the locale.
TEST(HostTextTest, LetterCaseAndWhiteSpaceAreAsciiOnly) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const char expected = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : c;
    EXPECT_EQ(AsciiLower(c), expected) << byte;
    EXPECT_EQ(IsWhiteSpace(c), std::string_view(" \t\n\r\v\f").find(c) != std::string_view::npos) << byte;
  }
  EXPECT_EQ(AsciiLower("Zo\xCB BOB"), "zo\xCB bob");
}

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

INSTANTIATE_TEST_SUITE_P(Rows, TrimTest,
                         ::testing::Values(TrimRow{"Empty", "", "", ""},
                                           TrimRow{"OnlyBlanks", " \t ", "", ""},
                                           TrimRow{"LineEndsStayForBlanks", "\r\n a b \r\n", "a b", "\r\n a b \r\n"},
                                           TrimRow{"InnerKept", "\t a  b\t", "a  b", "a  b"},
                                           TrimRow{"NoBreakSpaceIsNoBlank", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
                                           TrimRow{"FormFeedAndVerticalTab", "\f\vx\v", "x", "\f\vx\v"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
