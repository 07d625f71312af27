// The UTF-8 codec, checked over all of Unicode, over every byte string of up
// to three bytes (and boundary bytes for four), against a plain reference.

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {
namespace {

// Scalar values are every code point up to 0x10FFFF except the surrogate block 0xD800 to 0xDFFF.
// The round-trip test skips that block, and the surrogate test expects it to be refused.
bool IsScalar(char32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// This is the byte count of the shortest UTF-8 form; for example, 0x7FF needs 2 bytes and 0x800
// needs 3. The reference compares it with the count the lead byte announced, and that is how it
// rejects overlong forms.
std::size_t CanonicalLength(char32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The reference: split bytes by their lead bit patterns alone, then accept
// a character only when it is a scalar value whose shortest form is exactly
// those bytes. Returns the characters, or nothing when any is refused.
std::optional<std::vector<char32_t>> ReferenceDecode(std::string_view bytes) {
  std::vector<char32_t> codes;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // The length comes from the lead byte's top bits: 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A result of 0 marks a continuation byte or 0xF8 to 0xFF. For example, 0xC3
    // >> 5 is 6, so the length is 2.
    std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    // The size check runs before any continuation byte is read, so a cut sequence is refused
    // without reading past the end. Because at is below size here, the subtraction cannot wrap.
    if (length == 0 || bytes.size() - at < length) return std::nullopt;
    // This keeps the payload bits of the lead: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four. Tracing 0xC3 0xA9: the lead gives 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if (next >> 6 != 0x2) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // This rejects surrogates, values above 0x10FFFF and overlong forms. For example, 0xC0 0x80
    // decodes to 0, whose shortest length is 1, not 2.
    if (!IsScalar(code) || CanonicalLength(code) != length) return std::nullopt;
    codes.push_back(code);
    at += length;
  }
  return codes;
}

// Runs every function of the codec on `bytes` and compares with the reference.
void ExpectAgreesWithReference(const std::string& bytes) {
  const std::optional<std::vector<char32_t>> expected = ReferenceDecode(bytes);
  // An ASSERT in a void helper returns only from the helper. The first disagreement therefore ends
  // the checks for this string while the caller's loop goes on, and the failing bytes are printed
  // with it.
  ASSERT_EQ(IsValidUtf8(bytes), expected.has_value()) << testing::PrintToString(bytes);
  std::vector<char32_t> decoded;
  bool refused = false;
  // The loop advances by the byte count DecodeUtf8 reports. A count of 0 means refusal, and the
  // loop stops at the first one.
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t code;
    const std::size_t used = DecodeUtf8(bytes, at, code);
    if (used == 0) {
      refused = true;
      break;
    }
    decoded.push_back(code);
    at += used;
  }
  ASSERT_EQ(refused, !expected.has_value()) << testing::PrintToString(bytes);
  // For refused input only the fact of refusal is compared; the characters decoded before the bad
  // byte are not checked.
  if (!expected) return;
  ASSERT_EQ(decoded, *expected) << testing::PrintToString(bytes);
  std::vector<char32_t> trusted;
  // NextCodePoint has no refusal result and advances at by itself, so it is run only on strings
  // the reference accepts.
  for (std::size_t at = 0; at < bytes.size();) trusted.push_back(NextCodePoint(bytes, at));
  ASSERT_EQ(trusted, *expected);
  ASSERT_EQ(CountCodePoints(bytes), expected->size());
}

TEST(Utf8, EveryScalarValueEncodesAndDecodesBack) {
  std::string utf8;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (!IsScalar(code)) continue;
    utf8.clear();
    AppendUtf8(utf8, code);
    // The encoder must choose the shortest form, as CanonicalLength gives it, for each of the
    // 1,112,064 scalar values.
    ASSERT_EQ(utf8.size(), CanonicalLength(code)) << std::hex << static_cast<unsigned>(code);
    ASSERT_TRUE(IsValidUtf8(utf8)) << std::hex << static_cast<unsigned>(code);
    char32_t decoded = 0;
    ASSERT_EQ(DecodeUtf8(utf8, 0, decoded), utf8.size());
    ASSERT_EQ(decoded, code);
    std::size_t at = 0;
    ASSERT_EQ(NextCodePoint(utf8, at), code);
    ASSERT_EQ(at, utf8.size());
    ASSERT_EQ(CountCodePoints(utf8), 1u);
  }
}

TEST(Utf8, SurrogatesInTheirThreeByteFormAreRefused) {
  for (char32_t code = 0xD800; code <= 0xDFFF; ++code) {
    // The three-byte pattern is built by hand because the round-trip loop never passes surrogates
    // to AppendUtf8. For example, 0xD800 becomes 0xED 0xA0 0x80 and 0xDFFF becomes 0xED 0xBF 0xBF.
    const std::string bytes = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (code & 0x3F))};
    ASSERT_FALSE(IsValidUtf8(bytes)) << std::hex << static_cast<unsigned>(code);
    char32_t decoded;
    ASSERT_EQ(DecodeUtf8(bytes, 0, decoded), 0u);
  }
}

