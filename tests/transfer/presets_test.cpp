// Preset export and install without dialogs: collecting, merging, writing
// and what the user is told.

#include "transfer/presets.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "clients/layouts.h"
#include "common/installation.h"
#include "formats/settings_file.h"
#include "platform/clock.h"
#include "package_fixtures.h"
#include "recording_reporter.h"
#include "support/temp_dir.h"

namespace vantrel::transfer {
namespace {

using fixtures::Archive;
using fixtures::B;
using fixtures::Dict;
using fixtures::Presets;
using fixtures::StreamValue;

using testing::RecordingReporter;
using testing::Report;

// Fixture for the preset tests. Each test gets its own temporary installation directory, and
// preset files sit under Preferences/<class>/presets.<code> in it. The layout catalogue and the
// clock are process-wide, so both are set in SetUp and undone in TearDown; otherwise a catalogue
// built by one test, or the fixed time, would leak into the next test.
class PresetsTest : public ::testing::Test {
 protected:
  // The clock fixed, so that the backup an install keeps has a known name.
  void SetUp() override {
    // Later tests tell layouts "in the catalogue" from those that are not, so each test must start
    // from the catalogue the reset gives, not one left behind by an earlier MakeLayoutLists call.
    clients::ResetLayoutCatalogue();
    // Every call returns the same time, so the backup an install keeps always gets the same
    // timestamped name. The install test compares that name word for word.
    platform::SetClockForTesting([] { return platform::LocalTime{2026, 12, 17, 4, 45, 0, 4}; });
  }
  void TearDown() override {
    clients::ResetLayoutCatalogue();
    // An empty function is passed here to drop the override, so code run after this suite sees the
    // real clock again.
    platform::SetClockForTesting({});
  }
  // A new Installation is built on each call, rooted at the temp directory, so every helper and
  // the code under test resolve the same preset paths.
  common::Installation Installation() const { return common::Installation(dir_.path().string()); }
  // Reads the raw text of a preset file, comments and layout included. For example, File("SMR",
  // "8") reads Preferences/SMR/presets.8.
  std::string File(const std::string& pclass, const std::string& code) const {
    return dir_.Read("Preferences/" + pclass + "/presets." + code);
  }
  void WriteFile(const std::string& pclass, const std::string& code, const std::string& text) const {
    dir_.Write("Preferences/" + pclass + "/presets." + code, text);
  }
  // Parses through the settings reader into a flat dictionary keyed "section.option" in lower
  // case, so "[Baseline]\nDuration = 60" loads as baseline.duration = 60; comments are lost.
  formats::ConfigDict Load(const std::string& pclass, const std::string& code) const {
    formats::ConfigDict dict = formats::LoadConfigString(File(pclass, code));
    return dict;
  }
  // Owns the temporary directory for the life of one test.
  testing::TempDir dir_;
};

// The pairs go in unsorted, yet every mode lists codes in the order 5, 8, 8z, so index i names the
// same layout in all three lists. kName cuts "8-trace_4zcomp" back to "8-trace", while kFull shows
// it with a space in place of the underscore.
TEST_F(PresetsTest, ListsOfLayoutsStayAlignedWithTheCatalogue) {
  clients::MakeLayoutLists({{"8", "8-trace"}, {"8z", "8-trace_4zcomp"}, {"5", "5-trace"}});
  EXPECT_EQ(GetListOfLayouts(LayoutListMode::kCode), (std::vector<std::string>{"5", "8", "8z"}));
  EXPECT_EQ(GetListOfLayouts(LayoutListMode::kName), (std::vector<std::string>{"5-trace", "8-trace", "8-trace"}));
  EXPECT_EQ(GetListOfLayouts(LayoutListMode::kFull),
            (std::vector<std::string>{"5 5-trace", "8 8-trace", "8z 8-trace 4zcomp"}));
}

// Code 5 holds only a comment, so it parses to nothing and is skipped. Code 6i exists only under
// AT, so it is missing for SMR. The result keeps the order of the codes asked for, and the comment
// in file 8 does not reach its dictionary.
TEST_F(PresetsTest, CollectSkipsMissingAndEmptyFilesAndKeepsTheAskedOrder) {
  WriteFile("SMR", "8", "; c\n[Baseline]\nDuration = 60\n");
  WriteFile("SMR", "5", "; only a comment\n");
  WriteFile("SMR", "14ab", "[Relax]\nSound=chime\n");
  WriteFile("AT", "6i", "[Other]\nx=1\n");
  const auto collected = CollectPresets(Installation(), "SMR", {"14ab", "5", "6i", "8"});
  ASSERT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected[0].first, "14ab");
  EXPECT_EQ(collected[1].first, "8");
  EXPECT_EQ(collected[1].second, (formats::ConfigDict{{"baseline.duration", "60"}}));
}

// File 5 reads fine, but the option before any section in file 8 throws PresetFileError for the
// whole collection. The error carries that file's path and repeats it in what().
TEST_F(PresetsTest, CollectRefusesAFileThatDoesNotRead) {
  WriteFile("SMR", "5", "[Baseline]\nDuration = 60\n");
  WriteFile("SMR", "8", "Duration = 60 before any section\n");
  try {
    CollectPresets(Installation(), "SMR", {"5", "8"});
    ADD_FAILURE() << "no error";
  } catch (const PresetFileError& error) {
    EXPECT_EQ(error.path(), Installation().PresetFile("SMR", "8").str());
    EXPECT_NE(std::string(error.what()).find(error.path()), std::string::npos) << error.what();
  }
}

// Leading and trailing spaces, tabs and newlines are removed. A title that is empty or only
// whitespace gives nullopt rather than an empty string.
TEST_F(PresetsTest, TitlesAreTrimmedAndBlankOnesEndTheExport) {
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"  Calmer  ", "Calmer"}, {"\tTwo words\n", "Two words"}, {"", std::nullopt}, {" \t ", std::nullopt}};
  for (const auto& [typed, expected] : rows) EXPECT_EQ(TrimmedTitle(typed), expected) << typed;
}

