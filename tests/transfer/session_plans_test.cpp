// Session plan export and install without dialogs: pool names, paths, the
// order of the refusals, what is written and what the user is told.

#include "transfer/session_plans.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/edict.h"
#include "platform/clock.h"
#include "common/installation.h"
#include "recording_reporter.h"
#include "support/temp_dir.h"
#include "transfer/backups.h"

namespace vantrel::transfer {
namespace {

// The installs' lock file: made by the first install, and left in place.
inline bool IsInstallLock(const std::filesystem::path& path) { return path.filename() == "VantrelInstall.lock"; }

namespace fs = std::filesystem;

using testing::RecordingReporter;
using testing::Report;

// One row of the _fixup table: the title as the name prompt returns it in UTF-8, and the host
// bytes expected back for the file name.
struct FixupRow {
  const char* name;
  std::string typed;  // UTF-8, as the prompt answers
  std::string fixed;  // host bytes
};

// Rows print as their names in test output.
void PrintTo(const FixupRow& row, std::ostream* out) { *out << row.name; }

// Parameterised over the rows below; each row runs as its own test, named by its name field
// through the generator at the end of the instantiation.
class FixupTest : public ::testing::TestWithParam<FixupRow> {};

TEST_P(FixupTest, GivesOneFileNameInTheClassFolder) { EXPECT_EQ(_fixup(GetParam().typed), GetParam().fixed); }

// Every rejected character becomes one "$", counted per character and not per byte: the emoji in
// OutsideTheCodePage is four UTF-8 bytes yet gives one "$", while in NotUtf8 each stray byte gives
// its own. Separators are replaced, so ".." stays inside one name and cannot climb out of the
// class folder. The control row is built with an explicit length of 8 so that its embedded NUL
// stays in the string.
INSTANTIATE_TEST_SUITE_P(
    Rows, FixupTest,
    ::testing::Values(FixupRow{"Blanks", "Beta plan 2", "Beta$plan$2"}, FixupRow{"Empty", "", ""},
                      FixupRow{"Separators", "a\\b/c:d", "a$b$c$d"},
                      FixupRow{"ClimbingOut", "..\\..\\BIN\\x", "..$..$BIN$x"},
                      FixupRow{"WindowsForbidden", "*?\"<>|", "$$$$$$"},
                      FixupRow{"ControlsAndNul", std::string("a\tb\nc\0d\x7f", 8), "a$b$c$d$"},
                      FixupRow{"LettersOfTheCodePageBecomeItsBytes", "Koh\u00e4renz \u20ac", "Koh\xe4renz$\x80"},
                      FixupRow{"OutsideTheCodePage", "\u0416\u4e2d\U0001F600x", "$$$x"},
                      FixupRow{"NotUtf8", "a\xff\xc3", "a$$"},
                      FixupRow{"PunctuationWindowsAllows", "a.b-c_d'(1)&[2]", "a.b-c_d'(1)&[2]"}),
    [](const ::testing::TestParamInfo<FixupRow>& row) { return std::string(row.param.name); });

// An installation with the default folders of a stand-alone start below
// `program`, its client data in `data` when given.
common::Installation Site(const std::string& program, const std::optional<std::string>& data = std::nullopt) {
  // Starts from the stand-alone default folders below program; only DATAPATH is overridden, so
  // only client paths move when data is given.
  common::Edict edict;
  common::SetDefaultFolders(edict, program);
  if (data) edict.SetText("DATAPATH", *data);
  return common::Installation::FromEdict(edict);
}

// Pool plans go below Preferences\<class>, client plans below the client data. With DATAPATH set,
// the client's folder sits directly in the data folder, with no CLIENTS level.
TEST(SessionPlanPaths, DestinationsAreTheInstallationsPlaces) {
  const common::Installation arvel = Site("C:\\Arvel");
  EXPECT_EQ(ClientDestination(arvel, "C1", "SMR", "8").path, "C:\\Arvel\\CLIENTS\\C1\\SMR\\stages.8");
  // With no name, a pool destination is the class's default plan, stages.<layout>. A name adds "$"
  // and the _fixup result before the layout suffix.
  EXPECT_EQ(PoolDestination(arvel, "SMR", "8", std::nullopt).path, "C:\\Arvel\\Preferences\\SMR\\stages.8");
  EXPECT_EQ(PoolDestination(arvel, "SMR", "8", "Beta plan 2").path,
            "C:\\Arvel\\Preferences\\SMR\\stages$Beta$plan$2.8");
  // An empty name still gives "stages$.8", so it never lands on the default plan.
  EXPECT_EQ(PoolDestination(arvel, "SMR", "8", "").path, "C:\\Arvel\\Preferences\\SMR\\stages$.8");
  // A PlanDestination holds the class, the path and the client; pool destinations carry no client.
  EXPECT_EQ(PoolDestination(arvel, "EXP", "8x", std::nullopt),
            (PlanDestination{"EXP", "C:\\Arvel\\Preferences\\EXP\\stages.8x", std::nullopt}));
  EXPECT_EQ(PoolDestination(arvel, "EXP", "8x", "a/b"),
            (PlanDestination{"EXP", "C:\\Arvel\\Preferences\\EXP\\stages$a$b.8x", std::nullopt}));
  // Client data kept away from the program folder.
  EXPECT_EQ(ClientDestination(Site("C:\\Arvel", "D:\\Data"), "ann", "AT", "6r"),
            (PlanDestination{"AT", "D:\\Data\\ann\\AT\\stages.6r", "ann"}));
}

// Each line keeps its "\n". A trailing "\n" makes no empty last line, and empty text gives no
// lines at all, so joining the pieces gives back the text.
TEST(SessionPlanLines, KeepTheirLineFeedsAndALastLineWithout) {
  EXPECT_EQ(SplitStagesLines("1\tBaseline\n2\tRelax\n3\tTrain"),
            (std::vector<std::string>{"1\tBaseline\n", "2\tRelax\n", "3\tTrain"}));
  EXPECT_EQ(SplitStagesLines("a\n\nb\n"), (std::vector<std::string>{"a\n", "\n", "b\n"}));
  EXPECT_EQ(SplitStagesLines(""), std::vector<std::string>{});
}

// The last stage line has no line feed, so an installed plan ends without CR LF, as the expected
// files below show.
SessionPlanPackage Plan(std::string pclass, std::string layout) {
  return {{"Beta plan 2", false}, std::move(pclass), std::move(layout), {"1\tBaseline\n", "2\tRelax\n", "3\tEnd"}};
}

struct StagesDiffRow {
  const char* quirk;
  std::vector<std::string> before;
  std::vector<std::string> after;
  // Lines compare with their line feeds, so "b" and "b\n" count as different lines.
  std::string expected;  // one mark per line: "=" kept, "-" removed, "+" added, then the line
};

void PrintTo(const StagesDiffRow& row, std::ostream* out) { *out << row.quirk; }

// The diff as "=a|-b|+c|".
std::string Marks(const std::vector<StagesDiffLine>& diff) {
  std::string text;
  for (const StagesDiffLine& line : diff) {
    text += line.change == LineChange::kKept ? "=" : line.change == LineChange::kRemoved ? "-" : "+";
    text += line.line + "|";
  }
  return text;
}

class StagesDiffTest : public ::testing::TestWithParam<StagesDiffRow> {};

TEST_P(StagesDiffTest, TurnsTheOldLinesIntoTheNew) {
  const StagesDiffRow& row = GetParam();
  const std::vector<StagesDiffLine> diff = DiffStages(row.before, row.after);
  EXPECT_EQ(Marks(diff), row.expected);
  // Whatever the matching, the kept and removed lines are the old file and
  // the kept and added lines the new one.
  std::vector<std::string> old_lines;
  std::vector<std::string> new_lines;
  for (const StagesDiffLine& line : diff) {
    if (line.change != LineChange::kAdded) old_lines.push_back(line.line);
    if (line.change != LineChange::kRemoved) new_lines.push_back(line.line);
  }
  // Together with the marks, this fails any diff that drops, duplicates or reorders lines of
  // either side.
  EXPECT_EQ(old_lines, row.before);
  EXPECT_EQ(new_lines, row.after);
}

// Where old and new lines differ at the same spot, the rows expect the removed lines before the
// added ones. LastLineGainsItsLineFeed shows a gained line feed as a whole line removed and added.
const StagesDiffRow kStagesDiffRows[] = {
    {"NewFile", {}, {"a\n", "b"}, "+a\n|+b|"},
    {"Identical", {"a\n", "b\n"}, {"a\n", "b\n"}, "=a\n|=b\n|"},
    {"OneLineChangedInTheMiddle", {"a\n", "b\n", "c\n"}, {"a\n", "B\n", "c\n"}, "=a\n|-b\n|+B\n|=c\n|"},
    {"LastLineGainsItsLineFeed", {"a\n", "b"}, {"a\n", "b\n"}, "=a\n|-b|+b\n|"},
    {"LineInsertedBetweenChanges", {"x\n", "a\n", "y\n"}, {"X\n", "a\n", "n\n", "Y\n"},
     "-x\n|+X\n|=a\n|-y\n|+n\n|+Y\n|"},
    {"AllRemoved", {"a\n"}, {}, "-a\n|"},
};

INSTANTIATE_TEST_SUITE_P(Rows, StagesDiffTest, ::testing::ValuesIn(kStagesDiffRows),
                         [](const ::testing::TestParamInfo<StagesDiffRow>& info) { return info.param.quirk; });

// Past the cell limit the differing parts are not matched: memory stays
// bounded, and the diff is still true.
TEST(StagesDiff, HugeDifferingPartsAreShownWholeWithoutATable) {
  std::vector<std::string> before;
  std::vector<std::string> after;
  // Old lines at even i survive in after, odd ones become "new\n", and the shared last line
  // "same\n" ends both.
  for (int i = 0; i < 3000; ++i) {
    before.push_back("old " + std::to_string(i) + "\n");
    after.push_back(i % 2 == 0 ? "old " + std::to_string(i) + "\n" : "new\n");
  }
  before.push_back("same\n");
  after.push_back("same\n");
  // Between the kept first line and the kept last line, 2999 old lines face 2999 new ones. Their
  // product must exceed the limit for the test to reach the unmatched path.
  ASSERT_GT(std::size_t{2999} * 2999, kStagesDiffCellLimit);
  const std::vector<StagesDiffLine> diff = DiffStages(before, after);
  // 1 kept + 2999 removed + 2999 added + 1 kept = 6000. The even "old" lines in the middle are not
  // matched again, so diff[3000], the first added line, is after[1].
  ASSERT_EQ(diff.size(), 6000u);
  EXPECT_EQ(diff[0], (StagesDiffLine{LineChange::kKept, "old 0\n"}));
  EXPECT_EQ(diff[1], (StagesDiffLine{LineChange::kRemoved, "old 1\n"}));
  EXPECT_EQ(diff[3000], (StagesDiffLine{LineChange::kAdded, "new\n"}));
  EXPECT_EQ(diff[5999], (StagesDiffLine{LineChange::kKept, "same\n"}));
}

TEST(SessionPlanTexts, ConfirmationAndSuccessHaveTheirExactBlanks) {
  SessionPlanPackage package = Plan("SMR", "8");
  EXPECT_EQ(ConfirmationText(package), "This SMR protocol class contains :Beta plan 2\n\nIs this the one you want?");
  package.title = {"Caf\xe9", false};
  EXPECT_EQ(ConfirmationText(package), "This SMR protocol class contains :Caf\u00e9\n\nIs this the one you want?");
  package.title = {"\u0416", true};
  EXPECT_EQ(ConfirmationText(package), "This SMR protocol class contains :\u0416\n\nIs this the one you want?");
  // The success text names the package's class and layout, not the destination's: the client
  // destination below is EXP, yet the text reads SMR. The pool form ends "8 )", and the client
  // form has two blanks before "for".
  EXPECT_EQ(InstallSuccessText(package, PoolDestination(Site("C:\\A"), "SMR", "8", "x")), "Success (SMR layout 8 )");
  EXPECT_EQ(InstallSuccessText(package, ClientDestination(Site("C:\\D"), "C1", "EXP", "8")),
            "Success (SMR layout 8  for C1)");
}

class SessionPlanFilesTest : public ::testing::Test {
 protected:
  // Preset files for layout 8 in three classes make that layout allowed. SMR also has a default
  // plan to replace, and client C1 has only an EXP folder.
  void SetUp() override {
    dir_.Write("Preferences/SMR/presets.8", "[Baseline]\r\nDuration = 60\r\n");
    dir_.Write("Preferences/EXP/presets.8", "[Baseline]\r\nDuration = 60\r\n");
    dir_.Write("Preferences/AT/presets.8", "[Baseline]\r\nDuration = 60\r\n");
    dir_.Write("Preferences/SMR/stages.8", "old default\r\n");
    fs::create_directories(dir_ / "CLIENTS/C1/EXP");
    // The clock fixed, so that the backup an install keeps has a known name.
    platform::SetClockForTesting([] { return platform::LocalTime{2026, 12, 17, 4, 45, 0, 4}; });
  }
  // Clears the fixed clock so that later tests see the real one.
  void TearDown() override { platform::SetClockForTesting({}); }
  std::string Program() const { return dir_.path().string(); }
  std::string Data() const { return (dir_ / "CLIENTS").string(); }
  // Client data is the program's CLIENTS folder, given explicitly as DATAPATH.
  common::Installation Installation() const { return Site(Program(), Data()); }
  // Every file below the folder with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    // The lock file is left out because the first install creates it and leaves it, which would
    // spoil every before-and-after comparison.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.is_regular_file() && !IsInstallLock(entry.path())) files[entry.path().string()] = testing::ReadFileBytes(entry.path());
    }
    return files;
  }
  testing::TempDir dir_;
  RecordingReporter reporter_;
};

