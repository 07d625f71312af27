// The installation lock, on both halves: one holder at a time, whether the
// other is an object in this process or another process, and a holder that
// dies leaves the lock free. Paths are host paths of a temporary folder.

#include "platform/install_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "file_error_kind.h"
#include "platform/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using vantrel::testing::TempDir;

constexpr const char* kMarkerFolderVariable = "VANTREL_LOCK_CHILD_MARKERS";
constexpr const char* kLockFileVariable = "VANTREL_LOCK_CHILD_FILE";
constexpr const char* kWaitVariable = "VANTREL_LOCK_CHILD_WAIT_MS";

// Long enough for any machine to notice a released lock; the tests that use
// it pass as soon as the lock comes free, so it costs nothing when they pass.
constexpr milliseconds kPatience{60000};
// How long a refused try waits; the answer must be "nothing" whatever it is.
constexpr milliseconds kShortWait{100};

bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 3000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

// Written under another name and renamed, so the reader never sees half of it.
void WriteMarker(const fs::path& path, const std::string& text) {
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << text;
  }
  fs::rename(partial, path);
}

std::string ReadMarker(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  std::getline(in, text);
  return text;
}

// Another copy of this program that tries to take the lock, waiting up to
// `wait`, reports "held" or "none" in the file "result" of its marker
// folder, and holds what it took until the file "release" appears there.
class LockHolder {
 public:
  LockHolder(const std::string& lock_file, milliseconds wait)
      : child_(std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{testing::CurrentProgramPath(), "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=DISABLED_LockHolderChild.TakesTheLockAndHoldsIt"},
            std::map<std::string, std::string>{{kMarkerFolderVariable, markers_.path().string()},
                                               {kLockFileVariable, lock_file},
                                               {kWaitVariable, std::to_string(wait.count())}})) {}

  // "held", "none", or what went wrong.
  std::string Result() {
    if (!WaitForFile(markers_ / "result")) return "the other process never reported";
    return ReadMarker(markers_ / "result");
  }

  // Lets the other process end and gives its exit code.
  int Release() {
    WriteMarker(markers_ / "release", "go");
    return child_->Wait();
  }

  // Ends the other process at once, as a crash would.
  void Kill() { child_.reset(); }

 private:
  TempDir markers_;
  std::unique_ptr<testing::ChildProcess> child_;
};

TEST(DISABLED_LockHolderChild, TakesTheLockAndHoldsIt) {
  const char* markers = std::getenv(kMarkerFolderVariable);
  const char* lock_file = std::getenv(kLockFileVariable);
  const char* wait = std::getenv(kWaitVariable);
  ASSERT_TRUE(markers != nullptr && lock_file != nullptr && wait != nullptr);
  std::optional<InstallLock> lock;
  try {
    lock = InstallLock::Acquire(lock_file, milliseconds(std::atoll(wait)));
  } catch (const FileError& error) {
    WriteMarker(fs::path(markers) / "result", std::string("error: ") + error.what());
    return;
  }
  WriteMarker(fs::path(markers) / "result", lock ? "held" : "none");
  if (lock) {
    ASSERT_TRUE(WaitForFile(fs::path(markers) / "release"));
  }
}

class InstallLockTest : public ::testing::Test {
 protected:
  // A host path below the temporary folder, joined with "\" as the system
  // joins paths.
  std::string At(std::string_view name) const { return dir_.path().string() + "\\" + std::string(name); }
  std::string LockFile() const { return At("install.lock"); }

  TempDir dir_;
};

TEST_F(InstallLockTest, ASecondObjectInThisProcessGetsNothingUntilTheFirstIsReleased) {
  std::optional<InstallLock> first = InstallLock::Acquire(LockFile(), milliseconds::zero());
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(fs::is_regular_file(dir_ / "install.lock")) << "the lock file was not created";
  EXPECT_FALSE(InstallLock::Acquire(LockFile(), kShortWait).has_value());
  EXPECT_FALSE(InstallLock::Acquire(LockFile(), milliseconds::zero()).has_value())
      << "a refused try must not take or break the lock";
  first->Release();
  first->Release();  // a second release does nothing
  EXPECT_TRUE(InstallLock::Acquire(LockFile(), milliseconds::zero()).has_value());
  EXPECT_TRUE(fs::is_regular_file(dir_ / "install.lock")) << "the lock file must never be removed";
}