// Only the pairings of AT with a non-AT class are refused. The comparison is case-sensitive, so
// "at" counts as a non-AT class and may go into SMR.
TEST_F(PresetsTest, OnlyATIntoNonATOrTheReverseIsRefused) {
  const std::tuple<const char*, const char*, bool> rows[] = {
      {"AT", "AT", true},   {"SMR", "SMR", true}, {"EXP", "SMR", true}, {"SMR", "EXP", true},
      {"AT", "SMR", false}, {"SMR", "AT", false}, {"at", "SMR", true},  {"EXP", "AT", false}};
  for (const auto& [package_class, chosen, allowed] : rows) {
    EXPECT_EQ(ClassesCompatible(package_class, chosen), allowed) << package_class << " into " << chosen;
  }
}

// On success the report is not an error and shows the written path in parentheses, and reading the
// file back gives a package equal to the one written. A missing parent folder makes the export
// return false with one error report.
TEST_F(PresetsTest, ExportWritesThePackageAndReportsItsPath) {
  PresetPackage package{{"t", false}, "SMR", {{"8", formats::ConfigDict{{"a.b", "1"}}}}};
  RecordingReporter reporter;
  const std::string path = (dir_ / "out.PRX").string();
  EXPECT_TRUE(FinishPresetExport(package, path, reporter));
  EXPECT_EQ(reporter.reports,
            (std::vector<Report>{{false, "Creating Installable Presets", "Success! \n(" + path + ")"}}));
  EXPECT_EQ(ReadPresetPackage(path), package);
  reporter.reports.clear();
  EXPECT_FALSE(FinishPresetExport(package, (dir_ / "no/such/folder/out.PRX").string(), reporter));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_TRUE(reporter.reports[0].error);
}

