// The one transaction every change of an installation goes through: what it
// refuses to open, the lock between two writers, what is compared and read
// back before anything is written, and the journal an interrupted change
// leaves for the next open.

#include "transfer/install_transaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clients/layouts.h"
#include "common/installation_lock.h"
#include "formats/settings_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "recording_reporter.h"
#include "support/temp_dir.h"
#include "transfer/presets.h"
#include "transfer/session_plans.h"

namespace vantrel::transfer {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::RecordingReporter;

// Layout 8's local presets as SetUp writes them: a comment line, then one section whose options
// load as the lower-case dotted keys baseline.duration (60) and baseline.description. Later tests
// compare installs against these values.
constexpr const char* kLocal8 =
    "; local presets\n"
    "[Baseline]\n"
    "Duration = 60\n"
    "Description = Baseline for layout 8\n";

// Each test starts from a fresh temporary folder and a fixed clock. The folder holds
// Preferences/SMR with presets for layouts 5 and 8, which is as much as CheckInstallation accepts
// as an installation.
class InstallTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layout catalogue is reset here and again in TearDown, so a catalogue built by an earlier
    // test is not what this one sees.
    clients::ResetLayoutCatalogue();
    // Backups are named from the clock, so a fixed time gives every run the same backup names.
    platform::SetClockForTesting([] { return platform::LocalTime{2026, 12, 17, 4, 45, 0, 4}; });
    dir_.Write("Preferences/SMR/presets.8", kLocal8);
    // Layout 5 holds a single option, so a package that touches only layout 8 leaves this file as
    // it is.
    dir_.Write("Preferences/SMR/presets.5", "[Baseline]\nDuration = 30\n");
  }
  void TearDown() override {
    // Clears the fixed time set in SetUp before the catalogue is reset.
    platform::SetClockForTesting({});
    clients::ResetLayoutCatalogue();
  }
  // A fresh Installation on each call, rooted at the temporary folder.
  common::Installation Site() const { return common::Installation(dir_.path().string()); }
  std::string File(std::string_view relative) const { return dir_.Read(relative); }
  // Every file below the folder with its bytes, the Backups folder and the
  // lock file aside: what a user's installation holds.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      // generic_string gives forward slashes on every platform, so the "Backups/" prefix test
      // below also holds where paths use backslashes.
      const std::string relative = fs::relative(entry.path(), dir_.path()).generic_string();
      // Directories, anything inside Backups and the lock file are skipped. An install adds a
      // backup and a lock file even when the user's files end where they began, and before/after
      // comparisons must not count them.
      if (!entry.is_regular_file() || relative.starts_with("Backups/") || relative == "VantrelInstall.lock") continue;
      // The snapshot holds raw bytes, so a change of line ends or encoding alone still makes two
      // snapshots differ.
      files[relative] = testing::ReadFileBytes(entry.path());
    }
    return files;
  }
  // The title is the plain text "Shared", not marked unicode, and the protocol class is SMR.
  // `code` defaults to layout 8, the layout SetUp writes locally.
  static PresetPackage Package(formats::ConfigDict values, std::string code = "8") {
    PresetPackage package{{"Shared", false}, "SMR", {}};
    package.layouts.emplace_back(std::move(code), std::move(values));
    return package;
  }
  testing::TempDir dir_;
};

TEST_F(InstallTransactionTest, RefusesFoldersThatHoldNoInstallation) {
  struct Row {
    const char* name;
    std::string program;
    std::string reason;
  };
  testing::TempDir empty;
  // The fixture folder's parent has an installation beneath it but no Preferences of its own, so
  // one level too high is refused like an empty folder.
  const std::vector<Row> rows = {
      {"missing folder", (dir_ / "no-such-folder").string(), "no such folder"},
      {"folder above the installation", dir_.path().parent_path().string(), "it has no Preferences folder"},
      {"empty folder", empty.path().string(), "it has no Preferences folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      // CheckInstallation reports a refusal only by throwing InstallError, so reaching the next
      // line means the folder was accepted.
      CheckInstallation(common::Installation(row.program));
      ADD_FAILURE() << "accepted";
    } catch (const InstallError& error) {
      EXPECT_EQ(error.kind(), InstallErrorKind::kNotAnInstallation);
      // The message carries the folder, then this fixed phrase, then the row's reason after the
      // colon.
      EXPECT_THAT(error.what(), HasSubstr(" is not an Arvel installation: " + row.reason));
    }
  }
  // The fixture folder itself passes, so each row above fails because of its folder and not
  // because of the check.
  EXPECT_NO_THROW(CheckInstallation(Site()));
}

