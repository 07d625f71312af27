// Control bytes in text bound for a terminal are shown escaped.

#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vantrel::platform {
namespace {

struct EscapeRow {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const EscapeRow& row, std::ostream* out) { *out << row.name; }

class EscapeControlCharactersTest : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(EscapeControlCharactersTest, ShowsControlBytesAsHex) {
  EXPECT_EQ(EscapeControlCharacters(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EscapeControlCharactersTest,
    ::testing::Values(EscapeRow{"PlainTextUnchanged", "Bob Brown \\ 100%", "Bob Brown \\ 100%"},
                      EscapeRow{"EscapeSequence", "A\x1b[2JB", "A\\x1b[2JB"},
                      EscapeRow{"CarriageReturnAndLineFeed", "a\rb\nc\t", "a\\x0db\\x0ac\\x09"},
                      EscapeRow{"Nul", std::string("a\0b", 3), "a\\x00b"},
                      EscapeRow{"Delete", "a\x7f", "a\\x7f"},
                      EscapeRow{"HostBytesAboveAsciiKept", "Zo\xEB \x80", "Zo\xEB \x80"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