// A local file carrying a comment and an option (Local) that no package below brings, used to
// check what an install keeps.
constexpr const char* kLocal8 =
    "; local presets\n"
    "[Baseline]\n"
    "Duration = 60\n"
    "Description = Baseline for layout 8\n"
    "Local = keep me\n";

// For layout 8, duration is equal, and description differs only in letter case, so it counts as
// changed. The sound option is new, so it counts too: changed is 2. Layout 5 is all equal, 6i has
// no local file and 99 is outside the catalogue, so layout 8 is the only merge.
TEST_F(PresetsTest, InstallMergesValueByValueAndKeepsLocalOptions) {
  WriteFile("SMR", "8", kLocal8);
  WriteFile("SMR", "5", "[Baseline]\nDuration = 30\n");
  const std::string untouched_5 = File("SMR", "5");
  PresetPackage package{{"t", false}, "EXP", {}};
  package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.duration", "60"},
                                                        {"baseline.description", "baseline for layout 8"},
                                                        {"cool down.sound", "chime"}});
  package.layouts.emplace_back("5", formats::ConfigDict{{"baseline.duration", "30"}});  // all equal
  package.layouts.emplace_back("6i", formats::ConfigDict{{"baseline.duration", "1"}});  // no local file
  package.layouts.emplace_back("99", formats::ConfigDict{{"baseline.duration", "1"}});  // not in the catalogue
  WriteFile("SMR", "99", "[Baseline]\nDuration = 5\n");

  const std::vector<PresetMerge> merges = PlanPresetInstall(Installation(), "SMR", package);
  ASSERT_EQ(merges.size(), 1u);
  EXPECT_EQ(merges[0].changed, 2u);

  RecordingReporter reporter;
  // The backup name comes from the fixed clock and uses a backslash separator on every platform.
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kUpdated);
  EXPECT_EQ(reporter.reports, (std::vector<Report>{{false, "Installing Presets",
                                                    "Success updating presets\n\nThe replaced files were kept in "
                                                    "Backups\\20261217-044500-presets-SMR.zip"}}));
  EXPECT_EQ(Load("SMR", "8"), (formats::ConfigDict{{"baseline.duration", "60"},
                                                   {"baseline.description", "baseline for layout 8"},
                                                   {"baseline.local", "keep me"},
                                                   {"cool down.sound", "chime"}}));
  // The file is written afresh from the merged dictionary, so its comment is gone while Local
  // survives as a value.
  EXPECT_EQ(File("SMR", "8").find("; local presets"), std::string::npos);  // rewritten afresh
  EXPECT_EQ(File("SMR", "5"), untouched_5);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Preferences/SMR/presets.6i"));
  // Layout 99 differs from the package but is outside the catalogue, so its file keeps its bytes.
  EXPECT_EQ(File("SMR", "99"), "[Baseline]\nDuration = 5\n");

  reporter.reports.clear();
  const std::string after_first = File("SMR", "8");
  // A second run finds every value equal, so nothing is written. The message is still reported
  // with the error flag set, as the expected Report shows.
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kNothingNeeded);
  EXPECT_EQ(reporter.reports,
            (std::vector<Report>{{true, "Installing Presets", "No presets needed installation!"}}));
  EXPECT_EQ(File("SMR", "8"), after_first);
}

