// An install or a restore stopped at every step of its writes in turn, as a
// kill or a power cut would stop it, then the installation opened again:
// every file is as before, or as after when the change had finished. And
// links planted in the installation never carry a write outside it.
//
// The stops and the links are the POSIX half's: a child process is forked
// and ended at a file step, and symbolic links stand for the links and
// junctions anyone may make in a shared program folder.

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "clients/layouts.h"
#include "platform/clock.h"
#include "platform/file_steps.h"
#include "recording_reporter.h"
#include "support/flush_counter.h"
#include "support/temp_dir.h"
#include "transfer/install_transaction.h"
#include "transfer/presets.h"
#include "transfer/session_plans.h"

namespace vantrel::transfer {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::RecordingReporter;

constexpr int kLayouts = 19;
constexpr int kValues = 40;

// The child's stop: the step to end at, and the steps seen so far.
int stop_at = 0;
int steps_seen = 0;
constexpr int kStoppedCode = 99;

void StopAtStep(platform::FileStep, std::string_view) {
  if (++steps_seen == stop_at) _exit(kStoppedCode);
}

// Runs `change` in a child process ended at its `stop`th file step. Answers
// whether it was ended there (false: it finished before).
bool RunStoppedAt(int stop, const std::function<void()>& change) {
  const pid_t child = fork();
  if (child == 0) {
    stop_at = stop;
    steps_seen = 0;
    platform::detail::SetFileStepHook(&StopAtStep);
    try {
      change();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "the change failed at step " << stop;
  return WIFEXITED(status) && WEXITSTATUS(status) == kStoppedCode;
}

class InstallFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::pair<std::string, std::string>> catalogue;
    for (int layout = 1; layout <= kLayouts; ++layout) {
      catalogue.emplace_back(std::to_string(layout), std::to_string(layout) + "-trace");
    }
    clients::MakeLayoutLists(catalogue);
    platform::SetClockForTesting([] { return platform::LocalTime{2026, 12, 17, 4, 45, 0, 4}; });
    for (int layout = 1; layout <= kLayouts; ++layout) {
      std::string text = "; layout " + std::to_string(layout) + "\n[Baseline]\n";
      for (int value = 0; value < kValues; ++value) text += "Option" + std::to_string(value) + " = old\n";
      dir_.Write("Preferences/SMR/presets." + std::to_string(layout), text);
    }
    dir_.Write("Clients/Bob/SMR/stages.8", "Old stage\n");
  }
  void TearDown() override {
    platform::SetClockForTesting({});
    clients::ResetLayoutCatalogue();
  }
  common::Installation Site() const { return common::Installation(dir_.path().string()); }

  // What the installation holds: every file with its bytes, temporary files
  // included, the Backups folder and the lock file aside.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      const std::string relative = fs::relative(entry.path(), dir_.path()).generic_string();
      if (!entry.is_regular_file() || relative.starts_with("Backups/") || relative == "VantrelInstall.lock") continue;
      files[relative] = testing::ReadFileBytes(entry.path());
    }
    return files;
  }
  void Reset(const std::map<std::string, std::string>& files) const {
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    for (const auto& [relative, bytes] : files) dir_.Write(relative, bytes);
  }
  static PresetPackage Package(const std::string& value) {
    PresetPackage package{{"Every layout", false}, "SMR", {}};
    for (int layout = 1; layout <= kLayouts; ++layout) {
      formats::ConfigDict values;
      for (int option = 0; option < kValues; option += 2) values.Set("baseline.option" + std::to_string(option), value);
      values.Set("baseline.added", value);
      package.layouts.emplace_back(std::to_string(layout), std::move(values));
    }
    return package;
  }
  // The next open of the installation, as any program or command makes it.
  void OpenAgain() const {
    try {
      InstallTransaction again(Site());
    } catch (const InstallError& error) {
      EXPECT_EQ(error.kind(), InstallErrorKind::kInterrupted) << error.what();
      EXPECT_THAT(error.what(), HasSubstr("was put back"));
    }
  }

  // Stops `change` at every step in turn; after each stop and the next open
  // the files are `before`, or `after` when the journal was gone already.
  void StopAtEveryStep(const std::map<std::string, std::string>& start, const std::function<void()>& change,
                       const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after) {
    int stops = 0;
    for (int stop = 1;; ++stop) {
      Reset(start);
      if (!RunStoppedAt(stop, change)) break;
      ++stops;
      const bool journal = fs::exists(dir_ / "VantrelInstall.journal");
      OpenAgain();
      const std::map<std::string, std::string> now = Files();
      SCOPED_TRACE("stopped at step " + std::to_string(stop));
      if (journal) {
        EXPECT_EQ(now, before);
      } else {
        EXPECT_TRUE(now == before || now == after);
      }
      EXPECT_FALSE(fs::exists(dir_ / "VantrelInstall.journal"));
    }
    // Every file's temporary write, flush and rename is a step of its own.
    EXPECT_GT(stops, 2 * kLayouts);
  }
  testing::TempDir dir_;
};

