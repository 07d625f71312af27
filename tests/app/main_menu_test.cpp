/*
 * Tests two pieces of the main menu that need no widgets. DispatchAnswer turns the menu's answer
 * into an action index. StandaloneEdict builds the settings used when no host supplies them. The
 * rows show that only "0" to "3", or those with one leading zero, select an action. "4" (Done), a
 * closed menu, empty or blank text, signs, three digits and larger numbers give no value.
 */
#include <gtest/gtest.h>

#include "app/main_menu.h"

namespace vantrel::app {
namespace {

struct DispatchRow {
  const char* name;
  std::optional<std::string> answer;
  std::optional<int> expected;
};

// Rows print as their names in test output.
void PrintTo(const DispatchRow& row, std::ostream* out) { *out << row.name; }

class DispatchTest : public ::testing::TestWithParam<DispatchRow> {};

// Each row feeds its answer to DispatchAnswer and expects its index or no value.
TEST_P(DispatchTest, Answer) { EXPECT_EQ(DispatchAnswer(GetParam().answer), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Rows, DispatchTest,
    ::testing::Values(DispatchRow{"First", "0", 0}, DispatchRow{"Last", "3", 3}, DispatchRow{"LeadingZero", "02", 2},
                      DispatchRow{"Done", "4", std::nullopt}, DispatchRow{"Closed", std::nullopt, std::nullopt},
                      DispatchRow{"TooLong", "003", std::nullopt}, DispatchRow{"Empty", "", std::nullopt},
                      DispatchRow{"NotANumber", "x", std::nullopt}, DispatchRow{"Negative", "-1", std::nullopt},
                      DispatchRow{"OutOfRange", "12", std::nullopt}, DispatchRow{"Blank", " 1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each path comes from the program folder given, except IDPATH, which is fixed at A:\; Settings
// exists but is empty.
TEST(StandaloneEdictTest, HoldsExactlyTheDefaultKeys) {
  const common::Edict edict = StandaloneEdict("C:\\Arvel");
  EXPECT_EQ(edict.Keys(), (std::vector<std::string>{"ARCHIVES", "DATAPATH", "EXPORTPATH", "FIXFONT", "IDPATH",
                                                    "PRINTPATH", "PROGRAMPATH", "RAWPATH", "RESULTSPATH",
                                                    "SETTINGS"}));
  EXPECT_EQ(edict.Text("PROGRAMPATH"), "C:\\Arvel");
  EXPECT_EQ(edict.Text("DATAPATH"), "C:\\Arvel\\CLIENTS");
  EXPECT_EQ(edict.Text("RAWPATH"), "C:\\Arvel\\CLIENTS");
  EXPECT_EQ(edict.Text("ARCHIVES"), "C:\\Arvel\\ARCHIVES");
  EXPECT_EQ(edict.Text("EXPORTPATH"), "C:\\Arvel\\Export");
  EXPECT_EQ(edict.Text("PRINTPATH"), "C:\\Arvel\\Print");
  EXPECT_EQ(edict.Text("RESULTSPATH"), "C:\\Arvel\\Results");
  EXPECT_EQ(edict.Text("IDPATH"), "A:\\");
  ASSERT_NE(edict.Settings(), nullptr);
  EXPECT_EQ(edict.Settings()->size(), 0u);
  EXPECT_EQ(edict.FixFont(), (common::FontSpec{"Lucida Console", 10}));
}

}  // namespace
}  // namespace vantrel::app
