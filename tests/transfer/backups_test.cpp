// Backups of the files an install replaces: their content, their names,
// pruning, restore, and the refusal of archives that are not ours to trust.

#include "transfer/backups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clients/layouts.h"
#include "common/edict.h"
#include "formats/zip_archive.h"
#include "platform/clock.h"
#include "platform/files.h"
#if __has_include("platform/file_steps.h")
#include "platform/file_steps.h"
#endif
#include "recording_reporter.h"
#include "support/temp_dir.h"
#include "transfer/install_transaction.h"
#include "transfer/presets.h"
#include "transfer/session_plans.h"

namespace vantrel::transfer {
namespace {

// The installs' lock file: made by the first install, and left in place.
inline bool IsInstallLock(const std::filesystem::path& path) { return path.filename() == "VantrelInstall.lock"; }

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RecordingReporter;

constexpr platform::LocalTime kNow{2026, 12, 17, 4, 45, 0, 4};

// A manifest of a plan backup of the fixed time, listing `files`.
std::string Manifest(std::string_view files) {
  return "Vantrel backup 1\nkind: plan\nclass: SMR\ndate: 2026-12-17 04:45:00\n" + std::string(files);
}

// Bytes a text-mode copy would change: CR LF, a lone CR, an end-of-file
// byte with text after it, and a byte that is not ASCII.
constexpr std::string_view kOddPresets = "; B's own\r\n[Baseline]\r\nDuration = 60\r\nNote = caf\xe9\r\x1a tail";

class BackupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clients::ResetLayoutCatalogue();
    platform::SetClockForTesting([] { return kNow; });
  }
  void TearDown() override {
    platform::SetClockForTesting({});
    clients::ResetLayoutCatalogue();
  }
  common::Installation Site() const { return common::Installation(dir_.path().string()); }
  // A change of the installation as the menu and the tool make it: one
  // transaction, opened afresh.
  std::unique_ptr<InstallTransaction> Transaction() const { return std::make_unique<InstallTransaction>(Site()); }
  static std::optional<Committed> Restore(const common::Installation& site, const RestorePlan& plan) {
    InstallTransaction transaction(site);
    return CommitRestore(transaction, plan);
  }
  std::string Path(std::string_view relative) const { return (dir_ / relative).string(); }
  // Every file below the folder with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.is_regular_file() && !IsInstallLock(entry.path())) {
        files[fs::relative(entry.path(), dir_.path()).generic_string()] = testing::ReadFileBytes(entry.path());
      }
    }
    return files;
  }
  std::vector<std::string> BackupNames() const {
    std::vector<std::string> names;
    for (const ListedBackup& listed : ListBackups(Site())) names.push_back(listed.name);
    return names;
  }
  testing::TempDir dir_;
};

TEST_F(BackupsTest, KeepsEveryFileByteForByteAndListsTheMissingOnesAsNew) {
  dir_.Write("Preferences/SMR/presets.8", kOddPresets);
  dir_.Write("Clients/C1/SMR/stages.8", "1\tBaseline\r\n");
  const std::optional<KeptBackup> kept =
      KeepBackup(Site(), {BackupKind::kPresets, "SMR", "Calm\tbaseline",
                          {Path("Preferences/SMR/presets.8"), Site().ClientPlan("C1", "SMR", "8").str(),
                           Path("Preferences/SMR/presets.5")}});
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->name, "20261217-044500-presets-SMR.zip");

  const Backup backup = ReadBackup(kept->path);
  EXPECT_EQ(backup.kind, BackupKind::kPresets);
  EXPECT_EQ(backup.pclass, "SMR");
  EXPECT_EQ(backup.date, "2026-12-17 04:45:00");
  EXPECT_EQ(backup.title, "Calm baseline");  // a control character would break the manifest's line
  ASSERT_EQ(backup.files.size(), 3u);
  EXPECT_EQ(backup.files[0].member, "program/Preferences/SMR/presets.8");
  EXPECT_EQ(backup.files[0].bytes, kOddPresets);
  EXPECT_EQ(backup.files[1].member, "program/Clients/C1/SMR/stages.8");
  EXPECT_EQ(backup.files[1].bytes, "1\tBaseline\r\n");
  EXPECT_EQ(backup.files[2].member, "program/Preferences/SMR/presets.5");
  EXPECT_FALSE(backup.files[2].existed);
  EXPECT_EQ(BackupNames(), std::vector<std::string>{kept->name});
}

TEST_F(BackupsTest, AClientDataFolderAwayFromTheProgramIsItsOwnRoot) {
  common::Edict edict;
  edict.SetText("PROGRAMPATH", Path("Arvel"));
  edict.SetText("DATAPATH", Path("share/clients"));
  const common::Installation site = common::Installation::FromEdict(edict);
  const std::string plan = site.ClientPlan("C1", "EXP", "5").str();
  EXPECT_EQ(BackupMemberName(site, plan), std::optional<std::string>("data/C1/EXP/stages.5"));
  EXPECT_TRUE(platform::SamePath(BackupMemberPath(site, "data/C1/EXP/stages.5"), plan));
  EXPECT_EQ(BackupMemberName(site, Path("elsewhere/stages.5")), std::nullopt);
}

// An install that only creates files still keeps an archive: it lists
// them as new, holds no file, and undoing the install removes them.
TEST_F(BackupsTest, OnlyNewFilesAreKeptAsAListSoThatTheInstallCanBeUndone) {
  const std::optional<KeptBackup> kept =
      KeepBackup(Site(), {BackupKind::kPlan, "SMR", "", {Path("Preferences/SMR/stages$new.8")}});
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->name, "20261217-044500-plan-SMR.zip");
  EXPECT_FALSE(kept->any_existed);
  EXPECT_EQ(formats::ListArchiveMembers(formats::ReadArchiveFile(kept->path)),
            std::vector<std::string>{"manifest.txt"});
  const Backup backup = ReadBackup(kept->path);
  ASSERT_EQ(backup.files.size(), 1u);
  EXPECT_EQ(backup.files[0].member, "program/Preferences/SMR/stages$new.8");
  EXPECT_FALSE(backup.files[0].existed);

  dir_.Write("Preferences/SMR/stages$new.8", "installed\r\n");
  Restore(Site(), PlanRestore(Site(), kept->path));
  EXPECT_FALSE(fs::exists(dir_ / "Preferences/SMR/stages$new.8"));
}

