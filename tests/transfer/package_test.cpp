// Session plan and preset packages: round trips and every refusal.

#include "transfer/packages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/object_stream.h"
#include "package_fixtures.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "formats/zip_archive.h"

namespace vantrel::transfer {
namespace {

using fixtures::Archive;
using fixtures::B;
using fixtures::Dict;
using fixtures::HeaderField;
using fixtures::Presets;
using fixtures::RawArchive;
using fixtures::Tampered;
using formats::StreamValue;

// A fixed time for the encoders, so encoded archives are the same on every run.
constexpr std::time_t kStamp = 1700000000;

// Two layouts. The values include a backslash path and an empty string, and one key has a blank
// inside its option name.
PresetPackage SamplePresets() {
  PresetPackage package;
  package.title = {"Calmer baseline", false};
  package.pclass = "SMR";
  package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.duration", "180"},
                                                        {"baseline.sound", "C:\\Arvel\\Sounds\\chime1.wav"},
                                                        {"relax.feedback", ""}});
  package.layouts.emplace_back("14ab", formats::ConfigDict{{"train up.threshold1", "12.5"}});
  return package;
}

// Three tab-separated stage lines; the last has no line end, which the round trip must keep.
SessionPlanPackage SamplePlan() {
  return {{"Plan for Ann", false}, "SMR", "8z", {"1\tBaseline\t120\n", "2\tRelax\t180\n", "3\tTrain\t60"}};
}

TEST(PackageTest, PresetPackageRoundTrip) {
  const PresetPackage package = SamplePresets();
  const std::string bytes = EncodePresetPackage(package, kStamp);
  // The archive holds one member, "Presets.", with its trailing full stop.
  EXPECT_EQ(formats::ListArchiveMembers(bytes), std::vector<std::string>{"Presets."});
  EXPECT_EQ(DecodePresetPackage(bytes), package);
  // The payload holds exactly the keys of the package dictionary, as byte strings.
  const StreamValue payload = formats::ReadObjectStream(formats::ReadArchiveMember(bytes, "Presets."));
  ASSERT_TRUE(payload.is_dict());
  std::vector<std::string> keys;
  for (const formats::StreamEntry& entry : payload.entries()) {
    ASSERT_TRUE(entry.key.is_bytes());
    keys.emplace_back(entry.key.AsBytes());
  }
  // TITLE and PCLASS come first, then the layout codes in the package's order.
  EXPECT_EQ(keys, (std::vector<std::string>{"TITLE", "PCLASS", "8", "14ab"}));
}

TEST(PackageTest, SessionPlanPackageRoundTripKeepsLineEnds) {
  const SessionPlanPackage plan = SamplePlan();
  const std::string bytes = EncodeSessionPlanPackage(plan, kStamp);
  // Plan packages use the member "Stages." instead.
  EXPECT_EQ(formats::ListArchiveMembers(bytes), std::vector<std::string>{"Stages."});
  // Equality includes each line's end, so the last line's missing line end must survive.
  EXPECT_EQ(DecodeSessionPlanPackage(bytes), plan);
}

TEST(PackageTest, NonAsciiTitleTravelsAsTextAndComesBackUnchanged) {
  PresetPackage package = SamplePresets();
  package.title = TitleFromTyped("Entspannung für Ärzte €");
  EXPECT_TRUE(package.title.unicode);
  EXPECT_FALSE(TitleFromTyped("plain").unicode);
  const std::string bytes = EncodePresetPackage(package, kStamp);
  const StreamValue payload = formats::ReadObjectStream(formats::ReadArchiveMember(bytes, "Presets."));
  // A unicode title is stored as a text value, not as a byte string.
  ASSERT_TRUE(payload.Find("TITLE")->is_text());
  EXPECT_EQ(DecodePresetPackage(bytes).title, package.title);

  SessionPlanPackage plan = SamplePlan();
  plan.title = TitleFromTyped("Séance 1");
  // A plan's title comes back the same way.
  EXPECT_EQ(DecodeSessionPlanPackage(EncodeSessionPlanPackage(plan, kStamp)).title, plan.title);
}