TEST_F(SessionPlanFilesTest, ReadsAStagesFileInTextModeAndNothingForAMissingOne) {
  // CR LF become LF, and reading stops at the \x1a byte, as text mode does; the lines then split
  // as SplitStagesLines splits them.
  dir_.Write("CLIENTS/C1/SMR/stages.8", "1\tBaseline\r\n2\tRelax\r\n3\tEnd\x1a junk");
  EXPECT_EQ(ReadStagesFile(Data() + "\\C1\\SMR\\stages.8"),
            (std::vector<std::string>{"1\tBaseline\n", "2\tRelax\n", "3\tEnd"}));
  // A missing file gives nullopt, but a folder in the file's place throws StagesFileError, so
  // callers can tell "no plan" from "unreadable".
  EXPECT_EQ(ReadStagesFile(Data() + "\\C1\\SMR\\stages.5"), std::nullopt);
  fs::create_directories(dir_ / "CLIENTS/C1/SMR/stages.14ab");
  EXPECT_THROW(ReadStagesFile(Data() + "\\C1\\SMR\\stages.14ab"), StagesFileError);
}

struct CompatibilityRow {
  const char* name;
  const char* package_class;
  const char* chosen;
  PlanInstallOutcome outcome;
};

void PrintTo(const CompatibilityRow& row, std::ostream* out) { *out << row.name; }