TEST_F(BackupsTest, ARequestWithoutFilesWritesNothing) {
  EXPECT_EQ(KeepBackup(Site(), {BackupKind::kPlan, "SMR", "", {}}), std::nullopt);
  EXPECT_FALSE(fs::exists(dir_ / "Backups"));
}

// The closing paragraph says what the archive can do: give back replaced
// files, or only undo an install that created every file.
TEST(BackupSuccessNoteTest, SaysWhetherReplacedFilesWereKept) {
  EXPECT_EQ(BackupSuccessNote(std::nullopt), "");
  EXPECT_EQ(BackupSuccessNote(KeptBackup{"20261217-044500-plan-SMR.zip", "B\\x.zip", true}),
            "\n\nThe replaced files were kept in Backups\\20261217-044500-plan-SMR.zip");
  EXPECT_EQ(BackupSuccessNote(KeptBackup{"20261217-044500-plan-SMR.zip", "B\\x.zip", false}),
            "\n\nThe install can be undone from Backups\\20261217-044500-plan-SMR.zip");
}

TEST_F(BackupsTest, InstallsInOneSecondGetNamesOfTheirOwnAndListNewestFirst) {
  dir_.Write("Preferences/SMR/stages.8", "old\r\n");
  const BackupRequest request{BackupKind::kPlan, "SMR", "", {Path("Preferences/SMR/stages.8")}};
  const std::optional<KeptBackup> first = KeepBackup(Site(), request);
  const std::optional<KeptBackup> second = KeepBackup(Site(), request);
  // Another kind in the same second still comes after them: the sequence
  // counts every archive of the second, so "presets" sorting after "plan"
  // cannot reorder them.
  const std::optional<KeptBackup> third =
      KeepBackup(Site(), {BackupKind::kPresets, "AT", "", {Path("Preferences/SMR/stages.8")}});
  const std::optional<KeptBackup> fourth = KeepBackup(Site(), request);
  ASSERT_TRUE(first && second && third && fourth);
  EXPECT_EQ(first->name, "20261217-044500-plan-SMR.zip");
  EXPECT_EQ(second->name, "20261217-044500-plan-SMR-2.zip");
  EXPECT_EQ(third->name, "20261217-044500-presets-AT-3.zip");
  EXPECT_EQ(fourth->name, "20261217-044500-plan-SMR-4.zip");
  EXPECT_EQ(BackupNames(), (std::vector<std::string>{fourth->name, third->name, second->name, first->name}));
}

// Two installs in two processes in the same second. The pause hook runs the
// other install at the worst moment: after this one has found its name free
// and written its archive beside it, before the archive takes the name.
std::function<void()> other_install;

void RunTheOtherInstallOnce() {
  std::function<void()> install = std::move(other_install);
  other_install = nullptr;
  if (install) install();
}

class BackupsRaceTest : public BackupsTest {
 protected:
  void SetUp() override {
    BackupsTest::SetUp();
    platform::detail::SetWritePauseHook(RunTheOtherInstallOnce);
  }
  void TearDown() override {
    platform::detail::SetWritePauseHook(nullptr);
    other_install = nullptr;
    BackupsTest::TearDown();
  }
};

TEST_F(BackupsRaceTest, TwoInstallsInOneSecondKeepAnArchiveEach) {
  dir_.Write("Preferences/SMR/stages.8", "first plan\r\n");
  dir_.Write("Preferences/SMR/stages.5", "second plan\r\n");
  std::optional<KeptBackup> second;
  other_install = [&] {
    second = KeepBackup(Site(), {BackupKind::kPlan, "SMR", "second", {Path("Preferences/SMR/stages.5")}});
  };
  const std::optional<KeptBackup> first =
      KeepBackup(Site(), {BackupKind::kPlan, "SMR", "first", {Path("Preferences/SMR/stages.8")}});
  ASSERT_TRUE(first && second);
  // The install that took the name first keeps it; the other takes the next.
  EXPECT_EQ(second->name, "20261217-044500-plan-SMR.zip");
  EXPECT_EQ(first->name, "20261217-044500-plan-SMR-2.zip");
  EXPECT_EQ(BackupNames(), (std::vector<std::string>{first->name, second->name}));

  const Backup first_backup = ReadBackup(first->path);
  EXPECT_EQ(first_backup.title, "first");
  ASSERT_EQ(first_backup.files.size(), 1u);
  EXPECT_EQ(first_backup.files[0].member, "program/Preferences/SMR/stages.8");
  EXPECT_EQ(first_backup.files[0].bytes, "first plan\r\n");
  const Backup second_backup = ReadBackup(second->path);
  EXPECT_EQ(second_backup.title, "second");
  ASSERT_EQ(second_backup.files.size(), 1u);
  EXPECT_EQ(second_backup.files[0].member, "program/Preferences/SMR/stages.5");
  EXPECT_EQ(second_backup.files[0].bytes, "second plan\r\n");
  // No temporary file is left of the claim that was lost.
  EXPECT_EQ(Files().size(), 4u);
}

// Another writer that always takes the name this install is about to claim
// (the lowest free one): the install gives up after a bound, leaving every
// archive of the others whole and none of its own.
std::string backups_folder;
int names_taken = 0;

void TakeTheNextFreeName() {
  for (int sequence = 1;; ++sequence) {
    const fs::path path = fs::path(backups_folder) / BackupArchiveName(BackupKind::kPlan, "SMR", kNow, sequence);
    if (fs::exists(path)) continue;
    std::ofstream(path, std::ios::binary) << "other archive " << sequence;
    ++names_taken;
    return;
  }
}

TEST_F(BackupsTest, AnInstallThatLosesEveryNameGivesUpAndLeavesTheOthersWhole) {
  dir_.Write("Preferences/SMR/stages.8", "plan\r\n");
  backups_folder = (dir_ / "Backups").string();
  names_taken = 0;
  platform::detail::SetWritePauseHook(TakeTheNextFreeName);
  try {
    KeepBackup(Site(), {BackupKind::kPlan, "SMR", "", {Path("Preferences/SMR/stages.8")}});
    ADD_FAILURE() << "kept";
  } catch (const BackupError& error) {
    EXPECT_EQ(error.kind(), BackupErrorKind::kCannotWrite) << error.what();
  }
  platform::detail::SetWritePauseHook(nullptr);
  EXPECT_EQ(names_taken, 32);
  const auto files = Files();
  EXPECT_EQ(files.size(), 33u);  // the plan and the other writer's archives
  for (int sequence = 1; sequence <= names_taken; ++sequence) {
    const std::string name = "Backups/" + BackupArchiveName(BackupKind::kPlan, "SMR", kNow, sequence);
    EXPECT_EQ(files.at(name), "other archive " + std::to_string(sequence)) << name;
  }
}

