// Privacy masking of names and the birthday text.

#include "clients/privacy.h"

#include <gtest/gtest.h>

#include "clients/registry_environment.h"
#include "formats/stream_value.h"

namespace vantrel::clients {
namespace {

// One masking case: the mode string, the stored full name and the text expected on screen.
struct MaskRow {
  const char* name;
  const char* mode;
  const char* full;
  const char* shown;
};

// Rows print as their names in test output.
void PrintTo(const MaskRow& row, std::ostream* out) { *out << row.name; }

class HipaaStringTest : public ::testing::TestWithParam<MaskRow> {};

// The second argument is the text given back in G mode.
TEST_P(HipaaStringTest, ShowsTheNameAsTheModeSays) {
  const MaskRow& row = GetParam();
  EXPECT_EQ(HIPAAstring(row.full, "0123456789ABCDEFGHJKLMNPQR", row.mode), row.shown);
}

// All and A show the name as stored, blank runs included. F and First keep the first word. Any
// other mode, including empty, lower-case all and g, masks every word. A masked word keeps its
// first byte and gets one star per remaining byte, so Zo\xEB becomes Z**. Blank runs shrink to one
// blank, and one-letter words show no stars.
INSTANTIATE_TEST_SUITE_P(
    Rows, HipaaStringTest,
    ::testing::Values(MaskRow{"All", "All", "Pat Lee Morgan", "Pat Lee Morgan"},
                      MaskRow{"AllKeepsBlankRuns", "A", "Pat   Lee ", "Pat   Lee "},
                      MaskRow{"FirstName", "First", "Pat Lee Morgan", "Pat L** M*****"},
                      MaskRow{"EveryWord", "None", "Pat Lee Morgan", "P** L** M*****"},
                      MaskRow{"Guid", "G", "Pat Lee Morgan", "0123456789ABCDEFGHJKLMNPQR"},
                      MaskRow{"LowerCaseA", "all", "Pat Lee", "P** L**"},
                      MaskRow{"LowerCaseG", "g", "Pat Lee", "P** L**"},
                      MaskRow{"EmptyModeMasksEverything", "", "Pat Lee", "P** L**"},
                      MaskRow{"BlankRunsBecomeOne", "F", "Pat   Lee  Morgan", "Pat L** M*****"},
                      MaskRow{"LeadingBlankGivesEmptyFirstWord", "F", " Pat Lee", " P** L**"},
                      MaskRow{"TrailingBlanks", "x", "Pat  ", "P** "},
                      MaskRow{"SingleLetters", "x", "A B", "A B"},
                      MaskRow{"EmptyName", "x", "", ""},
                      MaskRow{"HostBytesMaskedPerByte", "x", "Zo\xEB Lee", "Z** L**"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test starts and ends with a reset environment, so settings never carry over between tests.
class RegistryEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRegistryEnvironment(); }
  void TearDown() override { ResetRegistryEnvironment(); }
  // Builds a fresh Edict whose settings dictionary holds exactly the given pairs and installs it.
  // Each call therefore replaces all earlier settings instead of adding to them.
  void UseSettings(std::initializer_list<std::pair<const char*, const char*>> settings) {
    common::Edict edict;
    formats::StreamValue dict = formats::StreamValue::Dict();
    for (const auto& [name, value] : settings) {
      dict.Set(formats::StreamValue::Bytes(name), formats::StreamValue::Bytes(value));
    }
    edict.SetSettings(dict);
    SetEdict(edict);
  }
};

// Without a mode argument, HipTitle chooses the mode, and All applies when it is absent. HipSelect
// drives SelectionPrivacyMode only. After the second UseSettings call, HipSelect is gone, so that
// mode is back to All.
TEST_F(RegistryEnvironmentTest, WithoutAModeHipTitleDecidesAndAllIsTheDefault) {
  EXPECT_EQ(HIPAAstring("Pat Lee", "CODE"), "Pat Lee");  // no settings at all
  UseSettings({{"HipSelect", "G"}});
  EXPECT_EQ(HIPAAstring("Pat Lee", "CODE"), "Pat Lee");
  EXPECT_EQ(SelectionPrivacyMode(), "G");
  UseSettings({{"HipTitle", "First"}});
  EXPECT_EQ(HIPAAstring("Pat Lee", "CODE"), "Pat L**");
  EXPECT_EQ(SelectionPrivacyMode(), "All");
}

// The record supplies client.fullname and client.xguid. G mode falls back to UnknownGuid when
// there is no xguid. A record without a name gives an empty string even in G mode. Without a mode
// argument, HipTitle decides.
TEST_F(RegistryEnvironmentTest, HipaaOfARecord) {
  const formats::ConfigDict full{{"client.fullname", "Pat Lee"}, {"client.xguid", "CODE"}};
  const formats::ConfigDict no_code{{"client.fullname", "Pat Lee"}};
  const formats::ConfigDict no_name{{"client.xguid", "CODE"}};
  EXPECT_EQ(HIPAA(full, "G"), "CODE");
  EXPECT_EQ(HIPAA(no_code, "G"), "UnknownGuid");
  EXPECT_EQ(HIPAA(full, "F"), "Pat L**");
  EXPECT_EQ(HIPAA(no_name, "G"), "");
  UseSettings({{"HipTitle", "x"}});
  EXPECT_EQ(HIPAA(full), "P** L**");
}

// The date of birth is optional, so a missing value can be tested alongside an empty one.
struct BirthdayRow {
  const char* name;
  std::optional<std::string> dob;
  const char* shown;
};

// Rows print as their names in test output.
void PrintTo(const BirthdayRow& row, std::ostream* out) { *out << row.name; }

class BirthdayTest : public ::testing::TestWithParam<BirthdayRow> {};

// Reads month/day with an optional third field and shows the month abbreviation and the day. Month
// 0 shows Unk, and months outside 0..12 give an empty string. The day is not checked against the
// month and may be any run of digits; leading zeros are stripped. 123456789012345678901 is larger
// than any 64-bit integer yet comes out whole.
TEST_P(BirthdayTest, MonthAndDay) { EXPECT_EQ(birthday(GetParam().dob), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Rows, BirthdayTest,
                         ::testing::Values(BirthdayRow{"Plain", "3/7/1990", "Mar 7"},
                                           BirthdayRow{"LeadingZeros", "03/07/1990", "Mar 7"},
                                           BirthdayRow{"UnknownMonth", "0/15/2001", "Unk 15"},
                                           BirthdayRow{"December", "12/31/1999", "Dec 31"},
                                           BirthdayRow{"MonthTooLarge", "13/1/2000", ""},
                                           BirthdayRow{"NegativeMonth", "-1/1/2000", ""},
                                           BirthdayRow{"NoSlash", "March 7", ""},
                                           BirthdayRow{"DayNotChecked", "2/30/1990", "Feb 30"},
                                           BirthdayRow{"TwoFields", "3/7", "Mar 7"},
                                           BirthdayRow{"Blanks", " 3 / 07 /1990", "Mar 7"},
                                           BirthdayRow{"DayNotANumber", "3/x/1990", ""},
                                           BirthdayRow{"MonthNotANumber", "III/7/1990", ""},
                                           BirthdayRow{"EmptyDay", "3//1990", ""},
                                           BirthdayRow{"HugeDay", "3/000123456789012345678901/1", "Mar 123456789012345678901"},
                                           BirthdayRow{"Empty", "", ""},
                                           BirthdayRow{"NoValue", std::nullopt, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::clients