class CompatibilityTest : public SessionPlanFilesTest, public ::testing::WithParamInterface<CompatibilityRow> {};

TEST_P(CompatibilityTest, DecidesBetweenThePackageClassAndTheChosenOne) {
  const CompatibilityRow& row = GetParam();
  const auto before = Files();
  // Each row installs a three-line plan into the pool of the chosen class under the name "p", so a
  // success writes stages$p.8.
  const PlanInstallOutcome outcome = FinishSessionPlanInstall(
      Installation(), Plan(row.package_class, "8"), PoolDestination(Installation(), row.chosen, "8", "p"), reporter_);
  EXPECT_EQ(outcome, row.outcome);
  // Success and refusal alike give exactly one report; a refusal leaves every file as it was.
  ASSERT_EQ(reporter_.reports.size(), 1u);
  if (row.outcome == PlanInstallOutcome::kIncompatible) {
    EXPECT_EQ(reporter_.reports[0], (Report{true, "Installing Session Plan", "Improper format for session plan"}));
    EXPECT_EQ(Files(), before);
  } else {
    // The pool plan is new: its backup can only undo the install.
    const std::string archive = "20261217-044500-plan-" + std::string(row.chosen) + ".zip";
    EXPECT_EQ(reporter_.reports[0],
              (Report{false, "Installing Session Plan",
                      "Success (" + std::string(row.package_class) +
                          " layout 8 )\n\nThe install can be undone from Backups\\" + archive}));
    EXPECT_EQ(dir_.Read("Preferences/" + std::string(row.chosen) + "/stages$p.8"),
              "1\tBaseline\r\n2\tRelax\r\n3\tEnd");
  }
}