TEST(PackageTest, TextStringsAreAcceptedWhereStringsAreExpectedAndBecomeHostBytes) {
  StreamValue layout = StreamValue::Dict();
  // Every key and value here is a text value, where the encoder itself writes byte strings.
  layout.Set(StreamValue::Text("baseline.note"), StreamValue::Text("caf\u00e9 \u20ac"));
  StreamValue payload = StreamValue::Dict();
  payload.Set(StreamValue::Text("TITLE"), StreamValue::Text("T"));
  payload.Set(StreamValue::Text("PCLASS"), StreamValue::Text("EXP"));
  payload.Set(StreamValue::Text("8"), layout);
  const PresetPackage package = DecodePresetPackage(Archive("Presets.", payload));
  EXPECT_EQ(package.pclass, "EXP");
  ASSERT_NE(package.Find("8"), nullptr);
  // Text becomes host code page bytes: "é" turns into 0xE9 and "€" into 0x80.
  EXPECT_EQ(*package.Find("8")->Find("baseline.note"), "caf\xE9 \x80");
}

TEST(PackageTest, SharedLayoutDictionariesBecomeSeparateCopies) {
  // One dictionary value set under two codes.
  const StreamValue shared = Presets({{"baseline.duration", "60"}});
  const PresetPackage package = DecodePresetPackage(
      Archive("Presets.", Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}, {"5", shared}, {"8", shared}})));
  ASSERT_EQ(package.layouts.size(), 2u);
  // Different addresses: each layout owns its copy, so a later change to one cannot reach the
  // other.
  EXPECT_NE(package.Find("5"), package.Find("8"));
  EXPECT_EQ(*package.Find("5"), *package.Find("8"));
}

// One refusal case: `archive` builds the bytes on demand, and `expected` is the kind the decoder
// must throw.
struct RefusalRow {
  const char* name;
  std::function<std::string()> archive;
  PackageErrorKind expected;
};

// A valid title and class plus the given entries; layouts go in `extra`.
std::string PresetPayload(std::initializer_list<std::pair<std::string_view, StreamValue>> extra) {
  StreamValue payload = Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}});
  for (const auto& [key, value] : extra) payload.Set(B(key), value);
  return Archive("Presets.", payload);
}

// A valid plan payload with `drop` left out and the entry named `key` given `value`. An empty
// `drop` leaves nothing out, since no entry has an empty name.
std::string PlanPayload(std::string_view drop, std::string_view key = {}, StreamValue value = {}) {
  StreamValue payload = StreamValue::Dict();
  const std::pair<std::string_view, StreamValue> entries[] = {
      {"TITLE", B("t")}, {"PCLASS", B("SMR")}, {"LAYOUT", B("8")}, {"STAGE", StreamValue::List({B("1\n")})}};
  for (const auto& [name, item] : entries) {
    if (name == drop) continue;
    payload.Set(B(name), name == key ? value : item);
  }
  return Archive("Stages.", payload);
}

// The rows expect kInvalid when the bytes are no readable package archive and kIncorrect when the
// payload is read but has the wrong shape or content.
constexpr PackageErrorKind kInvalid = PackageErrorKind::kInvalidFormat;
constexpr PackageErrorKind kIncorrect = PackageErrorKind::kIncorrectFormat;