TEST_F(InstallFaultsTest, APresetInstallStoppedAtAnyStepIsPutBackWhole) {
  const std::map<std::string, std::string> before = Files();
  RecordingReporter reporter;
  const auto install = [&] {
    RecordingReporter quiet;
    InstallPresetPackage(Site(), Package("new"), "SMR", quiet);
  };
  ASSERT_EQ(InstallPresetPackage(Site(), Package("new"), "SMR", reporter), InstallOutcome::kUpdated);
  const std::map<std::string, std::string> after = Files();
  ASSERT_NE(after, before);
  StopAtEveryStep(before, install, before, after);
}

TEST_F(InstallFaultsTest, ARestoreStoppedAtAnyStepIsPutBackWhole) {
  const std::map<std::string, std::string> original = Files();
  RecordingReporter reporter;
  ASSERT_EQ(InstallPresetPackage(Site(), Package("new"), "SMR", reporter), InstallOutcome::kUpdated);
  const std::map<std::string, std::string> installed = Files();
  const std::string archive = ListBackups(Site()).at(0).path;
  // The start of every round: installed, with its backup in place.
  std::map<std::string, std::string> start = installed;
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "Backups")) {
    if (entry.is_regular_file()) {
      start[fs::relative(entry.path(), dir_.path()).generic_string()] = testing::ReadFileBytes(entry.path());
    }
  }
  const auto restore = [&] {
    InstallTransaction transaction(Site());
    CommitRestore(transaction, PlanRestore(Site(), archive));
  };
  StopAtEveryStep(start, restore, installed, original);
}

// However many files an install writes, it waits for the disk a fixed
// number of times: the backup and the journal each once for the file and
// once for its folder, the new files together before their renames and
// after them.
TEST_F(InstallFaultsTest, AnInstallFlushesAFixedNumberOfTimesWhateverItsFileCount) {
  RecordingReporter reporter;
  const long before = testing::FlushCalls();
  ASSERT_EQ(InstallPresetPackage(Site(), Package("new"), "SMR", reporter), InstallOutcome::kUpdated);
  const long flushes = testing::FlushCalls() - before;
  EXPECT_LE(flushes, 6) << flushes << " flushes for " << kLayouts << " files";
}

// Pruning removes plain archives only: a link named like an old archive
// stays, and so does what it leads to.
TEST_F(InstallFaultsTest, PruningRemovesNoLinkNamedLikeAnArchive) {
  testing::TempDir outside;
  outside.Write("theirs.zip", "theirs");
  dir_.Write("Backups/Backups.ini", "[Backups]\r\nKeep = 1\r\n");
  const fs::path link = dir_ / "Backups/20200101-000000-presets-SMR.zip";
  fs::create_symlink(outside / "theirs.zip", link);
  RecordingReporter reporter;
  ASSERT_EQ(InstallPresetPackage(Site(), Package("new"), "SMR", reporter), InstallOutcome::kUpdated);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(outside.Read("theirs.zip"), "theirs");
}

// Where each link leads, and which change would follow it.
struct LinkRow {
  const char* name;
  const char* link;    // below the installation
  const char* target;  // relative to the outside folder, or "inside:" + a path below the installation
  enum Change { kPresets, kDefaultPlan, kPoolPlan } change;
};