// A typo in the program folder must never read as "nothing needed", the
// answer a successful second run gives.
TEST_F(InstallTransactionTest, InstallsIntoAMissingFolderAreRefusedAsNoInstallation) {
  // A folder that does not exist under the fixture folder.
  const common::Installation missing((dir_ / "Arvle").string());
  RecordingReporter reporter;
  // A missing folder gives kNotAnInstallation, never kNothingNeeded, although no file would change
  // in either case.
  EXPECT_EQ(InstallPresetPackage(missing, Package({{"baseline.duration", "90"}}), "SMR", reporter),
            InstallOutcome::kNotAnInstallation);
  SessionPlanPackage plan{{"Plan", false}, "SMR", "8", {"Stage 1\n"}};
  // The plan install gets the same answer; its pool destination is computed for the same missing
  // installation.
  EXPECT_EQ(FinishSessionPlanInstall(missing, plan, PoolDestination(missing, "SMR", "8", std::nullopt), reporter),
            PlanInstallOutcome::kNotAnInstallation);
  // One report per install; the second is the plan's.
  ASSERT_EQ(reporter.reports.size(), 2u);
  EXPECT_THAT(reporter.reports[1].text, HasSubstr("is not an Arvel installation"));
  // Neither install created the folder on its way to refusing it.
  EXPECT_FALSE(fs::exists(dir_ / "Arvle"));
}

TEST_F(InstallTransactionTest, ASecondWriterWaitsThenIsRefusedAsBusyWithNothingWritten) {
  const std::map<std::string, std::string> before = Files();
  {
    // The lock is held until the end of this block, so the open below must give up after its 50 ms
    // wait.
    const platform::InstallLock held = common::LockInstallation(Site());
    try {
      // Opening waits up to the given time for the lock, then throws kBusy.
      InstallTransaction second(Site(), std::chrono::milliseconds(50));
      ADD_FAILURE() << "opened while the lock was held";
    } catch (const InstallError& error) {
      EXPECT_EQ(error.kind(), InstallErrorKind::kBusy);
      EXPECT_THAT(error.what(), HasSubstr("Another install into"));
    }
  }
  // Files() leaves out the lock file, so this compares only the installation's own files.
  EXPECT_EQ(Files(), before);
  // Once the first lets go, the second gets in.
  EXPECT_NO_THROW(InstallTransaction(Site(), std::chrono::milliseconds(50)));
}

