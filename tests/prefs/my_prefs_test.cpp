// Definition files and the merged settings built from them.

#include "prefs/my_prefs.h"

#include <gtest/gtest.h>

#include "definitions_support.h"
#include "prefs/prefs_error.h"
#include "support/temp_dir.h"

namespace vantrel::prefs {
namespace {

using testing::B;
using testing::Def;
using testing::Dict;
using testing::Names;
using testing::Page;
using testing::RecordingReporter;
using testing::TempDir;
using testing::WriteDefinitions;

StreamValue PathsPage() {
  return Page("paths.nin", Names({"Client_info", "PrintDir"}), StreamValue::Dict(),
              Dict({{"Client info", Def("string", B("C:\\Arvel\\CLIENTS"), "Folder of the client records")},
                    {"PrintDir", Def("string", B("C:\\Arvel\\Print"), "Folder for printed reports")},
                    {"Timeout", Def("integer", StreamValue::Int(30), "Seconds to wait")}}));
}

class PrefsDictTest : public ::testing::Test {
 protected:
  void SetUp() override { IgnoreErrors(0); }
  void TearDown() override { IgnoreErrors(0); }
  std::string Folder() const { return dir_.path().string(); }
  void Define(const StreamValue& definitions, const std::string& name = "prefdict.pkl") {
    WriteDefinitions((dir_ / name).string(), definitions);
  }
  std::optional<StreamValue> Merge(PrefsDictOptions options = {}, PrefsDictDetail* detail = nullptr) {
    if (options.basepath.empty()) options.basepath = Folder();
    return PrefsDict("prefdict.pkl", reporter_, options, detail);
  }
  TempDir dir_;
  RecordingReporter reporter_;
};

TEST_F(PrefsDictTest, ValueFolderWithoutBackslashAlsoHoldsTheDefinitions) {
  Define(Dict({{"VERSION", StreamValue::Int(3)}, {"01Paths", PathsPage()}}));
  dir_.Write("paths.nin", "Client_info = D:\\Clients\r\n");
  const auto merged = Merge();
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged, Dict({{"Client_info", B("D:\\Clients")},
                           {"PrintDir", B("C:\\Arvel\\Print")},
                           {"Timeout", StreamValue::Int(30)}}));
  EXPECT_EQ(dir_.Read("paths.nin"), "Client_info = D:\\Clients\r\n");
}

TEST_F(PrefsDictTest, MissingValueFileEntersAtItsDefaultsAndIsCreated) {
  Define(Dict({{"01Paths", PathsPage()}}));
  const auto merged = Merge();
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged->Find("Client_info"), B("C:\\Arvel\\CLIENTS"));
  EXPECT_NE(dir_.Read("paths.nin").find("PrintDir = C:\\Arvel\\Print\r\n"), std::string::npos);
}

TEST_F(PrefsDictTest, OnlyVersionGivesEmptySettings) {
  Define(Dict({{"VERSION", StreamValue::Int(1)}}));
  EXPECT_EQ(Merge(), StreamValue::Dict());
}

TEST_F(PrefsDictTest, DefinitionFileMissingOrUndecodableGivesNoValue) {
  PrefsDictDetail missing;
  EXPECT_EQ(Merge({}, &missing), std::nullopt);
  ASSERT_TRUE(missing.failure);
  EXPECT_EQ(missing.failure->kind, DefinitionFailureKind::kCannotOpen);

  dir_.Write("prefdict.pkl", "(dp1\ncos\nsystem\n.");
  PrefsDictDetail refused;
  EXPECT_EQ(Merge({}, &refused), std::nullopt);
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(refused.failure->kind, DefinitionFailureKind::kCannotDecode);

  Define(Names({"not", "a", "dictionary"}));
  EXPECT_EQ(Merge(), std::nullopt);
  EXPECT_TRUE(reporter_.configuration_errors.empty());
}

