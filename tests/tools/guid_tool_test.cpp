// vantrel-tool guid, run as a separate process.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using testing::RunProcess;

// "{8-4-4-4-12}" in upper-case hexadecimal digits, version 4, RFC variant,
// and a line feed.
bool IsVersion4GuidLine(const std::string& line) {
  // Each position of kForm says what the line may hold there: 'X' is any upper-case hexadecimal
  // digit, 'V' is the variant digit, and every other character (braces, hyphens, the '4' and the
  // final line feed) must appear exactly as written.
  static constexpr char kForm[] = "{XXXXXXXX-XXXX-4XXX-VXXX-XXXXXXXXXXXX}\n";
  // sizeof counts the terminating NUL, so a valid line is exactly 39 characters; any other length
  // fails before kForm is indexed.
  if (line.size() != sizeof kForm - 1) return false;
  for (size_t index = 0; index < line.size(); ++index) {
    const char c = line[index];
    // Lower-case letters are not counted as hexadecimal, so a GUID printed in lower case is
    // refused.
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    switch (kForm[index]) {
      case 'X':
        if (!hex) return false;
        break;
      case 'V':
        // Only 8, 9, A and B have 10 as their top two bits, which is what the variant requires.
        if (c != '8' && c != '9' && c != 'A' && c != 'B') return false;
        break;
      default:
        if (c != kForm[index]) return false;
    }
  }
  return true;
}

TEST(GuidToolTest, NewPrintsAFreshGuid) {
  const auto first = RunProcess({VANTREL_TOOL_PATH, "guid", "new"});
  const auto second = RunProcess({VANTREL_TOOL_PATH, "guid", "new"});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(IsVersion4GuidLine(first.out)) << first.out;
  EXPECT_TRUE(IsVersion4GuidLine(second.out)) << second.out;
  // Checks the helper itself: this sample has 'C' where the version digit 4 must stand and '0'
  // where the variant digit must stand.
  EXPECT_FALSE(IsVersion4GuidLine("{01234567-89AB-CDEF-0123-456789ABCDEF}\n"));
  // Two fresh GUIDs match only by chance, so equal output would show the tool is not generating
  // new ones.
  EXPECT_NE(first.out, second.out);
}

TEST(GuidToolTest, EncodeAndDecodeTheWorkedExample) {
  // The input is in lower case and the decode below prints it in upper case, so the round trip
  // also covers case.
  const auto encoded = RunProcess({VANTREL_TOOL_PATH, "guid", "encode", "{01234567-89ab-cdef-0123-456789abcdef}"});
  EXPECT_EQ(encoded.exit_code, 0) << encoded.err;
  EXPECT_EQ(encoded.out, "04HLARU9MF6WW0938MKQKAWDVU\n");
  const auto decoded = RunProcess({VANTREL_TOOL_PATH, "guid", "decode", "04HLARU9MF6WW0938MKQKAWDVU"});
  EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
  EXPECT_EQ(decoded.out, "{01234567-89AB-CDEF-0123-456789ABCDEF}\n");
}

// The tool prints through the C run-time's text mode, so a Windows build ends
// its lines with CR LF as Windows programs do.
TEST(GuidToolTest, LinesEndAsThePlatformEndsText) {
#ifdef _WIN32
  const std::string line_end = "\r\n";
#else
  const std::string line_end = "\n";
#endif
  // raw_out is compared here, not out, because the line end itself is what this test checks.
  const auto decoded = RunProcess({VANTREL_TOOL_PATH, "guid", "decode", "04HLARU9MF6WW0938MKQKAWDVU"});
  EXPECT_EQ(decoded.raw_out, "{01234567-89AB-CDEF-0123-456789ABCDEF}" + line_end);
}

TEST(GuidToolTest, EncodeOfTooFewDigitsFails) {
  // This input has eight hexadecimal digits where a GUID needs 32, so the tool exits 1 and writes
  // nothing to standard output.
  const auto result = RunProcess({VANTREL_TOOL_PATH, "guid", "encode", "{0123-4567}"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("too few hexadecimal digits"));
}

TEST(GuidToolTest, DecodeRefusesSymbolsOutsideTheAlphabet) {
  // This differs from the valid code above only in its last symbol, 'O', which the test's name
  // places outside the alphabet.
  const auto result = RunProcess({VANTREL_TOOL_PATH, "guid", "decode", "04HLARU9MF6WW0938MKQKAWDVO"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("no compact code"));
}

TEST(GuidToolTest, WrongCommandLinesAreUsageErrors) {
  // The rows are: no subcommand, encode without its GUID, new with an extra word, and an unknown
  // subcommand. Each must exit 64 and print the usage text.
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"guid"}, {"guid", "encode"}, {"guid", "new", "x"}, {"guid", "frobnicate", "x"}}) {
    std::vector<std::string> argv{VANTREL_TOOL_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    const auto result = RunProcess(argv);
    // words.back() identifies the failing row in the message.
    EXPECT_EQ(result.exit_code, 64) << words.back();
    EXPECT_THAT(result.err, HasSubstr("vantrel-tool guid encode GUID"));
  }
}

}  // namespace
}  // namespace vantrel