// Installs started together into an installation that has no Backups folder
// yet: each finds it missing and creates it, and the one that comes second
// must take the folder the other made rather than fail. A program folder of
// many entries keeps the two apart from the finding to the creating (each
// looks the missing name up by reading the whole folder), so they meet there.
TEST_F(BackupsTest, InstallsStartedTogetherShareTheBackupsFolderTheyCreate) {
  for (int i = 0; i < 20000; ++i) std::ofstream(dir_ / ("entry" + std::to_string(i)));
  dir_.Write("Preferences/SMR/stages.8", "old\r\n");
  constexpr int kInstalls = 4;
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(dir_ / "Backups");
    // A plain counter rather than std::latch: the latch's wait never returns
    // in the Windows build under Wine.
    std::atomic<int> waiting{kInstalls};
    std::vector<std::optional<KeptBackup>> kept(kInstalls);
    std::vector<std::string> errors(kInstalls);
    std::vector<std::thread> installs;
    for (int i = 0; i < kInstalls; ++i) {
      installs.emplace_back([&, i] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        try {
          kept[i] = KeepBackup(Site(), {BackupKind::kPlan, "SMR", "", {Path("Preferences/SMR/stages.8")}});
        } catch (const BackupError& error) {
          errors[i] = error.what();
        }
      });
    }
    for (std::thread& install : installs) install.join();
    std::set<std::string> names;
    for (int i = 0; i < kInstalls; ++i) {
      EXPECT_EQ(errors[i], "") << "round " << round;
      if (kept[i]) names.insert(kept[i]->name);
    }
    EXPECT_EQ(names.size(), std::size_t{kInstalls}) << "round " << round;
    EXPECT_EQ(BackupNames().size(), std::size_t{kInstalls}) << "round " << round;
  }
}

// The installs themselves: a backup that cannot be written (a file where
// the folder should be) stops them before any file is replaced.
TEST_F(BackupsTest, AnInstallWhoseBackupCannotBeWrittenReplacesNothing) {
  dir_.Write("Preferences/SMR/presets.8", kOddPresets);
  dir_.Write("Preferences/SMR/stages.8", "old default\r\n");
  dir_.Write("Backups", "a file in the way");
  const auto before = Files();

  PresetPackage presets{{"t", false}, "SMR", {{"8", formats::ConfigDict{{"baseline.duration", "90"}}}}};
  RecordingReporter reporter;
  const PresetInstallResult preset_result =
      WritePresetInstall(*Transaction(), presets, "SMR", PlanPresetInstall(Site(), "SMR", presets), reporter);
  EXPECT_EQ(preset_result.outcome, InstallOutcome::kBackupFailed);
  EXPECT_EQ(preset_result.backup, std::nullopt);

  SessionPlanPackage plan{{"p", false}, "SMR", "8", {"1\tNew\n"}};
  const PlanInstallResult plan_result =
      WriteSessionPlanInstall(*Transaction(), plan, PoolDestination(Site(), "SMR", "8", std::nullopt), reporter);
  EXPECT_EQ(plan_result.outcome, PlanInstallOutcome::kBackupFailed);

  ASSERT_EQ(reporter.reports.size(), 2u);
  EXPECT_TRUE(reporter.reports[0].error);
  EXPECT_EQ(reporter.reports[0].title, "Installing Presets");
  EXPECT_THAT(reporter.reports[0].text, HasSubstr("could not be kept in a backup"));
  EXPECT_THAT(reporter.reports[0].text, HasSubstr("Nothing was changed."));
  EXPECT_EQ(reporter.reports[1].title, "Installing Session Plan");
  EXPECT_THAT(reporter.reports[1].text, HasSubstr("Nothing was changed."));
  EXPECT_EQ(Files(), before);
}

TEST_F(BackupsTest, AnInstallThatCreatesOnlyNewFilesCanBeUndone) {
  dir_.Write("Preferences/SMR/presets.8", "[Baseline]\r\nDuration = 60\r\n");
  const auto before = Files();
  SessionPlanPackage plan{{"p", false}, "SMR", "8", {"1\tNew\n"}};
  RecordingReporter reporter;
  const PlanInstallResult result =
      WriteSessionPlanInstall(*Transaction(), plan, PoolDestination(Site(), "SMR", "8", "Fresh"), reporter);
  EXPECT_EQ(result.outcome, PlanInstallOutcome::kInstalled);
  ASSERT_TRUE(result.backup.has_value());
  EXPECT_EQ(reporter.reports[0].text,
            "Success (SMR layout 8 )\n\nThe install can be undone from Backups\\20261217-044500-plan-SMR.zip");
  const Backup backup = ReadBackup(*result.backup);
  ASSERT_EQ(backup.files.size(), 1u);
  EXPECT_EQ(backup.files[0].member, "program/Preferences/SMR/stages$Fresh.8");
  EXPECT_FALSE(backup.files[0].existed);

  Restore(Site(), PlanRestore(Site(), *result.backup));
  auto now = Files();
  std::erase_if(now, [](const auto& file) { return file.first.starts_with("Backups/"); });
  EXPECT_EQ(now, before);
}

