// vantrel-tool guid, run as a separate process.

#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using testing::RunProcess;

TEST(GuidToolTest, NewPrintsAFreshGuid) {
  const auto first = RunProcess({VANTREL_TOOL_PATH, "guid", "new"});
  const auto second = RunProcess({VANTREL_TOOL_PATH, "guid", "new"});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  const std::regex form(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\}\n)");
  EXPECT_TRUE(std::regex_match(first.out, form)) << first.out;
  EXPECT_TRUE(std::regex_match(second.out, form)) << second.out;
  EXPECT_NE(first.out, second.out);
}

TEST(GuidToolTest, EncodeAndDecodeTheWorkedExample) {
  const auto encoded = RunProcess({VANTREL_TOOL_PATH, "guid", "encode", "{01234567-89ab-cdef-0123-456789abcdef}"});
  EXPECT_EQ(encoded.exit_code, 0) << encoded.err;
  EXPECT_EQ(encoded.out, "04HLARU9MF6WW0938MKQKAWDVU\n");
  const auto decoded = RunProcess({VANTREL_TOOL_PATH, "guid", "decode", "04HLARU9MF6WW0938MKQKAWDVU"});
  EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
  EXPECT_EQ(decoded.out, "{01234567-89AB-CDEF-0123-456789ABCDEF}\n");
}

TEST(GuidToolTest, EncodeOfTooFewDigitsFails) {
  const auto result = RunProcess({VANTREL_TOOL_PATH, "guid", "encode", "{0123-4567}"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("too few hexadecimal digits"));
}

TEST(GuidToolTest, DecodeRefusesSymbolsOutsideTheAlphabet) {
  const auto result = RunProcess({VANTREL_TOOL_PATH, "guid", "decode", "04HLARU9MF6WW0938MKQKAWDVO"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("no compact code"));
}

TEST(GuidToolTest, WrongCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"guid"}, {"guid", "encode"}, {"guid", "new", "x"}, {"guid", "frobnicate", "x"}}) {
    std::vector<std::string> argv{VANTREL_TOOL_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    const auto result = RunProcess(argv);
    EXPECT_EQ(result.exit_code, 64) << words.back();
    EXPECT_THAT(result.err, HasSubstr("vantrel-tool guid encode GUID"));
  }
}

}  // namespace
}  // namespace vantrel
