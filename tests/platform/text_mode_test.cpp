// The host's text mode, as pure conversions.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/files.h"

namespace vantrel::platform {
namespace {

using namespace std::string_literals;

// One row serves both directions: host is the byte form on the host and text the program's form.
// The ToHostText rows keep this field order, so their second column is still the expected host
// output.
struct TextRow {
  const char* name;
  std::string host;
  std::string text;
};

// Rows print as their names in test output.
void PrintTo(const TextRow& row, std::ostream* out) { *out << row.name; }

class FromHostTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(FromHostTextTest, Reads) { EXPECT_EQ(FromHostText(GetParam().host), GetParam().text); }

// The rows show that FromHostText drops a CR only when an LF follows it directly, so a CR before a
// CRLF pair stays. They also show that it stops at the first 0x1A byte, even one between CR and
// LF. The 0x1A literals are split from the next letter because a hex escape would swallow the hex
// digits that follow. The NUL row uses the s suffix so its bytes survive construction.
INSTANTIATE_TEST_SUITE_P(
    Rows, FromHostTextTest,
    ::testing::Values(TextRow{"CrLfBecomesLf", "a\r\nb\r\n", "a\nb\n"},
                      TextRow{"LoneCrStays", "a\rb", "a\rb"},
                      TextRow{"LoneCrAtEndStays", "a\r", "a\r"},
                      TextRow{"CrBeforeCrLf", "a\r\r\nb", "a\r\nb"},
                      TextRow{"LfAloneStays", "a\nb", "a\nb"},
                      TextRow{"CutAtEndOfFileByte", "a\r\nb\x1A" "c\r\n", "a\nb"},
                      TextRow{"EndOfFileByteFirst", "\x1A" "abc", ""},
                      TextRow{"CrLfSplitByEndOfFileByte", "a\r\x1A\n", "a\r"},
                      TextRow{"NulPassesThrough", "a\0b"s, "a\0b"s},
                      TextRow{"HighBytesPassThrough", "\x80\xFF\r\n", "\x80\xFF\n"},
                      TextRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class ToHostTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(ToHostTextTest, Writes) { EXPECT_EQ(ToHostText(GetParam().text), GetParam().host); }

// The reverse direction puts a CR before every LF, even one that already follows a CR. Lone CRs
// and text without line ends are left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToHostTextTest,
    ::testing::Values(TextRow{"LfBecomesCrLf", "a\r\nb\r\n", "a\nb\n"},
                      TextRow{"BlankLines", "\r\n\r\n", "\n\n"},
                      TextRow{"LoneCrUntouched", "a\rb", "a\rb"},
                      TextRow{"CrLfInTextGetsAnotherCr", "a\r\r\n", "a\r\n"},
                      TextRow{"NoLineEnd", "abc", "abc"},
                      TextRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