std::vector<RefusalRow> PresetRefusals() {
  // A valid archive, the base for cutting and tampering.
  const auto good = [] { return EncodePresetPackage(SamplePresets(), kStamp); };
  // The rows go from the outside in. First come bytes that are no archive, a cut or altered
  // archive, and a wrong or wrongly cased member. Then come payloads of the wrong shape, and keys
  // or values that would write a different file than the package holds.
  return {
      {"TextFile", [] { return std::string("[Baseline]\nDuration = 60\n"); }, kInvalid},
      {"EmptyFile", [] { return std::string(); }, kInvalid},
      {"TruncatedArchive", [=] { const std::string b = good(); return b.substr(0, b.size() - 30); }, kInvalid},
      {"SessionPlanMember", [] { return EncodeSessionPlanPackage(SamplePlan(), kStamp); }, kInvalid},
      {"MemberNameInOtherCase", [] { return RawArchive("presets.", "(dp0\n."); }, kInvalid},
      {"MemberIsNoObjectStream", [] { return RawArchive("Presets.", "TITLE=t\nPCLASS=SMR\n"); }, kInvalid},
      {"MemberDeclaresFarMoreThanItHolds",
       [=] { return Tampered(good(), HeaderField::kUncompressedSize, 0x7FFFFFF0); }, kInvalid},
      {"BadCrc", [=] { return Tampered(good(), HeaderField::kCrc, 0xDEADBEEF); }, kInvalid},
      {"TenThousandEntries",
       [] {
         // A valid member followed by ten thousand empty ones; the count of entries alone refuses
         // the archive.
         std::vector<formats::ArchiveMember> members{{"Presets.", "(dp0\n."}};
         for (int i = 0; i < 10000; ++i) members.push_back({"pad" + std::to_string(i), ""});
         return formats::WriteArchive(members, kStamp);
       },
       kInvalid},
      {"PayloadIsAList", [] { return Archive("Presets.", StreamValue::List({B("TITLE"), B("PCLASS")})); }, kIncorrect},
      {"NoTitle", [] { return Archive("Presets.", Dict({{"PCLASS", B("SMR")}})); }, kIncorrect},
      {"NoProtocolClass", [] { return Archive("Presets.", Dict({{"TITLE", B("t")}})); }, kIncorrect},
      {"TitleIsANumber",
       [] { return Archive("Presets.", Dict({{"TITLE", StreamValue::Int(3)}, {"PCLASS", B("SMR")}})); }, kIncorrect},
      {"ProtocolClassIsAList",
       [] { return Archive("Presets.", Dict({{"TITLE", B("t")}, {"PCLASS", StreamValue::List()}})); }, kIncorrect},
      {"LayoutEntryIsAList", [] { return PresetPayload({{"8", StreamValue::List({B("a.b")})}}); }, kIncorrect},
      {"LayoutValueIsANumber",
       [] {
         // The value is a number where a string is needed.
         StreamValue layout = StreamValue::Dict();
         layout.Set(B("baseline.duration"), StreamValue::Int(60));
         return PresetPayload({{"8", layout}});
       },
       kIncorrect},
      {"ValueForgesASection",
       [] { return PresetPayload({{"8", Presets({{"baseline.duration", "60\r\n[Evil]\r\nx=1"}})}}); }, kIncorrect},
      {"ValueHoldsNul",
       [] { return PresetPayload({{"8", Presets({{"baseline.duration", std::string_view("6\0" "0", 3)}})}}); },
       kIncorrect},
      {"KeyHoldsALineFeed", [] { return PresetPayload({{"8", Presets({{"baseline.x\n[evil]\ny", "1"}})}}); },
       kIncorrect},
      {"KeyWithoutFullStop", [] { return PresetPayload({{"8", Presets({{"__filename", "C:\\x"}})}}); }, kIncorrect},
      {"SectionHoldsBracket", [] { return PresetPayload({{"8", Presets({{"a]b.c", "1"}})}}); }, kIncorrect},
      {"EmptySection", [] { return PresetPayload({{"8", Presets({{".c", "1"}})}}); }, kIncorrect},
      {"EmptyOption", [] { return PresetPayload({{"8", Presets({{"a.", "1"}})}}); }, kIncorrect},
      {"OptionHoldsEquals", [] { return PresetPayload({{"8", Presets({{"a.b=c", "1"}})}}); }, kIncorrect},
      {"OptionHoldsColon", [] { return PresetPayload({{"8", Presets({{"a.b:c", "1"}})}}); }, kIncorrect},
      {"OptionStartsWithBlank", [] { return PresetPayload({{"8", Presets({{"a. b", "1"}})}}); }, kIncorrect},
      {"OptionStartsWithHash", [] { return PresetPayload({{"8", Presets({{"a.#b", "1"}})}}); }, kIncorrect},
      {"OptionStartsWithSemicolon", [] { return PresetPayload({{"8", Presets({{"a.;b", "1"}})}}); }, kIncorrect},
      {"OptionStartsWithBracket", [] { return PresetPayload({{"8", Presets({{"a.[b]", "1"}})}}); }, kIncorrect},
      {"TextValueOutsideTheHostCodePage",
       [] {
         // A text value holding a letter that has no byte in the host code page.
         StreamValue layout = StreamValue::Dict();
         layout.Set(B("a.b"), StreamValue::Text("\u4e2d"));
         return PresetPayload({{"8", layout}});
       },
       kIncorrect},
  };
}