// The rows show the rule: an AT package goes only into AT, and AT takes only AT packages; every
// other pair is accepted. The comparison is case sensitive, so "at" is not AT.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompatibilityTest,
    ::testing::Values(CompatibilityRow{"AtIntoAt", "AT", "AT", PlanInstallOutcome::kInstalled},
                      CompatibilityRow{"AtIntoSmr", "AT", "SMR", PlanInstallOutcome::kIncompatible},
                      CompatibilityRow{"AtIntoExp", "AT", "EXP", PlanInstallOutcome::kIncompatible},
                      CompatibilityRow{"SmrIntoAt", "SMR", "AT", PlanInstallOutcome::kIncompatible},
                      CompatibilityRow{"OtherIntoAt", "XYZ", "AT", PlanInstallOutcome::kIncompatible},
                      CompatibilityRow{"LowerCaseAtIsNotAt", "at", "SMR", PlanInstallOutcome::kInstalled},
                      CompatibilityRow{"SmrIntoExp", "SMR", "EXP", PlanInstallOutcome::kInstalled},
                      CompatibilityRow{"ExpIntoSmr", "EXP", "SMR", PlanInstallOutcome::kInstalled},
                      CompatibilityRow{"OtherIntoSmr", "XYZ", "SMR", PlanInstallOutcome::kInstalled}),
    [](const ::testing::TestParamInfo<CompatibilityRow>& row) { return std::string(row.param.name); });

