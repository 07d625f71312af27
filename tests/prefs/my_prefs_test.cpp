// Definition files and the merged settings built from them.

#include "prefs/my_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "definitions_support.h"
#include "platform/host_text.h"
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

// The order lists two names but allowed defines three, and Timeout still reaches the merged
// settings, so the order does not limit what is merged; the blank in "Client info" becomes an
// underscore in the merged key.
StreamValue PathsPage() {
  return Page("paths.nin", Names({"Client_info", "PrintDir"}), StreamValue::Dict(),
              Dict({{"Client info", Def("string", B("C:\\Arvel\\CLIENTS"), "Folder of the client records")},
                    {"PrintDir", Def("string", B("C:\\Arvel\\Print"), "Folder for printed reports")},
                    {"Timeout", Def("integer", StreamValue::Int(30), "Seconds to wait")}}));
}

// Fixture on one temporary folder that serves as the value folder and, unless a test passes
// deffilebase, as the definition folder too; validation messages are shown before and after every
// test.
class PrefsDictTest : public ::testing::Test {
 protected:
  void SetUp() override { SetValidationMessages(ValidationMessages::kShown); }
  void TearDown() override { SetValidationMessages(ValidationMessages::kShown); }
  std::string Folder() const { return dir_.path().string(); }
  void Define(const StreamValue& definitions, const std::string& name = "prefdict.pkl") {
    WriteDefinitions((dir_ / name).string(), definitions);
  }
  // An empty basepath is filled in with the temporary folder; deffilebase is left unset, which per
  // the folder rows below makes the definition folder equal to the value folder.
  std::optional<StreamValue> Merge(PrefsDictOptions options = {}, PrefsDictDetail* detail = nullptr) {
    if (options.basepath.empty()) options.basepath = Folder();
    return PrefsDict("prefdict.pkl", reporter_, options, detail);
  }
  TempDir dir_;
  RecordingReporter reporter_;
};

// Definitions and values share a folder given without a trailing backslash, and the VERSION entry
// adds no settings. The existing value file is read but not rewritten, even though it lacks
// PrintDir and Timeout.
TEST_F(PrefsDictTest, ValueFolderWithoutBackslashAlsoHoldsTheDefinitions) {
  Define(Dict({{"VERSION", StreamValue::Int(3)}, {"01Paths", PathsPage()}}));
  dir_.Write("paths.nin", "Client_info = D:\\Clients\r\n");
  const auto merged = Merge();
  ASSERT_TRUE(merged);
  // Client_info comes from the file, while PrintDir and Timeout come from their defaults, and
  // Timeout stays an integer.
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
  // The created file holds every setting at its default, one per line, each ending in CRLF.
  EXPECT_NE(dir_.Read("paths.nin").find("PrintDir = C:\\Arvel\\Print\r\n"), std::string::npos);
}

// VERSION is the only entry, so the merge gives an empty dictionary rather than no value.
TEST_F(PrefsDictTest, OnlyVersionGivesEmptySettings) {
  Define(Dict({{"VERSION", StreamValue::Int(1)}}));
  EXPECT_EQ(Merge(), StreamValue::Dict());
}

// Three failures give no value: no file (kCannotOpen), stream text the reader refuses
// (kCannotDecode), and a file that decodes to something other than a dictionary, which also raises
// no configuration message.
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

// Pages are merged in key order, 01First before 02Second, so the second page's default wins even
// though its key was set first.
TEST_F(PrefsDictTest, LaterPageInKeyOrderWinsWhateverTheFileOrder) {
  StreamValue definitions = StreamValue::Dict();
  definitions.Set(B("02Second"), Page("second.nin", Names({"Mode"}), StreamValue::Dict(),
                                      Dict({{"Mode", Def("string", B("from second"), "Mode")}})));
  definitions.Set(B("01First"), Page("first.nin", Names({"Mode"}), StreamValue::Dict(),
                                     Dict({{"Mode", Def("string", B("from first"), "Mode")}})));
  Define(definitions);
  EXPECT_EQ(*Merge()->Find("Mode"), B("from second"));
}