// Restore returns the files to the bytes before the install, keeps what it
// replaces first, and that backup undoes the restore in turn.
TEST_F(BackupsTest, RestoreReturnsTheExactPriorBytesAndCanItselfBeUndone) {
  clients::MakeLayoutLists({{"5", "5-trace"}, {"8", "8-trace"}});
  dir_.Write("Preferences/SMR/presets.8", kOddPresets);
  dir_.Write("Preferences/SMR/presets.5", "[Baseline]\r\nDuration = 30\r\n");
  const auto before = Files();
  PresetPackage presets{{"t", false},
                        "SMR",
                        {{"8", formats::ConfigDict{{"baseline.duration", "90"}}},
                         {"5", formats::ConfigDict{{"baseline.duration", "45"}}}}};
  RecordingReporter reporter;
  const PresetInstallResult installed =
      WritePresetInstall(*Transaction(), presets, "SMR", PlanPresetInstall(Site(), "SMR", presets), reporter);
  ASSERT_EQ(installed.outcome, InstallOutcome::kUpdated);
  ASSERT_TRUE(installed.backup.has_value());
  auto after_install = Files();

  const RestorePlan plan = PlanRestore(Site(), *installed.backup);
  EXPECT_EQ(plan.steps.size(), 2u);
  EXPECT_EQ(plan.already, 0u);
  const std::optional<Committed> restored = Restore(Site(), plan);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->written.size() + restored->removed.size(), 2u);
  EXPECT_EQ(restored->backup.name, "20261217-044500-restore-SMR-2.zip");
  auto now = Files();
  for (const auto& [name, bytes] : before) EXPECT_EQ(now.at(name), bytes) << name;

  // A second restore of the same archive has nothing left to do.
  EXPECT_TRUE(PlanRestore(Site(), *installed.backup).steps.empty());

  // The restore's own backup holds the installed files.
  Restore(Site(), PlanRestore(Site(), restored->backup.path));
  now = Files();
  for (const auto& [name, bytes] : after_install) {
    if (!name.starts_with("Backups/")) {
      EXPECT_EQ(now.at(name), bytes) << name;
    }
  }
}

TEST_F(BackupsTest, RestoreRemovesAFileTheInstallCreated) {
  dir_.Write("Preferences/SMR/stages.8", "old\r\n");
  const std::optional<KeptBackup> kept =
      KeepBackup(Site(), {BackupKind::kPlan, "SMR", "", {Path("Preferences/SMR/stages.8"), Path("Preferences/SMR/x.8")}});
  ASSERT_TRUE(kept);
  dir_.Write("Preferences/SMR/stages.8", "new\r\n");
  dir_.Write("Preferences/SMR/x.8", "created\r\n");
  const std::optional<Committed> result = Restore(Site(), PlanRestore(Site(), kept->path));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->written.size() + result->removed.size(), 2u);
  EXPECT_EQ(dir_.Read("Preferences/SMR/stages.8"), "old\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "Preferences/SMR/x.8"));
  // The removed file is in the restore's backup, so that it can come back.
  const Backup undo = ReadBackup(result->backup.path);
  ASSERT_EQ(undo.files.size(), 2u);
  EXPECT_EQ(undo.files[1].bytes, "created\r\n");
}

// ---- Restore planning over large folders ----

// A crafted archive of thousands of names beside a folder of thousands of
// files: the plan must look each folder up once, not once per name.
// Names of every kind in one folder: new ones that are there now (spelled
// in capitals with a trailing dot, as Windows still finds them), new ones
// that are not, a new name that is a folder, kept files the same as now,
// changed, or gone; and a folder that does not exist at all.
class BackupsLargeRestoreTest : public BackupsTest {
 protected:
  static constexpr int kFiles = 3000;
  static std::string Numbered(const char* prefix, int i, const char* suffix) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", i);
    return prefix + std::string(digits) + suffix;
  }
  void SetUp() override {
    BackupsTest::SetUp();
    fs::create_directories(dir_ / "Preferences/SMR/sub.8");
    for (int i = 0; i < kFiles; ++i) {
      std::ofstream(dir_ / "Preferences/SMR" / Numbered("f", i, ".8"), std::ios::binary) << "file " << i;
    }
    std::string files;
    for (int i = 0; i < kFiles; ++i) {
      files += i % 100 == 0 ? Numbered("new: program/Preferences/SMR/F", i, ".8.\n")
                            : Numbered("new: program/Preferences/SMR/n", i, ".8\n");
    }
    files += "new: program/Preferences/SMR/SUB.8\n"
             "existed: program/Preferences/SMR/f0001.8\n"
             "existed: program/Preferences/SMR/f0002.8\n"
             "existed: program/Preferences/SMR/gone.8\n"
             "existed: program/Missing/x.8\n"
             "new: program/Missing/y.8\n";
    archive_ = Path("crafted.zip");
    dir_.Write("crafted.zip", formats::WriteArchive({{"manifest.txt", Manifest(files)},
                                                     {"program/Preferences/SMR/f0001.8", "file 1"},
                                                     {"program/Preferences/SMR/f0002.8", "old 2"},
                                                     {"program/Preferences/SMR/gone.8", "gone"},
                                                     {"program/Missing/x.8", "x"}},
                                                    0));
  }
  std::string archive_;
};

// A restore step without its path, for comparing plans.
struct Step {
  RestoreAction action;
  std::size_t file;
  bool exists_now;
  friend bool operator==(const Step&, const Step&) = default;
};

void PrintTo(const Step& step, std::ostream* out) {
  *out << (step.action == RestoreAction::kRemove ? "remove " : "put back ") << step.file
       << (step.exists_now ? " (there now)" : " (missing now)");
}

TEST_F(BackupsLargeRestoreTest, PlansEveryNameOfAFolderOfThousands) {
  const RestorePlan plan = PlanRestore(Site(), archive_);
  std::vector<Step> expected;
  for (int i = 0; i < kFiles; i += 100) expected.push_back({RestoreAction::kRemove, std::size_t(i), true});
  expected.push_back({RestoreAction::kPutBack, kFiles + 2, true});   // f0002.8, changed since
  expected.push_back({RestoreAction::kPutBack, kFiles + 3, false});  // gone.8
  expected.push_back({RestoreAction::kPutBack, kFiles + 4, false});  // Missing\x.8
  std::vector<Step> steps;
  for (const RestoreStep& step : plan.steps) {
    steps.push_back({step.action, step.file, step.exists_now});
    EXPECT_EQ(step.path, BackupMemberPath(Site(), plan.backup.files[step.file].member));
  }
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(plan.already, plan.backup.files.size() - expected.size());

  // Carried out, whole or not at all: Missing\x.8 cannot be put back, its
  // folder being gone too, so nothing changes; with the folder there, the
  // steps remove the files the names found, and only them.
  const auto before = Files();
  try {
    Restore(Site(), plan);
    ADD_FAILURE() << "a restore with a file that cannot be written went through";
  } catch (const InstallError& error) {
    EXPECT_EQ(error.kind(), InstallErrorKind::kCannotWrite);
    EXPECT_THAT(error.what(), HasSubstr("nothing was changed"));
  }
  auto after = Files();
  std::erase_if(after, [](const auto& file) { return file.first.starts_with("Backups/"); });
  EXPECT_EQ(after, before);
  fs::create_directories(dir_ / "Missing");
  Restore(Site(), plan);
  EXPECT_EQ(dir_.Read("Missing/x.8"), "x");
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(fs::exists(dir_ / "Preferences/SMR" / Numbered("f", i, ".8")), i % 100 != 0) << i;
  }
  EXPECT_EQ(dir_.Read("Preferences/SMR/f0002.8"), "old 2");
  EXPECT_EQ(dir_.Read("Preferences/SMR/gone.8"), "gone");
  EXPECT_TRUE(fs::is_directory(dir_ / "Preferences/SMR/sub.8"));
}