TEST_F(SessionPlanFilesTest, AMissingPresetFileIsRefusedBeforeTheClassesAreCompared) {
  const auto before = Files();
  // AT into SMR would also be incompatible: the preset file is checked first.
  EXPECT_EQ(FinishSessionPlanInstall(Installation(), Plan("AT", "8q"), PoolDestination(Installation(), "SMR", "8q", std::nullopt),
                                     reporter_),
            PlanInstallOutcome::kNotSupported);
  // This fixture has no preset file for layout 5 either. Both refusals come as not supported, for
  // a pool and a client destination alike, and neither writes anything.
  EXPECT_EQ(FinishSessionPlanInstall(Installation(), Plan("SMR", "5"), ClientDestination(Installation(), "C1", "EXP", "5"),
                                     reporter_),
            PlanInstallOutcome::kNotSupported);
  const Report refused{true, "Installing Session Plan", "Not supported in this configuration of Arvel"};
  EXPECT_EQ(reporter_.reports, (std::vector<Report>{refused, refused}));
  EXPECT_EQ(Files(), before);
}

TEST_F(SessionPlanFilesTest, DefaultAndClientPlansAreReplacedWithCrLfLines) {
  // The old client plan is longer than the new one, so the expected bytes also show that the file
  // is cut to the new length.
  dir_.Write("CLIENTS/C1/EXP/stages.8", "an older plan that is longer than the new one\r\n");
  EXPECT_EQ(FinishSessionPlanInstall(Installation(), Plan("SMR", "8"), PoolDestination(Installation(), "SMR", "8", std::nullopt),
                                     reporter_),
            PlanInstallOutcome::kInstalled);
  EXPECT_EQ(FinishSessionPlanInstall(Installation(), Plan("SMR", "8"), ClientDestination(Installation(), "C1", "EXP", "8"),
                                     reporter_),
            PlanInstallOutcome::kInstalled);
  EXPECT_EQ(dir_.Read("Preferences/SMR/stages.8"), "1\tBaseline\r\n2\tRelax\r\n3\tEnd");
  EXPECT_EQ(dir_.Read("CLIENTS/C1/EXP/stages.8"), "1\tBaseline\r\n2\tRelax\r\n3\tEnd");
  // Replaced plans are reported as kept in the backup. Archives made in the same clock second are
  // numbered: the second one here is EXP-2, although it is the first for EXP.
  EXPECT_EQ(reporter_.reports,
            (std::vector<Report>{{false, "Installing Session Plan",
                                  "Success (SMR layout 8 )\n\nThe replaced files were kept in "
                                  "Backups\\20261217-044500-plan-SMR.zip"},
                                 {false, "Installing Session Plan",
                                  "Success (SMR layout 8  for C1)\n\nThe replaced files were kept in "
                                  "Backups\\20261217-044500-plan-EXP-2.zip"}}));
}