TEST_F(PrefsDictTest, LaterPageInKeyOrderWinsWhateverTheFileOrder) {
  StreamValue definitions = StreamValue::Dict();
  definitions.Set(B("02Second"), Page("second.nin", Names({"Mode"}), StreamValue::Dict(),
                                      Dict({{"Mode", Def("string", B("from second"), "Mode")}})));
  definitions.Set(B("01First"), Page("first.nin", Names({"Mode"}), StreamValue::Dict(),
                                     Dict({{"Mode", Def("string", B("from first"), "Mode")}})));
  Define(definitions);
  EXPECT_EQ(*Merge()->Find("Mode"), B("from second"));
}

TEST_F(PrefsDictTest, SixAndSevenElementPages) {
  const StreamValue enums = Dict({{"Source", Names({"Encoder", "Simulator"})}});
  const StreamValue allowed = Dict({{"Source", Def("enum", B("Encoder"), "Signal source")},
                                    {"Old thing", Def("string", B("kept"), "Gone")}});
  Define(Dict({{"01Six", Page("six.nin", Names({"Source"}), enums, allowed, {Names({"Old thing"})})},
               {"02Seven", Page("seven.nin", Names({"Source"}), enums, allowed,
                                {StreamValue(), Dict({{"Source", Names({"Network"})}})})}}));
  dir_.Write("six.nin", "Old_thing = read\r\nSource = Simulator\r\n");
  dir_.Write("seven.nin", "Source = Network\r\n");

  // Without allowextra the extra item is no item: one message, for the seven-element page.
  auto merged = Merge();
  EXPECT_EQ(*merged->Find("Old_thing"), B("kept"));  // deprecated: not read
  EXPECT_EQ(reporter_.configuration_errors,
            std::vector<std::string>{"Error in configuration\nNetwork is invalid for Signal source\nPlease fix"});

  reporter_.configuration_errors.clear();
  merged = Merge({.allowextra = true});
  EXPECT_TRUE(reporter_.configuration_errors.empty());
  EXPECT_EQ(*merged->Find("Source"), B("Network"));
}

TEST_F(PrefsDictTest, PageOfWrongLengthEndsTheCallOrIsListedWhenTolerated) {
  const StreamValue four = StreamValue::Tuple({B("x.nin"), B("X"), Names({}), StreamValue::Dict()});
  Define(Dict({{"01Paths", PathsPage()}, {"02Short", four}}));
  try {
    (void)Merge();
    ADD_FAILURE();
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kBadDefinition);
  }
  PrefsDictDetail detail{.tolerate_page_errors = true};
  const auto merged = Merge({}, &detail);
  ASSERT_TRUE(merged);
  EXPECT_NE(merged->Find("PrintDir"), nullptr);
  ASSERT_EQ(detail.page_problems.size(), 1u);
  EXPECT_EQ(detail.page_problems[0].file, "02Short");
}

TEST_F(PrefsDictTest, UnparsableValueFileGivesThatPageItsDefaultsWhenTolerated) {
  Define(Dict({{"01Paths", PathsPage()},
               {"02Other", Page("other.nin", Names({"Level"}), StreamValue::Dict(),
                                Dict({{"Level", Def("integer", StreamValue::Int(4), "Level")}}))}}));
  dir_.Write("paths.nin", "Client_info = D:\\Mine\r\nbroken line\r\n");
  dir_.Write("other.nin", "Level = 9\r\n");
  EXPECT_THROW((void)Merge(), PrefsError);
  PrefsDictDetail detail{.tolerate_page_errors = true};
  const auto merged = Merge({}, &detail);
  EXPECT_EQ(*merged->Find("Client_info"), B("C:\\Arvel\\CLIENTS"));
  EXPECT_EQ(*merged->Find("Level"), B("9"));
  ASSERT_EQ(detail.page_problems.size(), 1u);
  EXPECT_NE(detail.page_problems[0].reason.find("Could not parse line \"broken line\""), std::string::npos);
  EXPECT_EQ(dir_.Read("paths.nin"), "Client_info = D:\\Mine\r\nbroken line\r\n");
}