std::vector<RefusalRow> PlanRefusals() {
  // Besides missing and mistyped entries, a layout code is refused when it holds a path separator,
  // a drive colon, NUL, a control character, a wildcard, a pipe or a quote. It is also refused
  // when it is empty, "." or "..".
  return {
      {"PresetMember", [] { return EncodePresetPackage(SamplePresets(), kStamp); }, kInvalid},
      {"TextFile", [] { return std::string("1\tBaseline\n"); }, kInvalid},
      {"NoLayout", [] { return PlanPayload("LAYOUT"); }, kIncorrect},
      {"NoStage", [] { return PlanPayload("STAGE"); }, kIncorrect},
      {"NoTitle", [] { return PlanPayload("TITLE"); }, kIncorrect},
      {"NoProtocolClass", [] { return PlanPayload("PCLASS"); }, kIncorrect},
      {"StageHoldsANumber", [] { return PlanPayload("", "STAGE", StreamValue::List({B("1\n"), StreamValue::Int(2)})); },
       kIncorrect},
      {"StageIsAString", [] { return PlanPayload("", "STAGE", B("1\n2\n")); }, kIncorrect},
      {"LayoutIsANumber", [] { return PlanPayload("", "LAYOUT", StreamValue::Int(8)); }, kIncorrect},
      {"LayoutWithBackslash", [] { return PlanPayload("", "LAYOUT", B("..\\..\\x")); }, kIncorrect},
      {"LayoutDotDot", [] { return PlanPayload("", "LAYOUT", B("..")); }, kIncorrect},
      {"LayoutDot", [] { return PlanPayload("", "LAYOUT", B(".")); }, kIncorrect},
      {"LayoutEmpty", [] { return PlanPayload("", "LAYOUT", B("")); }, kIncorrect},
      {"LayoutWithSlash", [] { return PlanPayload("", "LAYOUT", B("a/b")); }, kIncorrect},
      {"LayoutWithColon", [] { return PlanPayload("", "LAYOUT", B("C:x")); }, kIncorrect},
      {"LayoutWithNul", [] { return PlanPayload("", "LAYOUT", B(std::string_view("8\0x", 3))); }, kIncorrect},
      {"LayoutWithControlCharacter", [] { return PlanPayload("", "LAYOUT", B("8\t")); }, kIncorrect},
      {"LayoutWithWildcard", [] { return PlanPayload("", "LAYOUT", B("8*")); }, kIncorrect},
      {"LayoutWithPipe", [] { return PlanPayload("", "LAYOUT", B("8|x")); }, kIncorrect},
      {"LayoutWithQuote", [] { return PlanPayload("", "LAYOUT", B("8\"")); }, kIncorrect},
  };
}

template <class Decode>
void ExpectRefused(const RefusalRow& row, Decode decode) {
  const std::string bytes = row.archive();
  // The decoder must throw PackageError. what() is only the user's text for the kind, while
  // reason() carries the detail, printed when the kind does not match.
  try {
    decode(bytes);
    ADD_FAILURE() << "accepted";
  } catch (const PackageError& error) {
    EXPECT_EQ(error.kind(), row.expected) << error.reason();
    EXPECT_EQ(error.what(), PackageErrorText(row.expected));
  }
}

// Rows print as their names in test output.
void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }

class PresetPackageRefusal : public ::testing::TestWithParam<RefusalRow> {};
TEST_P(PresetPackageRefusal, GivesItsMessage) { ExpectRefused(GetParam(), DecodePresetPackage); }
// Test names come from the rows.
INSTANTIATE_TEST_SUITE_P(Rows, PresetPackageRefusal, ::testing::ValuesIn(PresetRefusals()),
                         [](const auto& info) { return std::string(info.param.name); });

class SessionPlanPackageRefusal : public ::testing::TestWithParam<RefusalRow> {};
TEST_P(SessionPlanPackageRefusal, GivesItsMessage) { ExpectRefused(GetParam(), DecodeSessionPlanPackage); }
INSTANTIATE_TEST_SUITE_P(Rows, SessionPlanPackageRefusal, ::testing::ValuesIn(PlanRefusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries that the install never merges: they are listed as ignored, with
// their reason, and the package is read. The same entries under a code of
// the local catalogue ("8") are refused by the rows above.
struct IgnoredRow {
  const char* name;
  std::function<StreamValue()> payload;
  const char* key;     // as shown
  const char* reason;  // a part of the reason
};

// The entry under test plus a valid layout 8, so the package still has something to read.
StreamValue WithEntry(StreamValue key, StreamValue value) {
  StreamValue payload = Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}});
  payload.Set(std::move(key), std::move(value));
  payload.Set(B("8"), Presets({{"baseline.duration", "60"}}));
  return payload;
}

std::vector<IgnoredRow> IgnoredRows() {
  // VERSION is no dictionary, and an integer key is no string, shown as "(integer key)". Code 77q
  // lies outside the catalogue, so faults that would refuse layout 8 only get its entry listed.
  return {
      {"VersionString", [] { return WithEntry(B("VERSION"), B("2.1")); }, "VERSION", "not a dictionary"},
      {"VersionNumber", [] { return WithEntry(B("VERSION"), StreamValue::Int(3)); }, "VERSION", "not a dictionary"},
      {"LayoutCodeIsANumber", [] { return WithEntry(StreamValue::Int(8), Presets({{"a.b", "1"}})); }, "(integer key)",
       "not a string"},
      {"ForeignLayoutForgesASection",
       [] { return WithEntry(B("77q"), Presets({{"baseline.duration", "60\r\n[Evil]\r\nx=1"}})); }, "77q",
       "carriage return"},
      {"ForeignLayoutValueIsANumber",
       [] {
         StreamValue layout = StreamValue::Dict();
         layout.Set(B("baseline.duration"), StreamValue::Int(60));
         return WithEntry(B("77q"), layout);
       },
       "77q", "not a string"},
      {"ForeignLayoutKeyWithoutFullStop", [] { return WithEntry(B("77q"), Presets({{"__filename", "C:\\x"}})); },
       "77q", "names no section"},
      {"CodeOutsideTheHostCodePage", [] { return WithEntry(StreamValue::Text("\u4e2d"), Presets({{"a.b", "1"}})); },
       "\u4e2d", "code page"},
  };
}

void PrintTo(const IgnoredRow& row, std::ostream* out) { *out << row.name; }