// A sixth element lists deprecated names, whose defaults enter the merge while the file's values
// are ignored. A seventh element adds extra allowed choices per setting, here Network for Source
// after an empty sixth element, and these count only when allowextra is set.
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
  // Only seven.nin's Network is outside the choices; six.nin's Simulator is a listed one, so it
  // raises nothing.
  EXPECT_EQ(reporter_.configuration_errors,
            std::vector<std::string>{"Error in configuration\nNetwork is invalid for Signal source\nPlease fix"});

  reporter_.configuration_errors.clear();
  // With allowextra the seventh element widens Source's choices, so Network is taken without a
  // message.
  merged = Merge({.allowextra = true});
  EXPECT_TRUE(reporter_.configuration_errors.empty());
  EXPECT_EQ(*merged->Find("Source"), B("Network"));
}

// A four-element page makes the merge throw kBadDefinition by default. With tolerate_page_errors
// the good page is still merged, and the bad one is listed under its definition key rather than a
// file name.
TEST_F(PrefsDictTest, PageOfWrongLengthEndsTheCallOrIsListedWhenTolerated) {
  const StreamValue four = StreamValue::Tuple({B("x.nin"), B("X"), Names({}), StreamValue::Dict()});
  Define(Dict({{"01Paths", PathsPage()}, {"02Short", four}}));
  try {
    (void)Merge();
    ADD_FAILURE();
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kBadDefinition);
  }
  // Tolerance is requested through the detail argument, which also receives the list of page
  // problems.
  PrefsDictDetail detail{.tolerate_page_errors = true};
  const auto merged = Merge({}, &detail);
  ASSERT_TRUE(merged);
  EXPECT_NE(merged->Find("PrintDir"), nullptr);
  ASSERT_EQ(detail.page_problems.size(), 1u);
  EXPECT_EQ(detail.page_problems[0].file, "02Short");
}

// One line without an equals sign fails the whole of paths.nin, so that page falls back to its
// defaults and drops D:\Mine. other.nin is still read, and the broken file is left exactly as it
// was.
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
  // A value read from a file stays a byte string even for an integer setting whose default is an
  // integer.
  EXPECT_EQ(*merged->Find("Level"), B("9"));
  ASSERT_EQ(detail.page_problems.size(), 1u);
  EXPECT_NE(detail.page_problems[0].reason.find("Could not parse line \"broken line\""), std::string::npos);
  EXPECT_EQ(dir_.Read("paths.nin"), "Client_info = D:\\Mine\r\nbroken line\r\n");
}

// Timeout = soon fails the integer check: one message when messages are shown, none when silenced,
// and in both cases the word itself is kept as the value.
TEST_F(PrefsDictTest, SilencingSwitchAndOneMessagePerBadValue) {
  Define(Dict({{"01Paths", PathsPage()}}));
  dir_.Write("paths.nin", "Timeout = soon\r\nPrintDir = P\r\n");
  (void)Merge();
  EXPECT_EQ(reporter_.configuration_errors,
            std::vector<std::string>{"Error in configuration\nsoon is invalid for Seconds to wait\nPlease fix"});
  reporter_.configuration_errors.clear();
  SetValidationMessages(ValidationMessages::kSilenced);
  const auto merged = Merge();
  EXPECT_TRUE(reporter_.configuration_errors.empty());
  EXPECT_EQ(*merged->Find("Timeout"), B("soon"));
}

// The host's own switch takes any number: every non-zero one silences.
TEST_F(PrefsDictTest, TheHostsSwitchSilencesForEveryNonZeroNumber) {
  Define(Dict({{"01Paths", PathsPage()}}));
  dir_.Write("paths.nin", "Timeout = soon\r\nPrintDir = P\r\n");
  struct Row {
    int ignore;
    std::size_t boxes;
  };
  // The rows alternate so that the switch must be reset both ways: 1, -1 and 2 silence, 0 shows
  // the one box again.
  for (const Row row : {Row{1, 0}, Row{0, 1}, Row{-1, 0}, Row{0, 1}, Row{2, 0}}) {
    reporter_.configuration_errors.clear();
    IgnoreErrors(row.ignore);
    // ErrorsIgnored reports the switch exactly as IgnoreErrors last set it.
    EXPECT_EQ(ErrorsIgnored(), row.boxes == 0) << "IgnoreErrors(" << row.ignore << ")";
    (void)Merge();
    EXPECT_EQ(reporter_.configuration_errors.size(), row.boxes) << "IgnoreErrors(" << row.ignore << ")";
  }
}