// What is compared is what the file will hold: a key in another letter case
// or with a blank after it is the local key, so a second install of the
// same package is "nothing needed".
TEST_F(InstallTransactionTest, KeysAreComparedAsTheFileWillHoldThem) {
  struct Row {
    const char* name;
    const char* key;
    const char* value;
  };
  // Each row spells baseline.duration so that, after case is folded and blanks are trimmed, it is
  // the local key with the value "999".
  const std::vector<Row> rows = {
      {"upper case", "BASELINE.DURATION", "999"},
      {"mixed case", "Baseline.duration", "999"},
      {"blank after the option", "baseline.duration ", "999"},
      {"blanks around the value", "baseline.duration", "  999 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from the local file again, because the row before left 999 in it.
    dir_.Write("Preferences/SMR/presets.8", kLocal8);
    const PresetPackage package = Package({{row.key, row.value}});
    // The plan names the change under the key as the file will hold it: baseline.duration from 60
    // to 999.
    const PresetInstallPlan plan = PlanPresetInstallInDetail(Site(), "SMR", package);
    ASSERT_EQ(plan.merges.size(), 1u);
    EXPECT_EQ(plan.merges[0].changes, (std::vector<PresetChange>{{"baseline.duration", "60", "999"}}));

    RecordingReporter reporter;
    EXPECT_EQ(InstallPresetPackage(Site(), package, "SMR", reporter), InstallOutcome::kUpdated);
    // Only the duration changes; the description, which the package does not name, is kept.
    EXPECT_EQ(formats::LoadConfigString(File("Preferences/SMR/presets.8")),
              (formats::ConfigDict{{"baseline.duration", "999"}, {"baseline.description", "Baseline for layout 8"}}));
    // Compared in the same normalized form, the file now matches the package.
    EXPECT_EQ(InstallPresetPackage(Site(), package, "SMR", reporter), InstallOutcome::kNothingNeeded);
  }
}

TEST_F(InstallTransactionTest, OneKeyGivenTwiceInTwoSpellingsWithTwoValuesIsRefused) {
  const std::map<std::string, std::string> before = Files();
  RecordingReporter reporter;
  // Both spellings normalize to one key with two values, so the merged file could not be read back
  // as the package means it.
  EXPECT_EQ(InstallPresetPackage(Site(), Package({{"baseline.duration", "1"}, {"BASELINE.DURATION", "2"}}), "SMR",
                                 reporter),
            InstallOutcome::kUnreadableResult);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_THAT(reporter.reports[0].text, HasSubstr("baseline.duration twice"));
  // The refusal comes before any write.
  EXPECT_EQ(Files(), before);
}

// The host reads preset files and plans in its text mode: a value the host
// would read otherwise is refused, named, before anything is written.
TEST_F(InstallTransactionTest, ValuesTheHostWouldReadOtherwiseAreRefusedByName) {
  struct Row {
    const char* name;
    std::string value;
  };
  // Both end-of-file rows hold four bytes. In the second, the literal is split after \x1A so that
  // the digits after it are not read as part of the hex escape.
  const std::vector<Row> rows = {
      {"end-of-file byte", std::string("181\x1A", 4)},
      {"end-of-file byte inside", std::string("1\x1A" "81", 4)},
      {"inline comment", "181 ;not kept"},
      {"expansion of a missing option", "%(nosuch)s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::map<std::string, std::string> before = Files();
    RecordingReporter reporter;
    // baseline.other is valid beside the bad value, yet the whole package is refused, not just the
    // bad entry.
    EXPECT_EQ(InstallPresetPackage(Site(), Package({{"baseline.other", "1"}, {"baseline.duration", row.value}}),
                                   "SMR", reporter),
              InstallOutcome::kUnreadableResult);
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_THAT(reporter.reports[0].text, HasSubstr("layout 8"));
    // For the expansion row, the report is checked only for the layout, not for the option name.
    if (std::string(row.name) != "expansion of a missing option") {
      EXPECT_THAT(reporter.reports[0].text, HasSubstr("baseline.duration"));
    }
    EXPECT_EQ(Files(), before);
    // No Backups folder either: the value is refused before any backup is taken.
    EXPECT_FALSE(fs::exists(dir_ / "Backups"));
  }
  // A line feed survives: the writer continues the value on the next line.
  RecordingReporter reporter;
  // A line feed inside a value is accepted and written as a continued value.
  EXPECT_EQ(InstallPresetPackage(Site(), Package({{"baseline.note", "two\nlines"}}), "SMR", reporter),
            InstallOutcome::kUpdated);
}

TEST_F(InstallTransactionTest, PlanLinesTheHostWouldCutAreRefusedWithTheirNumber) {
  SessionPlanPackage plan{{"Plan", false}, "SMR", "8", {"Stage 1\n", std::string("Stage 2 \x1A\n", 10), "Stage 3"}};
  RecordingReporter reporter;
  EXPECT_EQ(FinishSessionPlanInstall(Site(), plan, PoolDestination(Site(), "SMR", "8", "Cut"), reporter),
            PlanInstallOutcome::kUnreadableResult);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_THAT(reporter.reports[0].text, HasSubstr("line 2"));
  // The pool file for the title "Cut" and layout 8 was not created.
  EXPECT_FALSE(fs::exists(dir_ / "Preferences/SMR/stages$Cut.8"));
  // CR before LF and a lone CR come back as they went.
  plan.stage = {"Stage 1\r\n", "Stage\r2\n"};
  // The same reporter is reused, and only the outcome is checked here.
  EXPECT_EQ(FinishSessionPlanInstall(Site(), plan, PoolDestination(Site(), "SMR", "8", "Cut"), reporter),
            PlanInstallOutcome::kInstalled);
}

// Every install can be undone, also one that only created a file: its
// backup lists the file as new, and a restore removes it.
TEST_F(InstallTransactionTest, AnInstallThatOnlyCreatesKeepsABackupThatUndoesIt) {
  const std::map<std::string, std::string> before = Files();
  // The plan goes into a pool title that has no file yet, so the install only creates one.
  SessionPlanPackage plan{{"Plan", false}, "SMR", "8", {"Stage 1\n"}};
  RecordingReporter reporter;
  ASSERT_EQ(FinishSessionPlanInstall(Site(), plan, PoolDestination(Site(), "SMR", "8", "Fresh"), reporter),
            PlanInstallOutcome::kInstalled);
  ASSERT_TRUE(fs::exists(dir_ / "Preferences/SMR/stages$Fresh.8"));
  const std::vector<ListedBackup> backups = ListBackups(Site());
  ASSERT_EQ(backups.size(), 1u);
  ASSERT_TRUE(backups[0].backup);
  ASSERT_EQ(backups[0].backup->files.size(), 1u);
  // existed false marks the file as new, so restoring means removing it.
  EXPECT_FALSE(backups[0].backup->files[0].existed);

  InstallTransaction transaction(Site());
  // The restore runs inside a transaction opened here, the way every change goes.
  ASSERT_TRUE(CommitRestore(transaction, PlanRestore(Site(), backups[0].path)));
  // The created file is gone and nothing else changed.
  EXPECT_EQ(Files(), before);
}

TEST_F(InstallTransactionTest, AJournalIsPutBackOnTheNextOpenAndSaysSo) {
  const std::map<std::string, std::string> before = Files();
  // An install whose journal stayed: its files written, the journal not removed.
  RecordingReporter reporter;
  // A real install, which leaves a backup holding layout 8's file with duration 60.
  ASSERT_EQ(InstallPresetPackage(Site(), Package({{"baseline.duration", "90"}}), "SMR", reporter),
            InstallOutcome::kUpdated);
  const std::vector<ListedBackup> backups = ListBackups(Site());
  ASSERT_EQ(backups.size(), 1u);
  // A journal naming that backup: the state an install leaves when it stops after writing but
  // before removing its journal.
  dir_.Write("VantrelInstall.journal", "Vantrel journal 1\nbackup: " + backups[0].name + "\n");
  // A half-written temporary beside the preset file.
  dir_.Write("Preferences/SMR/.presets.8.vtmp-Ab12Cd", "half");

  const std::optional<Recovery> recovery = RecoverInterruptedInstall(Site());
  ASSERT_TRUE(recovery);
  EXPECT_EQ(recovery->archive, backups[0].name);
  // One file is put back from the backup and one temporary is removed.
  EXPECT_EQ(recovery->put_back, 1u);
  EXPECT_EQ(recovery->temporaries, 1u);
  // The text names the backup by a backslash path and quotes the package title the backup records.
  EXPECT_THAT(RecoveryText(Site(), *recovery), HasSubstr("Backups\\" + backups[0].name));
  EXPECT_THAT(RecoveryText(Site(), *recovery), HasSubstr("\"Shared\""));
  // The preset file is back at 60 and the temporary is gone.
  EXPECT_EQ(Files(), before);
  // The journal went with the recovery, so a second call finds nothing.
  EXPECT_FALSE(RecoverInterruptedInstall(Site()));
}

TEST_F(InstallTransactionTest, AJournalThatCannotBeActedOnIsLeftAndReported) {
  struct Row {
    const char* name;
    std::string journal;
  };
  // The first row names a backup that was never made, the second a path that leads out of Backups,
  // and the third file lacks the journal's header line.
  const std::vector<Row> rows = {
      {"missing backup", "Vantrel journal 1\nbackup: 20261217-044500-presets-SMR.zip\n"},
      {"not a backup name", "Vantrel journal 1\nbackup: ..\\presets.8\n"},
      {"not a journal", "something else\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir_.Write("VantrelInstall.journal", row.journal);
    const std::map<std::string, std::string> before = Files();
    try {
      InstallTransaction transaction(Site());
      ADD_FAILURE() << "opened over a journal";
    } catch (const InstallError& error) {
      EXPECT_EQ(error.kind(), InstallErrorKind::kInterrupted);
      EXPECT_THAT(error.what(), HasSubstr("left in place"));
    }
    // Files() includes the journal, so this also shows that it was left in place.
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(InstallTransactionTest, AnOpenOverAJournalPutsItBackAndGoesNoFurther) {
  RecordingReporter reporter;
  ASSERT_EQ(InstallPresetPackage(Site(), Package({{"baseline.duration", "90"}}), "SMR", reporter),
            InstallOutcome::kUpdated);
  const std::string name = ListBackups(Site())[0].name;
  dir_.Write("VantrelInstall.journal", "Vantrel journal 1\nbackup: " + name + "\n");
  reporter.reports.clear();
  // The open finds the journal, puts presets.8 back and returns kInterrupted without installing
  // 120.
  EXPECT_EQ(InstallPresetPackage(Site(), Package({{"baseline.duration", "120"}}), "SMR", reporter),
            InstallOutcome::kInterrupted);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_THAT(reporter.reports[0].text, HasSubstr("was interrupted"));
  const formats::ConfigDict after = formats::LoadConfigString(File("Preferences/SMR/presets.8"));
  ASSERT_NE(after.Find("baseline.duration"), nullptr);
  // 60, the value before the first install, not 90 or 120.
  EXPECT_EQ(*after.Find("baseline.duration"), "60");
  // The journal is removed once it has been acted on.
  EXPECT_FALSE(fs::exists(dir_ / "VantrelInstall.journal"));
}

}  // namespace
}  // namespace vantrel::transfer