class PresetPackageIgnoredEntry : public ::testing::TestWithParam<IgnoredRow> {};
TEST_P(PresetPackageIgnoredEntry, IsListedAndTheRestIsRead) {
  const IgnoredRow& row = GetParam();
  // The one layout read is 8, and the one entry listed is the row's.
  const PresetPackage package = DecodePresetPackage(Archive("Presets.", row.payload()));
  ASSERT_EQ(package.layouts.size(), 1u);
  EXPECT_EQ(package.layouts[0].first, "8");
  ASSERT_EQ(package.ignored.size(), 1u);
  EXPECT_EQ(package.ignored[0].key, row.key);
  // Only a part of the reason is matched.
  EXPECT_NE(package.ignored[0].reason.find(row.reason), std::string::npos) << package.ignored[0].reason;
}
INSTANTIATE_TEST_SUITE_P(Rows, PresetPackageIgnoredEntry, ::testing::ValuesIn(IgnoredRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackageTest, OnlyTheGivenCodesAreCheckedStrictly) {
  // Layout 14ab holds a value that forges a section.
  const std::string bytes = PresetPayload({{"14ab", Presets({{"a.b", "1\r\n[Evil]"}})}});
  // Given as a code to check, 14ab is held to the strict rules and refused.
  EXPECT_THROW(DecodePresetPackageFor(bytes, {"5", "14ab"}), PackageError);
  // When it is not given, 14ab is listed as ignored and no layout is read.
  const PresetPackage package = DecodePresetPackageFor(bytes, {"5", "8"});
  EXPECT_TRUE(package.layouts.empty());
  ASSERT_EQ(package.ignored.size(), 1u);
  EXPECT_EQ(package.ignored[0].key, "14ab");
}

TEST(PackageTest, ACodeGivenTwiceIsRefusedInTheCatalogueAndIgnoredOutsideIt) {
  // Each code appears once as bytes and once as text, with the values 1 and 2.
  for (const char* code : {"8", "77q"}) {
    StreamValue payload = Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}});
    payload.Set(B(code), Presets({{"a.b", "1"}}));
    payload.Set(StreamValue::Text(code), Presets({{"a.b", "2"}}));
    const std::string bytes = Archive("Presets.", payload);
    if (std::string_view(code) == "8") {
      // In the catalogue, the duplicate refuses the package.
      EXPECT_THROW(DecodePresetPackage(bytes), PackageError);
    } else {
      const PresetPackage package = DecodePresetPackage(bytes);
      ASSERT_EQ(package.layouts.size(), 1u);
      // Outside it, the first entry is kept and the second is listed as given twice.
      EXPECT_EQ(*package.layouts[0].second.Find("a.b"), "1");
      ASSERT_EQ(package.ignored.size(), 1u);
      EXPECT_NE(package.ignored[0].reason.find("twice"), std::string::npos);
    }
  }
}

// The read budget: values that the stream shares are charged for every
// copy the typed package holds, and a small file cannot inflate to the
// member cap.
std::string SharedLinesPlan(std::size_t line_bytes, std::size_t copies) {
  // One value placed `copies` times. The stream writes a shared value once and refers to it after,
  // so the file stays small.
  const StreamValue line = B(std::string(line_bytes, 'A'));
  std::vector<StreamValue> lines(copies, line);
  return Archive("Stages.", Dict({{"TITLE", B("t")},
                                  {"PCLASS", B("SMR")},
                                  {"LAYOUT", B("8")},
                                  {"STAGE", StreamValue::List(std::move(lines))}}));
}

std::string SharedDictPresets(std::size_t entries, std::size_t layouts) {
  StreamValue shared = StreamValue::Dict();
  // Ten thousand entries of an 80-byte value plus a key make about a megabyte, shared by every
  // layout.
  for (std::size_t i = 0; i < entries; ++i) shared.Set(B("sec.opt" + std::to_string(i)), B(std::string(80, 'v')));
  StreamValue payload = Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}});
  // The codes L0, L1 and so on lie outside the catalogue and are still charged.
  for (std::size_t i = 0; i < layouts; ++i) payload.Set(B("L" + std::to_string(i)), shared);
  return Archive("Presets.", payload);
}

TEST(PackageBudget, SharedValuesAreChargedAsWhatTheyBecome) {
  // 1 MB shared 4,000 times: a 1 KB file that would be a 4 GB package.
  const std::string lines = SharedLinesPlan(1 << 20, 4000);
  // The file is under 8,000 bytes, while its lines would add up to 1,048,576 × 4,000 =
  // 4,194,304,000 bytes.
  EXPECT_LT(lines.size(), 8000u);
  try {
    DecodeSessionPlanPackage(lines);
    ADD_FAILURE() << "accepted";
  } catch (const PackageError& error) {
    EXPECT_EQ(error.kind(), kIncorrect);
    // Refused as kIncorrect, with a reason saying that the payload expands.
    EXPECT_NE(error.reason().find("expands"), std::string::npos) << error.reason();
  }
  // 1 MB of presets shared by 3,000 layouts, outside the catalogue or not.
  const std::string presets = SharedDictPresets(10000, 3000);
  try {
    DecodePresetPackage(presets);
    ADD_FAILURE() << "accepted";
  } catch (const PackageError& error) {
    EXPECT_EQ(error.kind(), kIncorrect);
    EXPECT_NE(error.reason().find("expands"), std::string::npos) << error.reason();
  }
  // Sharing within the budget is read as before.
  const SessionPlanPackage few = DecodeSessionPlanPackage(SharedLinesPlan(1000, 50));
  EXPECT_EQ(few.stage.size(), 50u);
  EXPECT_EQ(few.stage[49], std::string(1000, 'A'));
}

