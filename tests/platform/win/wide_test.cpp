// Host bytes as the wide-character calls take them, whatever the machine's
// own code page: the names given to Windows and the names read back.

#include "platform/win/wide.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::platform::win {
namespace {

struct WideRow {
  const char* name;
  std::string host;
  std::wstring wide;
};

void PrintTo(const WideRow& row, std::ostream* out) { *out << row.name; }

class WidenTest : public ::testing::TestWithParam<WideRow> {};

TEST_P(WidenTest, GivesTheCodePageCharactersAndReadsThemBack) {
  EXPECT_EQ(Widen(GetParam().host), GetParam().wide);
  EXPECT_EQ(Narrow(GetParam().wide.c_str()), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WidenTest,
    ::testing::Values(WideRow{"Empty", "", L""}, WideRow{"AsciiPath", "C:\\Arvel\\CLIENTS", L"C:\\Arvel\\CLIENTS"},
                      WideRow{"EuroIsNotLatin1", "\x80", L"\u20AC"},
                      WideRow{"UndefinedByteKeptAsC1Control", "\x81\x8D\x8F\x90\x9D", L"\u0081\u008D\u008F\u0090\u009D"},
                      WideRow{"QuotesOfTheCodePage", "\x93q\x94", L"\u201Cq\u201D"},
                      WideRow{"Latin1Letters", "Zo\xEB", L"Zo\u00EB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NarrowTest, ACharacterOutsideTheCodePageBecomesOneQuestionMark) {
  EXPECT_EQ(Narrow(L"a\u0142b"), "a?b");                 // "ł"
  EXPECT_EQ(Narrow(L"x\xD83D\xDE00y"), "x?y");           // a surrogate pair: one character
  EXPECT_EQ(Narrow(L"\xDC00z"), "?z");                   // a lone low surrogate
  EXPECT_EQ(Narrow(L"\xD800"), "?");                     // a lone high surrogate at the end
}

TEST(WidenTest, EveryByteGivesOneUnitAndComesBack) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::wstring wide = Widen(all);
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(Narrow(wide.c_str()), all);
}

}  // namespace
}  // namespace vantrel::platform::win