// An unset or empty deffilebase means the value folder also serves as the definition folder.
struct FoldersRow {
  const char* name;
  std::string basepath;
  std::optional<std::string> deffilebase;
  PrefsFolders expected;
};

void PrintTo(const FoldersRow& row, std::ostream* out) { *out << row.name; }

class PrefsFoldersTest : public ::testing::TestWithParam<FoldersRow> {};

TEST_P(PrefsFoldersTest, FileNamesAreAppendedToThem) {
  EXPECT_EQ(ResolvePrefsFolders(GetParam().basepath, GetParam().deffilebase), GetParam().expected);
}

// Each folder gets a backslash unless it already ends in one, and an empty value folder stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, PrefsFoldersTest,
    ::testing::Values(
        FoldersRow{"BackslashAdded", "C:\\A\\Settings", "C:\\A\\BIN", {"C:\\A\\Settings\\", "C:\\A\\BIN\\"}},
        FoldersRow{"BackslashNotDoubled", "C:\\A\\", "C:\\B\\", {"C:\\A\\", "C:\\B\\"}},
        FoldersRow{"NoDefinitionFolderTakesTheValueFolder", "C:\\A", std::nullopt, {"C:\\A\\", "C:\\A\\"}},
        FoldersRow{"EmptyDefinitionFolderTakesTheValueFolder", "C:\\A", "", {"C:\\A\\", "C:\\A\\"}},
        FoldersRow{"EmptyValueFolderIsTheCurrentOne", "", std::nullopt, {"", ""}},
        // A host path: only a backslash counts as its end.
        FoldersRow{"HostPathEndingInASlash", "/srv/a/", std::nullopt, {"/srv/a/\\", "/srv/a/\\"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limitation names the page without its number prefix (Paths for 01Paths) and lists Timeout
// plus a name that is not on the page. The unchecked Timeout value is kept without a message, and
// the unknown name causes no failure.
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

// With bridgewords off, the blank in "Client info" stays in the merged key instead of becoming an
// underscore.
TEST_F(PrefsDictTest, BridgeWordsOffKeepsBlanks) {
  Define(Dict({{"01Paths", PathsPage()}}));
  EXPECT_NE(Merge({.bridgewords = false})->Find("Client info"), nullptr);
}

// A devices page with two enum settings and one hex setting; its names with blanks are merged with
// underscores.
StreamValue DevicesPage() {
  return Page("devs.nin", Names({"Input Source", "ProComp", "DisplayMode"}),
              Dict({{"Input Source", Names({"Encoder", "Simulator"})}, {"DisplayMode", Names({"Single", "Dual"})}}),
              Dict({{"Input Source", Def("enum", B("Encoder"), "Where the signals come from")},
                    {"ProComp", Def("hex", B("0x3F8"), "Port address")},
                    {"DisplayMode", Def("enum", B("Single"), "Screens")}}));
}

// Values go to a values subfolder, while definitions and old device files stay in the top folder,
// so the old and fresh value files can be told apart.
class MergeOldTest : public PrefsDictTest {
 protected:
  void SetUp() override {
    PrefsDictTest::SetUp();
    dir_.Write("values/.keep", "");
    Define(Dict({{"01Devices", DevicesPage()}}));
  }
  std::optional<StreamValue> MergeOld(OldDeviceSettings mergeold) {
    return PrefsDict("prefdict.pkl", reporter_,
                     {.basepath = (dir_ / "values").string(), .deffilebase = Folder(), .mergeold = mergeold});
  }
};

// kCarryOver reads devs.nin from the definition folder and writes its values into the fresh
// values/devs.nin, including the enum choice under its underscore name.
TEST_F(MergeOldTest, OldDeviceFileCarriesItsValuesOver) {
  dir_.Write("devs.nin", "ProComp = 0x2F8\r\nInput_Source = Simulator\r\n");
  const auto merged = MergeOld(OldDeviceSettings::kCarryOver);
  EXPECT_EQ(*merged->Find("ProComp"), B("0x2F8"));
  EXPECT_EQ(*merged->Find("Input_Source"), B("Simulator"));
  const std::string fresh = dir_.Read("values/devs.nin");
  EXPECT_NE(fresh.find("ProComp = 0x2F8\r\n"), std::string::npos);
  EXPECT_NE(fresh.find("Input_Source = Simulator\r\n"), std::string::npos);
}

// TransferOld with no old file gives the defaults and writes a devs.nin of defaults into the
// definition folder.
TEST_F(MergeOldTest, WithoutAnOldFileTheDefaultsAndAnOldFileOfDefaults) {
  const auto merged = TransferOld("prefdict.pkl", reporter_, {.basepath = (dir_ / "values").string(),
                                                                .deffilebase = Folder()});
  EXPECT_EQ(*merged->Find("ProComp"), B("0x3F8"));
  EXPECT_NE(dir_.Read("devs.nin").find("ProComp = 0x3F8\r\n"), std::string::npos);
}

// kDisplayModeOnly takes the old values from values/devs.ninx and carries over only DisplayMode;
// the hex setting stays at its default although the old file sets it.
TEST_F(MergeOldTest, ModeTwoTakesTheDisplayModeOnly) {
  dir_.Write("values/devs.ninx", "DisplayMode = Dual\r\nProComp = 0x100\r\n");
  (void)MergeOld(OldDeviceSettings::kDisplayModeOnly);
  const std::string fresh = dir_.Read("values/devs.nin");
  EXPECT_NE(fresh.find("DisplayMode = Dual\r\n"), std::string::npos);
  EXPECT_NE(fresh.find("ProComp = 0x3F8\r\n"), std::string::npos);
}


// Definitions written by another writer give non-ASCII text as text
// strings. Whichever kind a definition uses, the page behaves the same: its
// texts are host bytes (Windows-1252), its names are found by limitations
// and the old-device merge.
struct StringKindRow {
  const char* name;
  // Turns host bytes into a string value of the row's kind.
  StreamValue (*make)(std::string_view host_bytes);
};

void PrintTo(const StringKindRow& row, std::ostream* os) { *os << row.name; }

StreamValue AsBytes(std::string_view host) { return StreamValue::Bytes(host); }
// Text strings are made by converting the host bytes to UTF-8, so both kinds carry the same
// characters.
StreamValue AsText(std::string_view host) { return StreamValue::Text(platform::HostToUtf8(host)); }

class StringKindTest : public MergeOldTest, public ::testing::WithParamInterface<StringKindRow> {
 protected:
  // A device page whose every string is of the row's kind.
  StreamValue Devices() const {
    // Every string on the page goes through the row's maker, including keys, the tab title, enum
    // choices and comments.
    const auto S = GetParam().make;
    // Name lists are built as tuples here, while Names builds lists, and the page is still read.
    const auto names = [&](std::initializer_list<std::string_view> list) {
      std::vector<StreamValue> items;
      for (const std::string_view name : list) items.push_back(S(name));
      return StreamValue::Tuple(std::move(items));
    };
    const auto def = [&](std::string_view type, StreamValue fallback, std::string_view comment) {
      return StreamValue::Tuple({S(type), std::move(fallback), S(comment)});
    };
    StreamValue enums = StreamValue::Dict();
    enums.Set(S("Input Source"), names({"Encoder", "Simulator \xE9"}));
    StreamValue allowed = StreamValue::Dict();
    allowed.Set(S("Input Source"), def("enum", S("Encoder"), "Where the signals come from"));
    allowed.Set(S("ProComp"), def("hex", S("0x3F8"), "Port address"));
    allowed.Set(S("Owner"), def("string", S("Zo\xEB"), "Strings \xFC"));
    // Level's default stays an integer; only strings change kind.
    allowed.Set(S("Level"), def("integer", StreamValue::Int(3), "Level"));
    StreamValue all = StreamValue::Dict();
    // A five-element page: file, tab, order, enums and allowed.
    all.Set(S("01Devices"), StreamValue::Tuple({S("devs.nin"), S("Ger\xE4te"),
                                                names({"Input Source", "ProComp", "Owner", "Level"}), enums,
                                                allowed}));
    return all;
  }
};

// One read combines a non-ASCII default and comment, a limitation on Level, and a carried-over
// enum choice with a non-ASCII byte, for both string kinds.
TEST_P(StringKindTest, PageReadsAndWritesHostBytes) {
  Define(Devices());
  // The old device values sit in the definition folder, while the value folder already holds a
  // devs.nin with a word for the integer Level.
  dir_.Write("devs.nin", "ProComp = 0x2F8\r\nInput_Source = Simulator \xE9\r\n");
  dir_.Write("values/devs.nin", "Level = high\r\n");
  const auto merged = PrefsDict("prefdict.pkl", reporter_,
                                {.basepath = (dir_ / "values").string(),
                                 .limitations = {{"Devices", {"Level"}}},
                                 .deffilebase = Folder(),
                                 .mergeold = OldDeviceSettings::kCarryOver});
  ASSERT_TRUE(merged);
  // Converted once: the default is host bytes in the settings and the file.
  EXPECT_EQ(*merged->Find("Owner"), B("Zo\xEB"));
  const std::string fresh = dir_.Read("values/devs.nin");
  EXPECT_NE(fresh.find("# Strings \xFC\r\n"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("Owner = Zo\xEB\r\n"), std::string::npos) << fresh;
  // The limitation finds its name: a word is read without a message.
  EXPECT_TRUE(reporter_.configuration_errors.empty()) << reporter_.configuration_errors.front();
  EXPECT_EQ(*merged->Find("Level"), B("high"));
  // The old-device merge finds its names too.
  EXPECT_EQ(*merged->Find("ProComp"), B("0x2F8"));
  EXPECT_EQ(*merged->Find("Input_Source"), B("Simulator \xE9"));
  EXPECT_NE(fresh.find("Input_Source = Simulator \xE9\r\n"), std::string::npos) << fresh;
}

// PreparePage gives the tab title and allowed keys as host bytes for either kind, and PageKey does
// the same for a single key.
TEST_P(StringKindTest, TabTitleAndKeyAreHostBytes) {
  const PageDefinition page = PreparePage("01Devices", *Devices().Find(GetParam().make("01Devices")), {}, false);
  EXPECT_EQ(page.tab, "Ger\xE4te");
  EXPECT_EQ(page.file, "devs.nin");
  EXPECT_NE(page.allowed.Find("Owner"), nullptr);
  EXPECT_EQ(PageKey(GetParam().make("01Ger\xE4te")), "01Ger\xE4te");
}

INSTANTIATE_TEST_SUITE_P(Kinds, StringKindTest,
                         ::testing::Values(StringKindRow{"ByteStrings", AsBytes}, StringKindRow{"TextStrings", AsText}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text string the host code page cannot hold makes the page fail. With tolerance, the problem
// mentions the code page, the merge still returns a value, and no value file is written.
TEST_F(PrefsDictTest, TextTheHostCodePageCannotStoreRefusesThePage) {
  StreamValue all = Dict({{"01Paths", Page("paths.nin", Names({"Who"}), StreamValue::Dict(),
                                           Dict({{"Who", StreamValue::Tuple({B("string"), StreamValue::Text("\xC5\x82"),
                                                                             B("Name")})}}))}});
  Define(all);
  PrefsDictDetail detail{.tolerate_page_errors = true};
  const auto merged = Merge({}, &detail);
  ASSERT_TRUE(merged);
  ASSERT_EQ(detail.page_problems.size(), 1u);
  EXPECT_NE(detail.page_problems[0].reason.find("code page"), std::string::npos) << detail.page_problems[0].reason;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "paths.nin"));
}

// Conversion must keep a shared text shared: every value is compared with the first through
// SameItem, not only by content.
TEST_F(PrefsDictTest, SharedTextIsConvertedOnceAndStaysShared) {
  // One long text shared by many values, as a stream's memo shares it.
  const StreamValue shared = StreamValue::Text(std::string(1000, 'x') + "\xC3\xA9");
  StreamValue allowed = StreamValue::Dict();
  for (int index = 0; index < 100; ++index) {
    allowed.Set(B("V" + std::to_string(index)), StreamValue::Tuple({B("string"), shared, B("c")}));
  }
  const PageDefinition page =
      PreparePage("01P", Page("p.nin", Names({}), StreamValue::Dict(), allowed), {}, false);
  const StreamValue& first = (*page.allowed.Find("V0"))[1];
  // The converted text is host bytes: the thousand x's followed by a single byte.
  EXPECT_EQ(first, B(std::string(1000, 'x') + "\xE9"));
  for (int index = 1; index < 100; ++index) {
    EXPECT_TRUE(SameItem((*page.allowed.Find("V" + std::to_string(index)))[1], first)) << index;
  }
}

// A value file name is one plain file name inside the value folder.
struct FileNameRow {
  const char* name;
  // The value file name that is written into the page definition.
  std::string file;
};

void PrintTo(const FileNameRow& row, std::ostream* os) { *os << row.name; }

class ValueFileNameTest : public PrefsDictTest, public ::testing::WithParamInterface<FileNameRow> {};

// Each of these names throws kBadDefinition naming the page key, and nothing is written to the
// test or values folder. With tolerance, the page is listed as a problem and left out of the
// merge.
TEST_P(ValueFileNameTest, IsRefusedAndNothingIsWrittenOutside) {
  dir_.Write("values/.keep", "");
  Define(Dict({{"01Paths", Page(GetParam().file, Names({"PrintDir"}), StreamValue::Dict(),
                                Dict({{"PrintDir", Def("string", B("C:\\Arvel\\Print"), "Folder")}}))}}));
  // The value folder is two levels down, so ..\..\x.nin would reach the top folder and ../x.nin
  // the values folder, the two places checked afterwards.
  try {
    (void)PrefsDict("prefdict.pkl", reporter_,
                    {.basepath = (dir_ / "values" / "deep").string(), .deffilebase = Folder()});
    ADD_FAILURE() << "accepted";
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kBadDefinition);
    EXPECT_NE(std::string(error.what()).find("01Paths"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.nin"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "values" / "x.nin"));
  PrefsDictDetail detail{.tolerate_page_errors = true};
  const auto merged =
      PrefsDict("prefdict.pkl", reporter_, {.basepath = (dir_ / "values" / "deep").string(), .deffilebase = Folder()},
                &detail);
  ASSERT_TRUE(merged);
  EXPECT_EQ(detail.page_problems.size(), 1u);
  // The refused page contributes no settings, so PrintDir is absent rather than at its default.
  EXPECT_EQ(merged->Find("PrintDir"), nullptr);
}

// Parent references with either separator, a backslash inside the name, a drive prefix, a leading
// backslash, "..", an empty name and a line feed are all refused.
INSTANTIATE_TEST_SUITE_P(Rows, ValueFileNameTest,
                         ::testing::Values(FileNameRow{"ParentFolders", "..\\..\\x.nin"},
                                           FileNameRow{"ParentFoldersWithSlashes", "../x.nin"},
                                           FileNameRow{"Backslash", "sub\\x.nin"},
                                           FileNameRow{"DriveLetter", "C:x.nin"},
                                           FileNameRow{"AbsolutePath", "\\x.nin"},
                                           FileNameRow{"DotDot", ".."},
                                           FileNameRow{"Empty", ""},
                                           FileNameRow{"LineFeed", "x\n.nin"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::prefs
