// Fresh GUIDs: text form, version and variant bits, and the test seam.

#include "platform/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel::platform {
namespace {

// "{8-4-4-4-12}" upper-case hex digits, version digit 4 starting the third
// group, variant digit 8, 9, A or B starting the fourth.
bool IsVersion4Text(const std::string& text) {
  // The length 38 is two braces, 32 hex digits and four dashes.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    // The dashes follow the 8-4-4-4-12 groups after the brace at index 0: 1+8 gives 9, then 9+1+4
    // gives 14, then 19, then 24.
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  // Index 15 is the first digit of the third group and index 20 the first of the fourth, each just
  // after a dash. 8, 9, A and B are the digits whose top two bits are 10.
  return text[15] == '4' && std::string("89AB").find(text[20]) != std::string::npos;
}

TEST(FormatGuidTest, PrintsBytesInOrderUpperCase) {
  const GuidBytes bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                        0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_EQ(FormatGuid(bytes), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(FormatGuid(GuidBytes{}), "{00000000-0000-0000-0000-000000000000}");
  GuidBytes all_set;
  all_set.fill(0xFF);
  EXPECT_EQ(FormatGuid(all_set), "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
}

TEST(NewGuidTest, IsRandomVersion4InTextForm) {
  // An empty source puts NewGuid back on its own generator, whatever an earlier test left set.
  SetGuidSourceForTesting({});
  // The check itself refuses near misses.
  ASSERT_FALSE(IsVersion4Text(FormatGuid(GuidBytes{})));
  // Lower-case hex is refused, even with valid version and variant digits.
  ASSERT_FALSE(IsVersion4Text("{01234567-89ab-4def-8123-456789abcdef}"));
  ASSERT_TRUE(IsVersion4Text("{01234567-89AB-4DEF-8123-456789ABCDEF}"));
  std::set<std::string> seen;
  std::set<char> variant_digits;
  for (int i = 0; i < 500; ++i) {
    const std::string guid = NewGuid();
    ASSERT_TRUE(IsVersion4Text(guid)) << guid;
    seen.insert(guid);
    variant_digits.insert(guid[20]);
  }
  EXPECT_EQ(seen.size(), 500u) << "GUIDs repeat";
  // Only the two low bits of that digit are free, so 500 draws should show all four values.
  EXPECT_EQ(variant_digits.size(), 4u) << "the two free bits of the variant digit do not vary";
}

TEST(NewGuidTest, SeamFixesTheValueUntilReset) {
  const std::string fixed = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
  // The lambda holds `fixed` by reference, and the source is reset before `fixed` goes out of
  // scope.
  SetGuidSourceForTesting([&] { return fixed; });
  EXPECT_EQ(NewGuid(), fixed);
  EXPECT_EQ(NewGuid(), fixed);
  SetGuidSourceForTesting({});
  // After the reset the generated value differs from the fixed one.
  EXPECT_NE(NewGuid(), fixed);
}

}  // namespace
}  // namespace vantrel::platform
