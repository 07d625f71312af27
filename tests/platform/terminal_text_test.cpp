// Escaping text for a terminal: one row per kind of character that a
// terminal or viewer would act on, and the plain text that must pass.

#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_text.h"
#include "platform/utf8.h"

namespace vantrel::platform {
namespace {

// One row: name labels the test, input holds raw bytes and expected holds the escaped text.
struct EscapeCase {
  const char* name;
  std::string input;
  std::string expected;
};

class EscapeControlCharactersTest : public testing::TestWithParam<EscapeCase> {};

// Every row checks both the returning form and the appending form, and the appending form must
// keep what the string already held.
TEST_P(EscapeControlCharactersTest, ShowsTheEscape) {
  const std::string shown = EscapeControlCharacters(GetParam().input);
  EXPECT_EQ(shown, GetParam().expected);
  EXPECT_TRUE(IsValidUtf8(shown));
  std::string appended = "kept ";
  AppendEscapedControlCharacters(appended, GetParam().input);
  EXPECT_EQ(appended, "kept " + GetParam().expected);
}

const EscapeCase kEscapeCases[] = {
    {"PlainAsciiUnchanged", "Beta plan 2", "Beta plan 2"},
    {"BackslashUnchanged", "C:\\Arvel\\x1B", "C:\\Arvel\\x1B"},
    {"AccentedTextUnchanged", "Plan caf\xC3\xA9 \xE4\xB8\xAD", "Plan caf\xC3\xA9 \xE4\xB8\xAD"},
    {"EscapeStartsNoSequence", "a\x1B[2Jb", "a\\x1B[2Jb"},
    {"CarriageReturnShown", "shown\rhidden", "shown\\rhidden"},
    {"LineFeedShownTabKept", "one\ntwo\tthree", "one\\ntwo\tthree"},
    {"NulShown", std::string("a\0b", 3), "a\\x00b"},
    {"BellAndDelete", "\x07\x7F", "\\x07\\x7F"},
    {"C1ControlAsCharacter", "a\xC2\x9B" "31mb", "a\\u009B31mb"},
    {"C1NextLine", "\xC2\x85", "\\u0085"},
    {"BidiOverride", "abc\xE2\x80\xAE" "fed", "abc\\u202Efed"},
    {"BidiIsolate", "\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
    {"LineSeparator", "\xE2\x80\xA8", "\\u2028"},
    {"StrayHostByteAsHex", "caf\xE9", "caf\\xE9"},
    {"RawC1ByteAsHex", "\x9B" "2J", "\\x9B2J"},
    {"CutSequenceAsHex", "ab\xE4\xB8", "ab\\xE4\\xB8"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, EscapeControlCharactersTest, testing::ValuesIn(kEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// All 65536 two-byte inputs, valid UTF-8 or not, are escaped and checked; any failure prints the
// two input bytes.
TEST(EscapeControlCharacters, NoControlByteSurvivesAnyTwoByteInput) {
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      const std::string input{static_cast<char>(first), static_cast<char>(second)};
      const std::string shown = EscapeControlCharacters(input);
      ASSERT_TRUE(IsValidUtf8(shown)) << first << " " << second;
      for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        // No C0 control byte other than tab, and no DEL, may be left in the output.
        ASSERT_FALSE((byte < 0x20 && c != '\t') || byte == 0x7F) << first << " " << second;
      }
      for (std::size_t at = 0; at + 1 < shown.size(); ++at) {
        const auto lead = static_cast<unsigned char>(shown[at]);
        const auto next = static_cast<unsigned char>(shown[at + 1]);
        // C2 followed by 80 to 9F is the UTF-8 form of a C1 control, so no such pair may be left
        // either.
        ASSERT_FALSE(lead == 0xC2 && next >= 0x80 && next <= 0x9F) << first << " " << second;
      }
    }
  }
}

// Host bytes for a terminal in one step give what converting and then
// escaping gives: every pair of bytes, and runs of plain text around them.
TEST(AppendHostTextForTerminal, EqualsConvertingThenEscapingForAnyTwoBytes) {
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      // The pair sits between plain text and a tab, so a sequence cut short by the pair is checked
      // together with the characters that follow it.
      const std::string input = "ab" + std::string{static_cast<char>(first), static_cast<char>(second)} + "\tz";
      std::string appended = "kept ";
      AppendHostTextForTerminal(appended, input);
      ASSERT_EQ(appended, "kept " + EscapeControlCharacters(HostToUtf8(input))) << first << " " << second;
    }
  }
}

}  // namespace
}  // namespace vantrel::platform