// The preview and the install share one plan: each value the package
// brings is told as changed (with the value it replaces) or added, equal
// ones are counted as kept, and every layout entry gets its fate.
TEST_F(PresetsTest, DetailedPlanTellsEveryValueAndEveryLayoutAndIsWhatTheInstallWrites) {
  WriteFile("SMR", "8", kLocal8);
  WriteFile("SMR", "5", "[Baseline]\nDuration = 30\n");
  WriteFile("SMR", "99", "[Baseline]\nDuration = 5\n");
  PresetPackage package{{"t", false}, "SMR", {}};
  package.layouts.emplace_back("99", formats::ConfigDict{{"baseline.duration", "1"}});  // not in the catalogue
  package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.duration", "90"},
                                                        {"baseline.local", "keep me"},
                                                        {"cool down.sound", "chime"}});
  package.layouts.emplace_back("6i", formats::ConfigDict{{"baseline.duration", "1"}});  // no local file
  package.layouts.emplace_back("5", formats::ConfigDict{{"baseline.duration", "30"}});  // all equal

  // Only layout 8 has a value to change. The plan records the one equal value (local) in kept, and
  // orders each change as option, old value (nullopt when added), new value.
  const PresetInstallPlan plan = PlanPresetInstallInDetail(Installation(), "SMR", package);
  const std::string file8 = Installation().PresetFile("SMR", "8").str();
  ASSERT_EQ(plan.merges.size(), 1u);
  EXPECT_EQ(plan.merges[0].code, "8");
  EXPECT_EQ(plan.merges[0].kept, 1u);
  EXPECT_EQ(plan.merges[0].changes,
            (std::vector<PresetChange>{{"baseline.duration", "60", "90"}, {"cool down.sound", std::nullopt, "chime"}}));
  // Fates come out sorted by code (5, 6i, 8, 99), although the package lists them 99, 8, 6i, 5.
  std::vector<std::pair<std::string, LayoutFate>> fates;
  for (const PresetLayoutPlan& layout : plan.layouts) fates.emplace_back(layout.code, layout.fate);
  EXPECT_EQ(fates, (std::vector<std::pair<std::string, LayoutFate>>{{"5", LayoutFate::kUnchanged},
                                                                     {"6i", LayoutFate::kNoPresetFile},
                                                                     {"8", LayoutFate::kRewritten},
                                                                     {"99", LayoutFate::kNotInCatalogue}}));
  // The first layout is 5, whose one value equals the local one.
  EXPECT_EQ(plan.layouts[0].kept, 1u);

  // Writing the plan gives the file the plan holds, value for value.
  RecordingReporter reporter;
  // Writes the merges from the plan directly through a transaction, bypassing
  // InstallPresetPackage, so the file must match the plan exactly.
  InstallTransaction transaction(Installation());
  EXPECT_EQ(WritePresetInstall(transaction, package, "SMR", plan.merges, reporter).outcome, InstallOutcome::kUpdated);
  formats::ConfigDict expected = plan.merges[0].merged;
  // The merged dictionary carries a __filename entry that does not come back from the written
  // file, so it is dropped before the comparison.
  expected.Erase("__filename");
  EXPECT_EQ(Load("SMR", "8"), expected);
  EXPECT_EQ(File("SMR", "99"), "[Baseline]\nDuration = 5\n");
}

// File 8 is not a settings file, so reading it would give kUnreadableFile; getting kIncompatible
// shows the class check runs first.
TEST_F(PresetsTest, IncompatibleClassesAreRefusedBeforeAnyFileIsRead) {
  WriteFile("SMR", "8", "not a settings file\n");
  PresetPackage package{{"t", false}, "AT", {{"8", formats::ConfigDict{{"a.b", "1"}}}}};
  RecordingReporter reporter;
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kIncompatible);
  EXPECT_EQ(reporter.reports, (std::vector<Report>{{true, "Installing Presets", "Improper format for presets"}}));
}