TEST_F(SessionPlanFilesTest, AMissingClassFolderIsAnErrorNamingThePlanAndNoSuccess) {
  const auto before = Files();
  // The client has no SMR folder.
  const PlanDestination missing = ClientDestination(Installation(), "C1", "SMR", "8");
  // Writing into a class folder the client lacks fails as kWriteFailed; the folder is not created
  // on the way.
  EXPECT_EQ(FinishSessionPlanInstall(Installation(), Plan("SMR", "8"), missing, reporter_),
            PlanInstallOutcome::kWriteFailed);
  ASSERT_EQ(reporter_.reports.size(), 1u);
  EXPECT_TRUE(reporter_.reports[0].error);
  EXPECT_EQ(reporter_.reports[0].title, "Installing Session Plan");
  // The error text names the plan path the install tried to write.
  EXPECT_NE(reporter_.reports[0].text.find(missing.path), std::string::npos) << reporter_.reports[0].text;
  // Nothing was installed, and the archive kept for an install that did not
  // happen is gone again: the installation is as before.
  auto after = Files();
  // Files in Backups are set aside for the comparison; the archive itself is checked to be gone
  // just below.
  std::erase_if(after, [&](const auto& file) { return file.first.starts_with((dir_ / "Backups").string()); });
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(dir_ / "Backups" / "20261217-044500-plan-SMR.zip"));
}

TEST_F(SessionPlanFilesTest, AReadOnlyClassFolderIsAnErrorNamingThePoolPlan) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no write permission on folders: the read-only attribute does not stop new files";
#else
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
#endif
  const auto before = Files();
  // Removing write permission on the EXP pool folder makes creating stages$x.8 fail.
  fs::permissions(dir_ / "Preferences/EXP", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(FinishSessionPlanInstall(Installation(), Plan("SMR", "8"), PoolDestination(Installation(), "EXP", "8", "x"),
                                     reporter_),
            PlanInstallOutcome::kWriteFailed);
  // Write permission comes back before the assertions, so a failing ASSERT cannot return early and
  // leave a folder that TempDir cannot empty.
  fs::permissions(dir_ / "Preferences/EXP", fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(reporter_.reports.size(), 1u);
  EXPECT_TRUE(reporter_.reports[0].error);
  EXPECT_NE(reporter_.reports[0].text.find("stages$x.8"), std::string::npos) << reporter_.reports[0].text;
  EXPECT_EQ(Files(), before);
}

TEST_F(SessionPlanFilesTest, ExportWritesThePackageAndReportsItsPath) {
  const std::string destination = (dir_ / "plan1.SPX").string();
  EXPECT_TRUE(FinishSessionPlanExport(Plan("SMR", "8"), destination, reporter_));
  // The package read back equals the one written: title, class, layout and lines.
  EXPECT_EQ(ReadSessionPlanPackage(destination), Plan("SMR", "8"));
  const std::string nowhere = (dir_ / "no-such-folder/plan.SPX").string();
  // A destination in a folder that does not exist fails, and the report names that path. The last
  // check shows that the export creates no folders on the way.
  EXPECT_FALSE(FinishSessionPlanExport(Plan("SMR", "8"), nowhere, reporter_));
  ASSERT_EQ(reporter_.reports.size(), 2u);
  EXPECT_EQ(reporter_.reports[0], (Report{false, "Creating Installable Session Plan", "Success!\n(" + destination + ")"}));
  EXPECT_TRUE(reporter_.reports[1].error);
  EXPECT_EQ(reporter_.reports[1].title, "Creating Installable Session Plan");
  EXPECT_NE(reporter_.reports[1].text.find(nowhere), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

}  // namespace
}  // namespace vantrel::transfer