#if __has_include("platform/file_steps.h")
std::atomic<int> folder_listings{0};

// The cost pinned without a clock: planning 3,000 names reads a handful of
// folders, where looking each missing name up on its own reads the folder
// of thousands once per name.
TEST_F(BackupsLargeRestoreTest, ListsEachFolderOnceWhateverTheNumberOfNames) {
  using namespace platform;
  using namespace platform::detail;
  struct ResetHook {
    ~ResetHook() { SetFileStepHook(nullptr); }
  } reset;
  folder_listings = 0;
  SetFileStepHook([](FileStep step, auto...) {
    if (step == FileStep::kFolderListed) ++folder_listings;
  });
  const RestorePlan plan = PlanRestore(Site(), archive_);
  SetFileStepHook(nullptr);
  EXPECT_EQ(plan.steps.size(), 33u);
  EXPECT_LE(folder_listings.load(), 10);
}
#endif

// ---- Client data folders ----

// A site whose client data lie away from the program folder, with the
// backup of one client's plan kept there. Another client data folder holds
// a plan of the same client id and class: a restore must never put the kept
// plan over that one.
class BackupsDataFolderTest : public BackupsTest {
 protected:
  void SetUp() override {
    BackupsTest::SetUp();
    dir_.Write("Arvel/Preferences/SMR/presets.8", "[Baseline]\r\n");
    dir_.Write("share/clients/C1/SMR/stages.8", "kept plan\r\n");
    dir_.Write("other/clients/C1/SMR/stages.8", "another client's plan\r\n");
    dir_.Write("Arvel/Clients/C1/SMR/stages.8", "the program folder's client\r\n");
    const common::Installation site = DataSite(Path("share/clients"));
    const std::optional<KeptBackup> kept =
        KeepBackup(site, {BackupKind::kPlan, "SMR", "", {site.ClientPlan("C1", "SMR", "8").str()}});
    ASSERT_TRUE(kept.has_value());
    archive_ = kept->path;
    dir_.Write("share/clients/C1/SMR/stages.8", "installed plan\r\n");
  }
  // The program folder "Arvel" with the client data folder `data`, or its own.
  common::Installation DataSite(const std::optional<std::string>& data) const {
    common::Edict edict;
    edict.SetText("PROGRAMPATH", Path("Arvel"));
    if (data) edict.SetText("DATAPATH", *data);
    return common::Installation::FromEdict(edict);
  }
  std::string archive_;
};

TEST_F(BackupsDataFolderTest, TheManifestRecordsTheClientDataFolderOfItsDataFiles) {
  const std::string manifest = formats::ReadArchiveFileMember(archive_, "manifest.txt");
  EXPECT_THAT(manifest, HasSubstr("\ndata: " + Path("share/clients") + "\nexisted: data/C1/SMR/stages.8\n"));
  EXPECT_EQ(ReadBackup(archive_).data_folder, std::optional<std::string>(Path("share/clients")));

  // Files of the program folder alone need no such line.
  dir_.Write("Arvel/Preferences/SMR/stages.8", "default\r\n");
  const std::optional<KeptBackup> program_only = KeepBackup(
      DataSite(Path("share/clients")), {BackupKind::kPlan, "SMR", "", {Path("Arvel/Preferences/SMR/stages.8")}});
  ASSERT_TRUE(program_only.has_value());
  EXPECT_THAT(formats::ReadArchiveFileMember(program_only->path, "manifest.txt"), Not(HasSubstr("data:")));
  EXPECT_EQ(ReadBackup(program_only->path).data_folder, std::nullopt);
}

// A client data folder given relative to the current folder is recorded
// absolute: read against the folder of a later restore, it could name
// another client data folder.
TEST_F(BackupsDataFolderTest, ARelativeClientDataFolderIsRecordedAbsolute) {
  const std::string relative = fs::relative(dir_ / "share/clients", fs::current_path()).string();
  // On Windows the temporary folder may lie on another drive than the
  // current one, and no relative path leads there.
  if (relative.empty()) GTEST_SKIP() << "the test folder is on another drive than the current folder";
  ASSERT_FALSE(fs::path(relative).is_absolute());
  const common::Installation site = DataSite(relative);
  const std::optional<KeptBackup> kept =
      KeepBackup(site, {BackupKind::kPlan, "SMR", "", {site.ClientPlan("C1", "SMR", "8").str()}});
  ASSERT_TRUE(kept.has_value());
  const std::optional<std::string> recorded = ReadBackup(kept->path).data_folder;
  ASSERT_TRUE(recorded.has_value());
  EXPECT_TRUE(fs::path(*recorded).is_absolute()) << *recorded;
  EXPECT_TRUE(fs::equivalent(*recorded, dir_ / "share/clients")) << *recorded;
}

struct DataFolderRow {
  const char* quirk;
  const char* data;  // the restoring site's client data folder below the test folder; nullptr: the program's own
  bool upper_case;   // the folder spelled in capitals, with a separator at the end
  std::optional<BackupErrorKind> refused;
};

void PrintTo(const DataFolderRow& row, std::ostream* out) { *out << row.quirk; }

class BackupsDataFolderRowTest : public BackupsDataFolderTest, public ::testing::WithParamInterface<DataFolderRow> {};