TEST_F(PresetsTest, LayoutsSharingOneDictionaryInTheStreamAreMergedEachOnItsOwn) {
  // Layout 5 already holds the value, layout 8 does not: dropping it for 5
  // must not drop it for 8.
  WriteFile("SMR", "5", "[Baseline]\nDuration = 90\n");
  WriteFile("SMR", "8", "[Baseline]\nDuration = 60\n");
  // One stream value serves both layouts. Layout 5 already holds 90, so nothing changes there,
  // while layout 8 still goes from 60 to 90.
  const fixtures::StreamValue shared = Presets({{"baseline.duration", "90"}});
  const PresetPackage package = DecodePresetPackage(
      Archive("Presets.", Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}, {"5", shared}, {"8", shared}})));
  RecordingReporter reporter;
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kUpdated);
  EXPECT_EQ(Load("SMR", "8"), (formats::ConfigDict{{"baseline.duration", "90"}}));
  EXPECT_EQ(File("SMR", "5"), "[Baseline]\nDuration = 90\n");
}

// File 8 fails to read (an indented line right after the header). Layout 5 would have changed from
// 30 to 31, yet its file stays as it was, because every file is read before any is written.
TEST_F(PresetsTest, AFileThatDoesNotReadStopsTheInstallBeforeAnythingIsWritten) {
  WriteFile("SMR", "5", "[Baseline]\nDuration = 30\n");
  WriteFile("SMR", "8", "[Baseline]\n  indented first line\n");
  PresetPackage package{{"t", false}, "SMR", {}};
  package.layouts.emplace_back("5", formats::ConfigDict{{"baseline.duration", "31"}});
  package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.duration", "31"}});
  RecordingReporter reporter;
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kUnreadableFile);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_TRUE(reporter.reports[0].error);
  EXPECT_EQ(reporter.reports[0].title, "Installing Presets");
  EXPECT_NE(reporter.reports[0].text.find(Installation().PresetFile("SMR", "8").str()), std::string::npos);
  EXPECT_EQ(File("SMR", "5"), "[Baseline]\nDuration = 30\n");
}

// find equal to rfind means the path occurs at most once in the message, and the reader's own
// reason is kept in it.
TEST_F(PresetsTest, TheUnreadableFileIsNamedOnce) {
  WriteFile("SMR", "8", "Duration = 60 before any section\n");
  const std::string path = Installation().PresetFile("SMR", "8").str();
  try {
    CollectPresets(Installation(), "SMR", {"8"});
    ADD_FAILURE() << "no error";
  } catch (const PresetFileError& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.find(path), text.rfind(path)) << text;
    EXPECT_NE(text.find("before the first section"), std::string::npos) << text;
  }
}

// Merged values that would make the preset file unreadable to the settings
// reader, in every later install and in the host: the whole install is
// refused, naming the layout, and nothing is written.
struct UnreadableMergeRow {
  // Becomes the instantiated test's name suffix and the text PrintTo shows.
  const char* name;
  // Text of the local file for layout 8 before the install.
  const char* local;
  // The one option, as a "section.option" key with its value, that the package brings for layout
  // 8.
  std::pair<const char*, const char*> incoming;
};

// Rows print as their names in test output.
void PrintTo(const UnreadableMergeRow& row, std::ostream* out) { *out << row.name; }

// Runs the fixture once per row of kUnreadableMerges.
class PresetsUnreadableMerge : public PresetsTest, public ::testing::WithParamInterface<UnreadableMergeRow> {};

TEST_P(PresetsUnreadableMerge, IsRefusedBeforeAnyWrite) {
  const UnreadableMergeRow& row = GetParam();
  WriteFile("SMR", "5", "[Baseline]\nDuration = 30\n");
  WriteFile("SMR", "8", row.local);
  const std::string before5 = File("SMR", "5");
  const std::string before8 = File("SMR", "8");
  // Layout 5's change is valid on its own, so an unchanged file 5 proves the refusal covers the
  // whole install, not only the bad layout.
  PresetPackage package{{"t", false}, "SMR", {}};
  package.layouts.emplace_back("5", formats::ConfigDict{{"baseline.duration", "31"}});
  package.layouts.emplace_back("8", formats::ConfigDict{{row.incoming.first, row.incoming.second}});
  RecordingReporter reporter;
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kUnreadableResult);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_TRUE(reporter.reports[0].error);
  EXPECT_EQ(reporter.reports[0].title, "Installing Presets");
  const std::string& text = reporter.reports[0].text;
  // The report must name the layout both by code and by file path.
  EXPECT_NE(text.find("layout 8"), std::string::npos) << text;
  EXPECT_NE(text.find(Installation().PresetFile("SMR", "8").str()), std::string::npos) << text;
  EXPECT_EQ(File("SMR", "5"), before5);
  EXPECT_EQ(File("SMR", "8"), before8);
}