TEST_F(PrefsDictTest, SilencingSwitchAndOneMessagePerBadValue) {
  Define(Dict({{"01Paths", PathsPage()}}));
  dir_.Write("paths.nin", "Timeout = soon\r\nPrintDir = P\r\n");
  (void)Merge();
  EXPECT_EQ(reporter_.configuration_errors,
            std::vector<std::string>{"Error in configuration\nsoon is invalid for Seconds to wait\nPlease fix"});
  reporter_.configuration_errors.clear();
  IgnoreErrors(1);
  const auto merged = Merge();
  EXPECT_TRUE(reporter_.configuration_errors.empty());
  EXPECT_EQ(*merged->Find("Timeout"), B("soon"));
}

TEST_F(PrefsDictTest, LimitationMakesTheValueReadOnly) {
  Define(Dict({{"01Paths", PathsPage()}}));
  dir_.Write("paths.nin", "Timeout = soon\r\n");
  const auto merged = Merge({.limitations = {{"Paths", {"Timeout", "Not defined"}}}});
  EXPECT_TRUE(reporter_.configuration_errors.empty());
  EXPECT_EQ(*merged->Find("Timeout"), B("soon"));
  // The limitation changed this call's copy only.
  (void)Merge();
  EXPECT_EQ(reporter_.configuration_errors.size(), 1u);
}

TEST_F(PrefsDictTest, BridgeWordsOffKeepsBlanks) {
  Define(Dict({{"01Paths", PathsPage()}}));
  EXPECT_NE(Merge({.bridgewords = false})->Find("Client info"), nullptr);
}

StreamValue DevicesPage() {
  return Page("devs.nin", Names({"Input Source", "ProComp", "DisplayMode"}),
              Dict({{"Input Source", Names({"Encoder", "Simulator"})}, {"DisplayMode", Names({"Single", "Dual"})}}),
              Dict({{"Input Source", Def("enum", B("Encoder"), "Where the signals come from")},
                    {"ProComp", Def("hex", B("0x3F8"), "Port address")},
                    {"DisplayMode", Def("enum", B("Single"), "Screens")}}));
}

class MergeOldTest : public PrefsDictTest {
 protected:
  void SetUp() override {
    PrefsDictTest::SetUp();
    dir_.Write("values/.keep", "");
    Define(Dict({{"01Devices", DevicesPage()}}));
  }
  std::optional<StreamValue> MergeOld(int mergeold) {
    return PrefsDict("prefdict.pkl", reporter_,
                     {.basepath = (dir_ / "values").string(), .deffilebase = Folder(), .mergeold = mergeold});
  }
};

TEST_F(MergeOldTest, OldDeviceFileCarriesItsValuesOver) {
  dir_.Write("devs.nin", "ProComp = 0x2F8\r\nInput_Source = Simulator\r\n");
  const auto merged = MergeOld(1);
  EXPECT_EQ(*merged->Find("ProComp"), B("0x2F8"));
  EXPECT_EQ(*merged->Find("Input_Source"), B("Simulator"));
  const std::string fresh = dir_.Read("values/devs.nin");
  EXPECT_NE(fresh.find("ProComp = 0x2F8\r\n"), std::string::npos);
  EXPECT_NE(fresh.find("Input_Source = Simulator\r\n"), std::string::npos);
}

TEST_F(MergeOldTest, WithoutAnOldFileTheDefaultsAndAnOldFileOfDefaults) {
  const auto merged = TransferOld("prefdict.pkl", reporter_, {.basepath = (dir_ / "values").string(),
                                                                .deffilebase = Folder()});
  EXPECT_EQ(*merged->Find("ProComp"), B("0x3F8"));
  EXPECT_NE(dir_.Read("devs.nin").find("ProComp = 0x3F8\r\n"), std::string::npos);
}

TEST_F(MergeOldTest, ModeTwoTakesTheDisplayModeOnly) {
  dir_.Write("values/devs.ninx", "DisplayMode = Dual\r\nProComp = 0x100\r\n");
  (void)MergeOld(2);
  const std::string fresh = dir_.Read("values/devs.nin");
  EXPECT_NE(fresh.find("DisplayMode = Dual\r\n"), std::string::npos);
  EXPECT_NE(fresh.find("ProComp = 0x3F8\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::prefs