TEST_F(InstallFaultsTest, LinksLeadingOutsideAreRefusedAndInsideOnesFollowed) {
  const std::vector<LinkRow> rows = {
      {"preset file to an outside file", "Preferences/SMR/presets.8", "victim", LinkRow::kPresets},
      {"default plan to an outside file", "Preferences/SMR/stages.8", "victim", LinkRow::kDefaultPlan},
      {"dangling pool plan name", "Preferences/SMR/stages$Pool.8", "created-outside", LinkRow::kPoolPlan},
      {"class folder to an outside folder", "Preferences/SMR", "class", LinkRow::kPresets},
      {"Backups folder to an outside folder", "Backups", "kept", LinkRow::kPresets},
  };
  for (const LinkRow& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempDir outside;
    outside.Write("victim", "[Baseline]\nOption0 = theirs\n");
    outside.Write("class/presets.8", "[Baseline]\nOption0 = theirs\n");
    outside.Write("class/stages.8", "theirs\n");
    fs::create_directories(outside / "kept");
    outside.Write("kept/20200101-000000-presets-SMR.zip", "theirs");
    const fs::path link = dir_ / row.link;
    fs::remove_all(link);
    fs::create_symlink(outside / row.target, link);
    const std::map<std::string, std::string> outside_before = [&] {
      std::map<std::string, std::string> files;
      for (const auto& entry : fs::recursive_directory_iterator(outside.path())) {
        if (entry.is_regular_file()) files[entry.path().string()] = testing::ReadFileBytes(entry.path());
      }
      return files;
    }();

    RecordingReporter reporter;
    if (row.change == LinkRow::kPresets) {
      PresetPackage package{{"p", false}, "SMR", {}};
      package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.option0", "ours"}});
      const InstallOutcome outcome = InstallPresetPackage(Site(), package, "SMR", reporter);
      EXPECT_EQ(outcome, InstallOutcome::kOutside);
    } else {
      const SessionPlanPackage plan{{"Pool", false}, "SMR", "8", {"ours\n"}};
      dir_.Write("Preferences/SMR/presets.8", "[Baseline]\nOption0 = old\n");
      const PlanDestination destination = PoolDestination(
          Site(), "SMR", "8", row.change == LinkRow::kPoolPlan ? std::optional<std::string>("Pool") : std::nullopt);
      EXPECT_EQ(FinishSessionPlanInstall(Site(), plan, destination, reporter), PlanInstallOutcome::kOutside);
    }
    ASSERT_FALSE(reporter.reports.empty());
    EXPECT_THAT(reporter.reports.back().text, HasSubstr("leads outside the installation"));
    std::map<std::string, std::string> outside_after;
    for (const auto& entry : fs::recursive_directory_iterator(outside.path())) {
      if (entry.is_regular_file()) outside_after[entry.path().string()] = testing::ReadFileBytes(entry.path());
    }
    EXPECT_EQ(outside_after, outside_before);
    fs::remove(link);
    if (std::string(row.link) == "Preferences/SMR") SetUp();
  }

  // A link whose target lies inside is followed: the target takes the values.
  fs::rename(dir_ / "Preferences/SMR/presets.8", dir_ / "Preferences/SMR/presets.8.real");
  fs::create_symlink(dir_ / "Preferences/SMR/presets.8.real", dir_ / "Preferences/SMR/presets.8");
  PresetPackage package{{"p", false}, "SMR", {}};
  package.layouts.emplace_back("8", formats::ConfigDict{{"baseline.option0", "ours"}});
  RecordingReporter reporter;
  EXPECT_EQ(InstallPresetPackage(Site(), package, "SMR", reporter), InstallOutcome::kUpdated);
  EXPECT_TRUE(fs::is_symlink(dir_ / "Preferences/SMR/presets.8"));
  EXPECT_THAT(dir_.Read("Preferences/SMR/presets.8.real"), HasSubstr("option0=ours"));
}

}  // namespace
}  // namespace vantrel::transfer