// Each row merges a value using the percent-parenthesis reference syntax that
// ReferencesThatResolveAreInstalled shows resolving. Here the first row names an option that does
// not exist, and the second never closes the reference.
const UnreadableMergeRow kUnreadableMerges[] = {
    {"ReferenceToNoOption", "[Baseline]\nDuration = 60\n", {"baseline.note", "%(nosuch)s"}},
    {"StrayPercentBeforeParenthesis", "[Baseline]\nDuration = 60\n", {"baseline.note", "50%(x"}},
};

// Names the instances after the rows, e.g.
// Rows/PresetsUnreadableMerge.IsRefusedBeforeAnyWrite/ReferenceToNoOption.
INSTANTIATE_TEST_SUITE_P(Rows, PresetsUnreadableMerge, ::testing::ValuesIn(kUnreadableMerges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetsTest, ReferencesThatResolveAreInstalled) {
  WriteFile("SMR", "8", "[Baseline]\nDuration = 60\n");
  // The reference names duration from the same section, whose local value is 60.
  PresetPackage package{{"t", false}, "SMR", {{"8", formats::ConfigDict{{"baseline.note", "%(duration)s s"}}}}};
  RecordingReporter reporter;
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kUpdated);
  // Load reads the value back with the reference already expanded.
  EXPECT_EQ(*Load("SMR", "8").Find("baseline.note"), "60 s");
}

TEST_F(PresetsTest, EntriesOutsideTheCatalogueDoNotStopTheInstall) {
  WriteFile("SMR", "8", "[Baseline]\nDuration = 60\n");
  // Beside the title and class, the payload brings a VERSION entry and a code outside the
  // catalogue whose value holds a line break and a section header.
  StreamValue payload = Dict({{"TITLE", B("t")}, {"PCLASS", B("SMR")}, {"VERSION", B("2")}});
  payload.Set(B("77q"), Presets({{"baseline.duration", "1\r\n[Evil]"}}));
  payload.Set(B("8"), Presets({{"baseline.duration", "61"}}));
  const PresetPackage package = DecodePresetPackage(Archive("Presets.", payload));
  // Two entries are set aside, and the install still goes ahead for layout 8.
  EXPECT_EQ(package.ignored.size(), 2u);
  RecordingReporter reporter;
  EXPECT_EQ(InstallPresetPackage(Installation(), package, "SMR", reporter), InstallOutcome::kUpdated);
  // The file holds only the one value, so nothing from the set-aside entries reached it.
  EXPECT_EQ(Load("SMR", "8"), (formats::ConfigDict{{"baseline.duration", "61"}}));
}

// Steps of the install's merge plan for a package of `count` layouts and a
// catalogue of a tenth as many.
std::size_t PlanStepsForLayouts(const common::Installation& installation, std::size_t count) {
  std::vector<std::pair<std::string, std::string>> catalogue{{"8", "8-trace"}};
  for (std::size_t i = 0; i < count / 10; ++i) catalogue.emplace_back("c" + std::to_string(i), "c");
  clients::MakeLayoutLists(catalogue);
  PresetPackage package{{"t", false}, "SMR", {}};
  for (std::size_t i = 0; i < count; ++i) package.layouts.emplace_back("k" + std::to_string(i), formats::ConfigDict{});
  package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.duration", "61"}});
  // The counter is cumulative, so the difference around the call is the cost of this plan alone.
  const std::size_t before = detail::PackageSteps();
  EXPECT_EQ(PlanPresetInstall(installation, "SMR", package).size(), 1u);
  return detail::PackageSteps() - before;
}