TEST(Utf8, EveryStringOfUpToTwoBytesAgreesWithTheReference) {
  ExpectAgreesWithReference("");
  // This covers 1 empty string, 256 one-byte strings and 65,536 two-byte strings, each compared in
  // full.
  for (int a = 0; a < 256; ++a) {
    ExpectAgreesWithReference(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) ExpectAgreesWithReference({static_cast<char>(a), static_cast<char>(b)});
  }
}

TEST(Utf8, EveryThreeByteStringFromALeadByteAgreesWithTheReference) {
  // The loop starts at 0xC0, the first byte the reference reads as opening a multi-byte sequence.
  // That gives 64 × 256 × 256 = 4,194,304 strings.
  for (int a = 0xC0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; ++c) {
        ExpectAgreesWithReference({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
      }
    }
  }
}

TEST(Utf8, FourByteStringsOfBoundaryBytesAgreeWithTheReference) {
  // Every byte where a rule changes: ASCII, continuation ranges, the leads
  // that limit the second byte, and bytes that never occur.
  constexpr std::array<unsigned char, 20> kBytes = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                                    0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                                    0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // Twenty bytes in each of four places give 160,000 strings.
  for (const unsigned char a : kBytes) {
    for (const unsigned char b : kBytes) {
      for (const unsigned char c : kBytes) {
        for (const unsigned char d : kBytes) {
          ExpectAgreesWithReference(
              {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
        }
      }
    }
  }
}

// The bytes field may hold a NUL, so the rows build it with an explicit length.
struct ValidityRow {
  const char* name;
  std::string bytes;
  bool valid;
};

// Rows print as their names in test output.
void PrintTo(const ValidityRow& row, std::ostream* out) { *out << row.name; }

class Utf8Validity : public ::testing::TestWithParam<ValidityRow> {};

// Long inputs, where the eight-byte ASCII skip meets the byte-wise check.
TEST_P(Utf8Validity, LongInput) {
  EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
  // The reference also checks each row's expected value, so a wrong row fails here instead of
  // passing unnoticed.
  EXPECT_EQ(ReferenceDecode(GetParam().bytes).has_value(), GetParam().valid);
}

// The ASCII padding decides where a sequence falls against 8-byte words. After seven letters, the
// three-byte sequence spans offsets 7 to 9, and nine letters put each four-byte form at offset 9.
// One literal is split after a hex escape so the escape does not absorb the letters that follow.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Validity,
    ::testing::Values(ValidityRow{"AsciiRun", std::string(1000, 'a'), true},
                      ValidityRow{"BadByteAfterEightAscii", "abcdefgh\xFF", false},
                      ValidityRow{"BadByteInsideSecondWord", "abcdefghijk\x80mnop", false},
                      ValidityRow{"CutSequenceAtTheEnd", std::string(16, 'x') + "\xE2\x82", false},
                      ValidityRow{"SequenceAcrossAWordEdge", "abcdefg\xE2\x82\xAC" "abcdefgh", true},
                      ValidityRow{"HighestScalar", std::string(9, 'z') + "\xF4\x8F\xBF\xBF", true},
                      ValidityRow{"AboveUnicode", std::string(9, 'z') + "\xF4\x90\x80\x80", false},
                      ValidityRow{"EmbeddedNul", std::string("abcdefgh\0ij", 11), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, CountStopsAtTheLimit) {
  // The text holds five characters in eight bytes, sized two, one, two, one and two.
  const std::string text = "\xC3\xA9t\xC3\xA9 \xCE\xA9";
  EXPECT_EQ(CountCodePoints(text), 5u);
  // The second argument caps the count. A string with fewer characters than the cap gives its real
  // count, here 1 for the two bytes of one character.
  EXPECT_EQ(CountCodePoints(text, 2), 2u);
  EXPECT_EQ(CountCodePoints("\xCE\xA9", 2), 1u);
}

}  // namespace
}  // namespace vantrel::platform