TEST(PackageBudget, ASmallFileCannotInflateToTheMemberCap) {
  // 64 MiB of one opcode deflate to about 64 KB.
  const std::string bytes = RawArchive("Presets.", "(" + std::string((std::size_t{64} << 20) - 2, 'N') + ".");
  // Under 200 KiB on disk.
  ASSERT_LT(bytes.size(), std::size_t{200} << 10);
  try {
    DecodePresetPackage(bytes);
    ADD_FAILURE() << "accepted";
  } catch (const PackageError& error) {
    EXPECT_EQ(error.kind(), kInvalid);
    // Refused as kInvalid, with the reason naming what the member may hold.
    EXPECT_NE(error.reason().find("may hold"), std::string::npos) << error.reason();
  }
  // The limit is 16 MiB plus 32 bytes per byte of file. At 64 KiB that is 16,777,216 + 2,097,152 =
  // 18,874,368 bytes, far under the member's 67,108,864.
  EXPECT_EQ(PackageReadLimit(bytes.size()), (std::size_t{16} << 20) + 32 * bytes.size());
}

// Steps over package entries (each entry visited, each code compared or
// looked up) for a package of `count` layouts sharing one empty dictionary.
std::size_t StepsForLayouts(std::size_t count) {
  // One empty dictionary set under every code.
  const StreamValue empty = StreamValue::Dict();
  StreamValue payload = Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}});
  for (std::size_t i = 0; i < count; ++i) payload.Set(B("k" + std::to_string(i)), empty);
  const std::string bytes = Archive("Presets.", payload);
  // PackageSteps is a running counter, so the work of one decode is the difference across it.
  const std::size_t before = detail::PackageSteps();
  const PresetPackage package = DecodePresetPackage(bytes);
  // The codes k0, k1 and so on are all read as layouts here.
  EXPECT_EQ(package.layouts.size(), count);
  return detail::PackageSteps() - before;
}

TEST(PackageTest, ManyLayoutsSharingOneDictionaryCostLinearWork) {
  const std::size_t small = StepsForLayouts(5000);
  const std::size_t large = StepsForLayouts(20000);
  // At least one step per layout, which shows that the counter counts.
  EXPECT_GE(small, 5000u);
  // Four times the layouts may cost at most five times the steps. Work that grows with the square
  // would cost about sixteen times.
  EXPECT_LE(large, 5 * small) << small << " steps for 5,000 layouts, " << large << " for 20,000";
}

TEST(PackageTest, MessagesAreTheUsersWords) {
  // These two texts are what every refusal shows the user.
  EXPECT_EQ(PackageErrorText(kInvalid), "Invalid file format");
  EXPECT_EQ(PackageErrorText(kIncorrect), "Incorrect file format");
}

TEST(PackageTest, ValuesTheHostCanHoldAreAccepted) {
  // Blanks inside names, a value with a line feed (written as a continued
  // value) and "%" are all fine.
  const PresetPackage package = DecodePresetPackage(PresetPayload(
      {{"8", Presets({{"train up.threshold 1", "12.5"}, {"a.b.c", "x"}, {"n.note", "one\ntwo"}, {"p.q", "50%"}})}}));
  // All four entries are accepted.
  EXPECT_EQ(package.Find("8")->size(), 4u);
}