TEST_P(BackupsDataFolderRowTest, RestoresOnlyIntoTheRecordedClientDataFolder) {
  const DataFolderRow& row = GetParam();
  if (row.refused == BackupErrorKind::kDataFolderGone) fs::rename(dir_ / "share", dir_ / "moved");
  std::optional<std::string> data;
  if (row.data != nullptr) data = Path(row.data);
  if (row.upper_case) data = Path("SHARE/CLIENTS/");
  const common::Installation site = DataSite(data);
  const auto before = Files();
  if (!row.refused) {
    const RestorePlan plan = PlanRestore(site, archive_);
    ASSERT_EQ(plan.steps.size(), 1u);
    Restore(site, plan);
    EXPECT_EQ(dir_.Read("share/clients/C1/SMR/stages.8"), "kept plan\r\n");
  } else {
    try {
      PlanRestore(site, archive_);
      ADD_FAILURE() << "not refused";
    } catch (const BackupError& error) {
      EXPECT_EQ(error.kind(), *row.refused) << error.what();
      // The message names the recorded folder, for the user to restore with.
      EXPECT_THAT(error.what(), HasSubstr(Path("share/clients")));
      EXPECT_EQ(error.data_folder(), Path("share/clients"));
      if (row.refused == BackupErrorKind::kOtherDataFolder) {
        EXPECT_THAT(error.what(), HasSubstr("restore it with " + Path("share/clients") + " as the client data folder"));
      }
    }
    EXPECT_EQ(Files(), before);
  }
  EXPECT_EQ(dir_.Read("other/clients/C1/SMR/stages.8"), "another client's plan\r\n");
  EXPECT_EQ(dir_.Read("Arvel/Clients/C1/SMR/stages.8"), "the program folder's client\r\n");
}

const DataFolderRow kDataFolderRows[] = {
    {"TheRecordedFolder", "share/clients", false, std::nullopt},
    {"TheRecordedFolderSpelledInCapitals", "share/clients", true, std::nullopt},
    {"NoClientDataFolderGiven", nullptr, false, BackupErrorKind::kOtherDataFolder},
    {"AnotherClientDataFolder", "other/clients", false, BackupErrorKind::kOtherDataFolder},
    {"TheRecordedFolderIsGone", "moved/clients", false, BackupErrorKind::kDataFolderGone},
};

INSTANTIATE_TEST_SUITE_P(Rows, BackupsDataFolderRowTest, ::testing::ValuesIn(kDataFolderRows),
                         [](const ::testing::TestParamInfo<DataFolderRow>& info) { return info.param.quirk; });

// An archive from before the folder was recorded has no "data" line: its
// client files go into the client data folder of the installation restored,
// as they always did.
TEST_F(BackupsDataFolderTest, AnArchiveWithoutADataLineRestoresIntoTheInstallationsFolder) {
  const std::string old = Path("old.zip");
  dir_.Write("old.zip", formats::WriteArchive({{"manifest.txt", Manifest("existed: data/C1/SMR/stages.8\n")},
                                               {"data/C1/SMR/stages.8", "old archive's plan\r\n"}},
                                              0));
  const common::Installation site = DataSite(Path("other/clients"));
  const RestorePlan plan = PlanRestore(site, old);
  EXPECT_EQ(plan.backup.data_folder, std::nullopt);
  ASSERT_EQ(plan.steps.size(), 1u);
  Restore(site, plan);
  EXPECT_EQ(dir_.Read("other/clients/C1/SMR/stages.8"), "old archive's plan\r\n");
}

// The folder an archive records decides nothing but whether to go on: an
// archive that names the installation's own folder is restored there, and
// one that names a folder other than the installation's is refused even
// when that folder exists, so that no write follows the archive's word.
TEST_F(BackupsDataFolderTest, TheRecordedFolderNeverChoosesWhereFilesGo) {
  const std::string crafted = Path("crafted.zip");
  dir_.Write("crafted.zip",
             formats::WriteArchive({{"manifest.txt", Manifest("data: " + Path("other/clients") +
                                                              "\nexisted: data/C1/SMR/stages.8\n")},
                                    {"data/C1/SMR/stages.8", "crafted\r\n"}},
                                   0));
  const auto before = Files();
  try {
    PlanRestore(DataSite(Path("share/clients")), crafted);
    ADD_FAILURE() << "not refused";
  } catch (const BackupError& error) {
    EXPECT_EQ(error.kind(), BackupErrorKind::kOtherDataFolder) << error.what();
  }
  EXPECT_EQ(Files(), before);
}

// ---- Pruning ----

TEST_F(BackupsTest, PruningKeepsTheNewestAndLeavesOtherFilesAlone) {
  dir_.Write("Backups/Backups.ini", "[Backups]\r\nKeep = 3\r\n");
  const std::vector<std::string> ours = {"20251231-235959-presets-SMR.zip", "20260101-000000-plan-AT.zip",
                                         "20260101-000000-plan-AT-2.zip", "20260102-080000-restore-EXP.zip"};
  const std::vector<std::string> foreign = {"notes.txt", "mine.zip", "20200101-000000-other-SMR.zip",
                                            "20200101-000000-plan-SMR.zip.bak", "2020-01-01-plan-SMR.zip"};
  for (const std::string& name : ours) dir_.Write("Backups/" + name, "old backup");
  for (const std::string& name : foreign) dir_.Write("Backups/" + name, "not ours");
  dir_.Write("Preferences/SMR/stages.8", "old\r\n");

  const std::optional<KeptBackup> kept =
      KeepBackup(Site(), {BackupKind::kPlan, "SMR", "", {Path("Preferences/SMR/stages.8")}});
  ASSERT_TRUE(kept);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_ / "Backups")) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = foreign;
  expected.insert(expected.end(), {"Backups.ini", "20260101-000000-plan-AT-2.zip", "20260102-080000-restore-EXP.zip",
                                   kept->name});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(BackupsTest, PruningNeverRemovesTheArchiveJustWritten) {
  // A clock set back: the new archive has the oldest name.
  dir_.Write("Backups/20300101-000000-plan-SMR.zip", "from the future");
  dir_.Write("Backups/Backups.ini", "[Backups]\nKeep = 1\n");
  dir_.Write("Preferences/SMR/stages.8", "old\r\n");
  const std::optional<KeptBackup> kept =
      KeepBackup(Site(), {BackupKind::kPlan, "SMR", "", {Path("Preferences/SMR/stages.8")}});
  ASSERT_TRUE(kept);
  EXPECT_TRUE(fs::exists(dir_ / "Backups" / kept->name));
  EXPECT_FALSE(fs::exists(dir_ / "Backups/20300101-000000-plan-SMR.zip"));
}

