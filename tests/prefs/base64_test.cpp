/*
 * Checks the base64 codec in two ways: a table of encoded strings with their expected bytes or
 * refusal, and a round-trip test. The round trip covers every length from 0 to 199 through
 * EncodeBase64 and DecodeBase64, checking the encoded size and two fixed encodings.
 */
#include "prefs/base64.h"

#include <gtest/gtest.h>

namespace vantrel::prefs {
namespace {

struct Base64Row {
  const char* name;
  std::string text;
  // This is std::nullopt where decoding must refuse the input.
  std::optional<std::string> decoded;
};

void PrintTo(const Base64Row& row, std::ostream* os) { *os << row.name; }

class DecodeTest : public ::testing::TestWithParam<Base64Row> {};

TEST_P(DecodeTest, Decodes) { EXPECT_EQ(DecodeBase64(GetParam().text), GetParam().decoded); }

// Characters outside the alphabet, such as blanks, CR, LF and *, are skipped. A group short of
// four characters, padding in the wrong place, or data after padding refuses the whole input.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecodeTest,
    ::testing::Values(Base64Row{"Empty", "", ""}, Base64Row{"Plain", "c2VjcmV0", "secret"},
                      Base64Row{"OnePad", "cHdk", "pwd"}, Base64Row{"TwoPads", "cHc=", "pw"},
                      Base64Row{"ThreeBytesPad", "YQ==", "a"},
                      Base64Row{"OtherCharactersSkipped", " c2Vj\r\ncmV0 *", "secret"},
                      Base64Row{"IncompleteGroup", "abc", std::nullopt},
                      Base64Row{"PadTooEarly", "a===", std::nullopt},
                      Base64Row{"DataAfterPad", "cHc=cHc=", std::nullopt},
                      Base64Row{"PadInsideGroup", "cH=c", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64Test, EncodesOnOneLineAndRoundTripsEveryLength) {
  std::string bytes;
  for (int length = 0; length < 200; ++length) {
    const std::string encoded = EncodeBase64(bytes);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // The encoding takes four characters per started group of three bytes: 4 bytes give (4 + 2) /
    // 3 * 4 = 8.
    EXPECT_EQ(encoded.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(DecodeBase64(encoded), bytes);
    // The byte is appended after the checks, so the first pass encodes the empty string. The sum
    // is cut to char, giving varied bytes such as 11, 48 and 85.
    bytes += static_cast<char>(length * 37 + 11);
  }
  EXPECT_EQ(EncodeBase64("pw"), "cHc=");
  EXPECT_EQ(EncodeBase64("\xff\xfe"), "//4=");
}

}  // namespace
}  // namespace vantrel::prefs
