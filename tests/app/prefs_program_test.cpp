// Which definitions and folders the preferences program edits, from its
// arguments: the folders are the installation's.

#include <gtest/gtest.h>

#include "app/prefs_program.h"

namespace vantrel::app {
namespace {

// One case: the program's arguments and the target they should give, where no target means the
// arguments are refused.
struct TargetRow {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<PrefsTarget> expected;
};

// Lets the test output name each row by its name instead of printing its fields.
void PrintTo(const TargetRow& row, std::ostream* out) { *out << row.name; }

// For the host root "D:\Host", the preference definitions name two different folders, while the
// device definitions below name BIN\SETTINGS for both; both share one lock file at the root.
const PrefsTarget kPreferences{"prefdict.pkl", "D:\\Host\\Preferences\\Settings", "D:\\Host\\BIN\\SETTINGS",
                               "D:\\Host\\VantrelInstall.lock"};
const PrefsTarget kDevices{"configdict.pkl", "D:\\Host\\BIN\\SETTINGS", "D:\\Host\\BIN\\SETTINGS",
                           "D:\\Host\\VantrelInstall.lock"};

class PrefsTargetTest : public ::testing::TestWithParam<TargetRow> {};

// Every row passes the same root, so each expected path is that root joined with backslashes.
TEST_P(PrefsTargetTest, NamesTheInstallationsFolders) {
  EXPECT_EQ(PrefsTargetFor(GetParam().arguments, "D:\\Host"), GetParam().expected);
}

// IN_ARVEL is skipped in front of a name, and names must match exactly, so a letter case change is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, PrefsTargetTest,
    ::testing::Values(TargetRow{"NoArgumentEditsThePreferences", {}, kPreferences},
                      TargetRow{"HostStartIsIgnored", {"IN_ARVEL"}, kPreferences},
                      TargetRow{"PreferencesByName", {"prefdict.pkl"}, kPreferences},
                      TargetRow{"DevicesBesideTheirDefinitions", {"IN_ARVEL", "configdict.pkl"}, kDevices},
                      TargetRow{"AnyOtherNameIsRefused", {"other.pkl"}, std::nullopt},
                      TargetRow{"NameCaseMatters", {"PrefDict.pkl"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::app