// Pruning goes by the dates the manifests give, not by the names: a name
// tells the time of a clock that may have been ahead, or of an archive
// copied in from elsewhere.
struct PruneArchive {
  const char* name;
  const char* date;  // the manifest's date; nullptr: the file is no archive
};

struct PruneRow {
  const char* quirk;
  std::vector<PruneArchive> archives;
  std::size_t keep;
  const char* spare;  // "": none, the clock at kNow decides
  std::vector<std::string> removed;
  bool folder_of_an_archive_name = false;  // a folder named as an older archive stands beside them
};

void PrintTo(const PruneRow& row, std::ostream* out) { *out << row.quirk; }

class BackupsPruneTest : public BackupsTest, public ::testing::WithParamInterface<PruneRow> {};

TEST_P(BackupsPruneTest, RemovesTheOldestByTheirManifestsDates) {
  const PruneRow& row = GetParam();
  std::set<std::string> all;
  for (const PruneArchive& archive : row.archives) {
    const std::string path = "Backups/" + std::string(archive.name);
    if (archive.date == nullptr) {
      dir_.Write(path, "not an archive");
    } else {
      dir_.Write(path, formats::WriteArchive({{"manifest.txt", "Vantrel backup 1\nkind: plan\nclass: SMR\ndate: " +
                                                                   std::string(archive.date) +
                                                                   "\nnew: program/Preferences/SMR/x.8\n"}},
                                             0));
    }
    all.insert(archive.name);
  }
  const fs::path folder = dir_ / "Backups" / "20200101-000000-plan-SMR.zip";
  if (row.folder_of_an_archive_name) fs::create_directories(folder / "inside");

  std::vector<std::string> removed = PruneBackups(Site(), row.keep, row.spare);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, row.removed);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_ / "Backups")) {
    if (entry.is_regular_file()) left.insert(entry.path().filename().string());
  }
  for (const std::string& name : row.removed) all.erase(name);
  EXPECT_EQ(left, all);
  if (row.folder_of_an_archive_name) {
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
  }
}

const PruneRow kPruneRows[] = {
    // The clock was ahead once: that archive's name and date are both later
    // than the install just made, so it is the stale one.
    {"AnArchiveFromAClockThatWasAhead",
     {{"20261216-120000-plan-SMR.zip", "2026-12-16 12:00:00"},
      {"20300101-000000-plan-SMR.zip", "2030-01-01 00:00:00"},
      {"20261217-044500-plan-SMR.zip", "2026-12-17 04:45:00"}},
     2,
     "20261217-044500-plan-SMR.zip",
     {"20300101-000000-plan-SMR.zip"}},
    {"ANameLaterThanItsManifestsDate",
     {{"20261216-120000-plan-SMR.zip", "2026-12-16 12:00:00"},
      {"20261217-000000-presets-SMR.zip", "2025-01-01 00:00:00"},
      {"20261217-044500-plan-SMR.zip", "2026-12-17 04:45:00"}},
     2,
     "20261217-044500-plan-SMR.zip",
     {"20261217-000000-presets-SMR.zip"}},
    {"AFutureNameWhoseManifestDoesNotRead",
     {{"20261216-120000-plan-SMR.zip", "2026-12-16 12:00:00"},
      {"20300101-000000-plan-SMR.zip", nullptr},
      {"20261217-044500-plan-SMR.zip", "2026-12-17 04:45:00"}},
     2,
     "20261217-044500-plan-SMR.zip",
     {"20300101-000000-plan-SMR.zip"}},
    {"AManifestThatDoesNotReadIsOrderedByItsName",
     {{"20261215-000000-plan-SMR.zip", "2026-12-15 00:00:00"},
      {"20261216-000000-plan-SMR.zip", nullptr},
      {"20261214-000000-plan-SMR.zip", "2026-12-16 06:00:00"},
      {"20261217-044500-plan-SMR.zip", "2026-12-17 04:45:00"}},
     2,
     "20261217-044500-plan-SMR.zip",
     {"20261215-000000-plan-SMR.zip", "20261216-000000-plan-SMR.zip"}},
    {"WithoutSpareTheClockDecidesWhatIsLater",
     {{"20261216-000000-plan-SMR.zip", "2026-12-16 00:00:00"},
      {"20261217-040000-plan-SMR.zip", "2026-12-17 04:00:00"},
      {"20261217-050000-plan-SMR.zip", "2026-12-17 05:00:00"}},
     2,
     "",
     {"20261217-050000-plan-SMR.zip"}},
    // Another install of the same second took the next sequence: it is
    // among the newest to keep, and the archive just written stays too.
    {"TheNewestStayBesideTheArchiveJustWritten",
     {{"20261216-000000-plan-SMR.zip", "2026-12-16 00:00:00"},
      {"20261217-044500-plan-SMR.zip", "2026-12-17 04:45:00"},
      {"20261217-044500-plan-SMR-2.zip", "2026-12-17 04:45:00"}},
     1,
     "20261217-044500-plan-SMR.zip",
     {"20261216-000000-plan-SMR.zip"}},
    // Only files of the pattern count: a folder of such a name is neither
    // a backup to keep nor one to remove.
    {"AFolderOfAnArchiveNameNeitherCountsNorGoes",
     {{"20261216-000000-plan-SMR.zip", "2026-12-16 00:00:00"},
      {"20261217-044500-plan-SMR.zip", "2026-12-17 04:45:00"}},
     2,
     "20261217-044500-plan-SMR.zip",
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Rows, BackupsPruneTest, ::testing::ValuesIn(kPruneRows),
                         [](const ::testing::TestParamInfo<PruneRow>& info) { return info.param.quirk; });

struct KeepRow {
  const char* quirk;
  const char* settings;  // nullptr: no Backups.ini
  std::size_t keep;
};

void PrintTo(const KeepRow& row, std::ostream* out) { *out << row.quirk; }

class BackupsKeepTest : public BackupsTest, public ::testing::WithParamInterface<KeepRow> {};

TEST_P(BackupsKeepTest, ReadsTheLimitOrFallsBackToThirty) {
  if (GetParam().settings != nullptr) dir_.Write("Backups/Backups.ini", GetParam().settings);
  EXPECT_EQ(BackupsToKeep(Site()), GetParam().keep);
}

const KeepRow kKeepRows[] = {
    {"NoSettingsFile", nullptr, 30},
    {"Given", "[Backups]\nKeep = 5\n", 5},
    {"NamesInAnyCase", "[BACKUPS]\r\nkeep=7\r\n", 7},
    {"ZeroKeepsOne", "[Backups]\nKeep = 0\n", 1},
    {"NegativeKeepsOne", "[Backups]\nKeep = -4\n", 1},
    {"NotANumber", "[Backups]\nKeep = many\n", 30},
    {"TrailingJunk", "[Backups]\nKeep = 5x\n", 30},
    {"Empty", "[Backups]\nKeep =\n", 30},
    {"AnotherSection", "[Other]\nKeep = 5\n", 30},
    {"FileDoesNotParse", "Keep = 5\n", 30},
};

INSTANTIATE_TEST_SUITE_P(Rows, BackupsKeepTest, ::testing::ValuesIn(kKeepRows),
                         [](const ::testing::TestParamInfo<KeepRow>& info) { return info.param.quirk; });

// ---- Archives not to trust ----

struct HostileRow {
  const char* quirk;
  std::vector<formats::ArchiveMember> members;  // empty: the file holds `raw` instead
  const char* raw;
  BackupErrorKind kind;
};

void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.quirk; }

