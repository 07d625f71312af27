/*
 * Checks the two-way lookup between protocol class names and codes. Both directions match exactly
 * and are case-sensitive. The special key _ALL_ gives every entry, comma-joined in the order SMR,
 * AT, EXP. An unknown or empty key gives no value, and a code is not accepted where a name is
 * expected.
 */
#include "clients/protocols.h"

#include <gtest/gtest.h>

namespace vantrel::clients {
namespace {

// The function pointer lets one table of rows cover both ProtocolCode and ProtocolName.
struct LookupRow {
  const char* name;
  std::optional<std::string> (*function)(std::string_view);
  const char* input;
  std::optional<std::string> expected;
};

// Rows print as their names in test output.
void PrintTo(const LookupRow& row, std::ostream* out) { *out << row.name; }

class ProtocolLookupTest : public ::testing::TestWithParam<LookupRow> {};

TEST_P(ProtocolLookupTest, Answers) {
  const LookupRow& row = GetParam();
  EXPECT_EQ(row.function(row.input), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProtocolLookupTest,
    ::testing::Values(LookupRow{"CodeOfAlphaTheta", ProtocolCode, "Alpha-Theta", "AT"},
                      LookupRow{"CodeIsCaseSensitive", ProtocolCode, "alpha-theta", std::nullopt},
                      LookupRow{"CodeOfAll", ProtocolCode, "_ALL_", "SMR,AT,EXP"},
                      LookupRow{"CodeOfCode", ProtocolCode, "SMR", std::nullopt},
                      LookupRow{"NameOfExp", ProtocolName, "EXP", "Experimental"},
                      LookupRow{"NameOfAll", ProtocolName, "_ALL_", "BetaSMR,Alpha-Theta,Experimental"},
                      LookupRow{"NameIsCaseSensitive", ProtocolName, "smr", std::nullopt},
                      LookupRow{"NameOfEmpty", ProtocolName, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::clients