TEST_F(PresetsTest, PlanningAnInstallOfManyLayoutsCostsLinearWork) {
  WriteFile("SMR", "8", "[Baseline]\nDuration = 60\n");
  const std::size_t small = PlanStepsForLayouts(Installation(), 5000);
  const std::size_t large = PlanStepsForLayouts(Installation(), 20000);
  // Both the package and the catalogue grow four times. Linear work stays near 4 times the small
  // count, while comparing every layout against the whole catalogue would take about 16 times.
  EXPECT_LE(large, 5 * small) << small << " steps for 5,000 layouts, " << large << " for 20,000";
}

#ifndef _WIN32
// Files larger than the limit cannot be written by this process (root
// included), which makes the write of `large` fail and leaves smaller files
// to be written.
class FailingWrite {
 public:
  explicit FailingWrite(const std::filesystem::path&) {
    // The limit in force is saved so the destructor can restore it.
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
    // process.
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // The 8000-character value makes the new presets.8 far larger than 2000 bytes, while the
    // backup of the two small files fits.
    limited.rlim_cur = 2000;  // room for the backup archive of the small files, none for `large`
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FailingWrite() {
    // The limit is restored first, then the handler, so no write in between runs with a low limit
    // and no SIGXFSZ handling.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_handler_;
};
#else
// Windows has no file size limit per process; a read-only file cannot be
// replaced, which makes the write of `large` fail the same way.
class FailingWrite {
 public:
  explicit FailingWrite(const std::filesystem::path& large) : large_(large) {
    // Taking away write permission from presets.8 makes replacing that one file fail.
    std::filesystem::permissions(large_, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  }
  ~FailingWrite() {
    // Write permission is given back so the file can be read and the temp directory deleted after
    // the test.
    std::filesystem::permissions(large_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }

 private:
  std::filesystem::path large_;
};
#endif

// Never half an install: when one file cannot be written, the files
// already replaced are put back, and the user learns that nothing changed.
TEST_F(PresetsTest, AFailedWriteLeavesEveryFileAsItWas) {
  WriteFile("SMR", "5", "[Baseline]\nDuration = 30\n");
  WriteFile("SMR", "8", "[Baseline]\nDuration = 30\n");
  PresetPackage package{{"t", false}, "SMR", {}};
  package.layouts.emplace_back("5", formats::ConfigDict{{"baseline.duration", "31"}});
  package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.duration", std::string(8000, 'x')}});
  RecordingReporter reporter;
  InstallOutcome outcome;
  {
    FailingWrite failing(dir_ / "Preferences/SMR/presets.8");
    outcome = InstallPresetPackage(Installation(), package, "SMR", reporter);
  }
  EXPECT_EQ(outcome, InstallOutcome::kWriteFailed);
  ASSERT_EQ(reporter.reports.size(), 1u);
  const Report& report = reporter.reports[0];
  EXPECT_TRUE(report.error);
  EXPECT_EQ(report.title, "Installing Presets");
  EXPECT_TRUE(report.text.starts_with("These files could not be written:\n")) << report.text;
  EXPECT_NE(report.text.find("presets.8"), std::string::npos) << report.text;
  EXPECT_TRUE(report.text.ends_with("\n\nThe installation was put back as it was before; nothing was changed."))
      << report.text;
  // File 5 may already have been replaced by then; reading 30 shows it was put back.
  EXPECT_EQ(File("SMR", "5"), "[Baseline]\nDuration = 30\n");
  EXPECT_EQ(File("SMR", "8"), "[Baseline]\nDuration = 30\n");
  // The transaction's journal is removed once the files are put back.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "VantrelInstall.journal"));
}

}  // namespace
}  // namespace vantrel::transfer