class BackupsHostileTest : public BackupsTest, public ::testing::WithParamInterface<HostileRow> {};

TEST_P(BackupsHostileTest, IsRefusedAndChangesNothing) {
  dir_.Write("Preferences/SMR/stages.8", "mine\r\n");
  const HostileRow& row = GetParam();
  const std::string archive = Path("hostile.zip");
  if (row.members.empty()) {
    dir_.Write("hostile.zip", row.raw);
  } else {
    dir_.Write("hostile.zip", formats::WriteArchive(row.members, 0));
  }
  const auto before = Files();
  try {
    PlanRestore(Site(), archive);
    ADD_FAILURE() << "not refused";
  } catch (const BackupError& error) {
    EXPECT_EQ(error.kind(), row.kind) << error.what();
    EXPECT_THAT(error.what(), HasSubstr("hostile.zip"));
  }
  EXPECT_EQ(Files(), before);
}

const HostileRow kHostileRows[] = {
    {"NotAZip", {}, "plain text, no archive", BackupErrorKind::kNotAnArchive},
    {"Truncated", {}, "PK\x03\x04\x14", BackupErrorKind::kNotAnArchive},
    {"NoManifest", {{"program/Preferences/SMR/stages.8", "x"}}, "", BackupErrorKind::kNoManifest},
    {"ManifestOfSomethingElse", {{"manifest.txt", "[Backups]\nKeep=1\n"}}, "", BackupErrorKind::kBadManifest},
    {"ManifestWithoutFiles", {{"manifest.txt", Manifest("")}}, "", BackupErrorKind::kBadManifest},
    {"UnknownKind", {{"manifest.txt", "Vantrel backup 1\nkind: all\nclass: SMR\ndate: d\nnew: program/a\n"}}, "",
     BackupErrorKind::kBadManifest},
    {"ClimbsOut",
     {{"manifest.txt", Manifest("existed: program/../../etc/x\n")}, {"program/../../etc/x", "evil"}},
     "",
     BackupErrorKind::kUnsafeName},
    {"ClimbsOutWithDotsAndBlanks",
     {{"manifest.txt", Manifest("existed: program/.. ./x\n")}, {"program/.. ./x", "evil"}},
     "",
     BackupErrorKind::kUnsafeName},
    {"AbsoluteName", {{"manifest.txt", Manifest("existed: /etc/x\n")}, {"/etc/x", "evil"}}, "",
     BackupErrorKind::kUnsafeName},
    {"DriveLetter", {{"manifest.txt", Manifest("existed: program/C:/x\n")}, {"program/C:/x", "evil"}}, "",
     BackupErrorKind::kUnsafeName},
    {"Backslashes", {{"manifest.txt", Manifest("existed: program\\..\\x\n")}, {"program\\..\\x", "evil"}}, "",
     BackupErrorKind::kUnsafeName},
    {"IntoTheBackupsFolder",
     {{"manifest.txt", Manifest("existed: program/backups/Backups.ini\n")}, {"program/backups/Backups.ini", "x"}},
     "",
     BackupErrorKind::kUnsafeName},
    {"MemberNotListed",
     {{"manifest.txt", Manifest("existed: program/Preferences/SMR/stages.8\n")},
      {"program/Preferences/SMR/stages.8", "x"},
      {"program/BIN/extra", "x"}},
     "",
     BackupErrorKind::kMismatch},
    {"ListedButMissing", {{"manifest.txt", Manifest("existed: program/Preferences/SMR/stages.8\n")}}, "",
     BackupErrorKind::kMismatch},
    {"NewFileWithContent",
     {{"manifest.txt", Manifest("new: program/Preferences/SMR/stages.8\n")}, {"program/Preferences/SMR/stages.8", "x"}},
     "",
     BackupErrorKind::kMismatch},
    {"EmptyDataFolder", {{"manifest.txt", Manifest("data:\nnew: data/C1/SMR/stages.8\n")}}, "",
     BackupErrorKind::kBadManifest},
    {"DataFolderTwice",
     {{"manifest.txt", Manifest("data: C:\\A\ndata: C:\\B\nnew: data/C1/SMR/stages.8\n")}},
     "",
     BackupErrorKind::kBadManifest},
    {"ListedTwiceInAnotherCase",
     {{"manifest.txt", Manifest("existed: program/a/x\nexisted: program/A/X\n")}, {"program/a/x", "1"},
      {"program/A/X", "2"}},
     "",
     BackupErrorKind::kMismatch},
};

INSTANTIATE_TEST_SUITE_P(Rows, BackupsHostileTest, ::testing::ValuesIn(kHostileRows),
                         [](const ::testing::TestParamInfo<HostileRow>& info) { return info.param.quirk; });

}  // namespace
}  // namespace vantrel::transfer