TEST_F(InstallLockTest, TheLockGoesWithTheObjectItIsMovedToAndEndsWithIt) {
  std::optional<InstallLock> taken = InstallLock::Acquire(LockFile(), milliseconds::zero());
  ASSERT_TRUE(taken.has_value());
  std::optional<InstallLock> holder(std::move(*taken));
  taken.reset();  // the object moved from holds nothing to give up
  EXPECT_FALSE(InstallLock::Acquire(LockFile(), milliseconds::zero()).has_value());
  holder.reset();
  EXPECT_TRUE(InstallLock::Acquire(LockFile(), milliseconds::zero()).has_value());
}

TEST_F(InstallLockTest, AssigningOverAHeldLockReleasesIt) {
  std::optional<InstallLock> one = InstallLock::Acquire(At("one.lock"), milliseconds::zero());
  std::optional<InstallLock> two = InstallLock::Acquire(At("two.lock"), milliseconds::zero());
  ASSERT_TRUE(one.has_value() && two.has_value());
  *one = std::move(*two);
  EXPECT_TRUE(InstallLock::Acquire(At("one.lock"), milliseconds::zero()).has_value());
  EXPECT_FALSE(InstallLock::Acquire(At("two.lock"), milliseconds::zero()).has_value());
  one.reset();
  EXPECT_TRUE(InstallLock::Acquire(At("two.lock"), milliseconds::zero()).has_value());
}

TEST_F(InstallLockTest, AWaitingTryTakesTheLockWhenItIsReleasedDuringTheWait) {
  std::optional<InstallLock> first = InstallLock::Acquire(LockFile(), milliseconds::zero());
  ASSERT_TRUE(first.has_value());
  std::thread releaser([&first] {
    std::this_thread::sleep_for(milliseconds(200));
    first.reset();
  });
  const std::optional<InstallLock> second = InstallLock::Acquire(LockFile(), kPatience);
  releaser.join();
  EXPECT_TRUE(second.has_value());
}

TEST_F(InstallLockTest, AnotherProcessHoldingItKeepsThisOneOutUntilItReleases) {
  LockHolder other(LockFile(), milliseconds::zero());
  ASSERT_EQ(other.Result(), "held");
  EXPECT_FALSE(InstallLock::Acquire(LockFile(), kShortWait).has_value());
  EXPECT_EQ(other.Release(), 0);
  EXPECT_TRUE(InstallLock::Acquire(LockFile(), kPatience).has_value());
}

TEST_F(InstallLockTest, AnotherProcessKilledWhileHoldingItLeavesItFree) {
  LockHolder other(LockFile(), milliseconds::zero());
  ASSERT_EQ(other.Result(), "held");
  EXPECT_FALSE(InstallLock::Acquire(LockFile(), milliseconds::zero()).has_value());
  other.Kill();
  EXPECT_TRUE(InstallLock::Acquire(LockFile(), kPatience).has_value());
}

TEST_F(InstallLockTest, HeldHereKeepsAnotherProcessOutUntilReleased) {
  std::optional<InstallLock> mine = InstallLock::Acquire(LockFile(), milliseconds::zero());
  ASSERT_TRUE(mine.has_value());
  {
    LockHolder refused(LockFile(), kShortWait);
    EXPECT_EQ(refused.Result(), "none");
  }
  // This one is still waiting when the lock is given up here.
  LockHolder waiting(LockFile(), kPatience);
  std::this_thread::sleep_for(milliseconds(200));
  mine.reset();
  EXPECT_EQ(waiting.Result(), "held");
  EXPECT_EQ(waiting.Release(), 0);
}

struct RefusalRow {
  const char* name;
  const char* lock_file;  // below the temporary folder, "/" between names
  FileErrorKind kind;
};

void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }

class InstallLockRefusalTest : public InstallLockTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(InstallLockRefusalTest, ThrowsItsKind) {
  fs::create_directories(dir_ / "folder-at-the-name.lock");
  std::string lock_file = GetParam().lock_file;
  for (char& c : lock_file) c = c == '/' ? '\\' : c;
  EXPECT_EQ(KindThrownBy([&] { InstallLock::Acquire(At(lock_file), milliseconds::zero()); }), GetParam().kind);
  EXPECT_FALSE(fs::exists(dir_ / "missing")) << "a missing folder must not be created";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InstallLockRefusalTest,
    ::testing::Values(RefusalRow{"MissingFolder", "missing/install.lock", FileErrorKind::kNotFound},
                      RefusalRow{"FolderAtTheName", "folder-at-the-name.lock", FileErrorKind::kNotAFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