TEST(PackageTest, MembersAreDeflatedAtZlibsDefaultLevel) {
  const std::string bytes = EncodePresetPackage(SamplePresets(), kStamp);
  ASSERT_GE(bytes.size(), 30u);
  // Bytes 0 to 3 are the local file header signature.
  ASSERT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04"));
  // Bits 1 and 2 of the general purpose flags tell the deflate option: 0 for
  // the normal (default) level, 1 for maximum.
  const auto flags = static_cast<unsigned char>(bytes[6]);
  // Byte 6 is the low byte of the general purpose flags.
  EXPECT_EQ((flags >> 1) & 3, 0) << "flags " << int(flags);
  // Byte 8 is the low byte of the compression method; 8 means deflate.
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 8);  // deflate
}

TEST(PackageTest, FilesAreWrittenSafelyAndReadByKind) {
  testing::TempDir dir;
  const std::string prx = (dir / "out.PRX").string();
  const std::string spx = (dir / "out.SPX").string();
  WritePresetPackage(prx, SamplePresets());
  WriteSessionPlanPackage(spx, SamplePlan());
  EXPECT_EQ(ReadPresetPackage(prx), SamplePresets());
  EXPECT_EQ(ReadSessionPlanPackage(spx), SamplePlan());
  // ReadAnyPackage tells the kind from the file and returns the matching alternative of its
  // variant.
  EXPECT_TRUE(std::holds_alternative<PresetPackage>(ReadAnyPackage(prx)));
  EXPECT_TRUE(std::holds_alternative<SessionPlanPackage>(ReadAnyPackage(spx)));
  // A renamed preset package is still no session plan package.
  platform::RenamePath(prx, (dir / "renamed.SPX").string());
  EXPECT_THROW(ReadSessionPlanPackage((dir / "renamed.SPX").string()), PackageError);
  try {
    ReadPresetPackage((dir / "missing.PRX").string());
    ADD_FAILURE() << "a missing file was read";
  } catch (const PackageError& error) {
    // A missing file is refused like unreadable bytes, with kInvalid.
    EXPECT_EQ(error.kind(), kInvalid);
  }
}

// The first local header's DOS time and date: what a package written now
// carries as its member's time stamp.
struct DosStamp {
  unsigned time;
  unsigned date;
};
DosStamp FirstMemberStamp(const std::string& archive) {
  // Reads a little-endian 16-bit field at `offset`; at() throws if the archive is too short.
  const auto at = [&](std::size_t offset) {
    return static_cast<unsigned>(static_cast<unsigned char>(archive.at(offset))) |
           static_cast<unsigned>(static_cast<unsigned char>(archive.at(offset + 1))) << 8;
  };
  // In a local file header, the time sits at offset 10 and the date at offset 12.
  return {at(10), at(12)};
}

TEST(PackageTest, WrittenPackagesAreStampedWithTheClocksTime) {
  // The written packages must carry this clock's time, not the system time.
  platform::SetClockForTesting([] { return platform::LocalTime{2009, 12, 7, 9, 5, 4, 1}; });
  // Restores the clock on every way out of the test, failed assertions included.
  struct RestoreClock {
    ~RestoreClock() { platform::SetClockForTesting({}); }
  } restore;
  testing::TempDir dir;
  const std::string prx = (dir / "out.PRX").string();
  const std::string spx = (dir / "out.SPX").string();
  WritePresetPackage(prx, SamplePresets());
  WriteSessionPlanPackage(spx, SamplePlan());
  // DOS time keeps the hour from bit 11, the minute from bit 5 and the seconds halved in the low
  // five bits: 9, 5 and 4 give 18,432 + 160 + 2 = 18,594.
  constexpr unsigned kTime = (9u << 11) | (5u << 5) | (4u / 2);
  // DOS date keeps the years since 1980 from bit 9, the month from bit 5 and the day in the low
  // five bits.
  constexpr unsigned kDate = ((2009u - 1980u) << 9) | (12u << 5) | 7u;
  for (const std::string& path : {prx, spx}) {
    // The preset and the plan package get the same stamp.
    const DosStamp stamp = FirstMemberStamp(platform::ReadBytes(path));
    EXPECT_EQ(stamp.time, kTime) << path;
    EXPECT_EQ(stamp.date, kDate) << path;
  }
}

}  // namespace
}  // namespace vantrel::transfer
