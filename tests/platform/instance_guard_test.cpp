// The single-instance guard: another process stands in for the host by
// taking the same lock.

#include "platform/instance_guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

// The lock file is named after the guard with ".lock" added, inside the runtime folder, as
// LockFile and the LockFilePath test both expect.
constexpr const char* kGuardName = "ArvelIsRunning";

class InstanceGuardTest : public ::testing::Test {
 protected:
  // Each test gets its own runtime folder, so its guards never meet another test's or a running
  // host's; env_ is declared after dir_, so it is destroyed first and the variable is put back
  // before the folder goes.
  void SetUp() override { env_.Set("XDG_RUNTIME_DIR", dir_.path().string()); }

  fs::path LockFile() const { return dir_.path() / "ArvelIsRunning.lock"; }

  TempDir dir_;
  ScopedEnv env_;
};

// A child process that takes the guard, reports its result through a pipe
// and holds the guard until the parent closes the other pipe.
class GuardHolder {
 public:
  // Runs the guard in a forked child and blocks until that child reports, so result() is known as
  // soon as the constructor returns.
  GuardHolder() {
    int report[2];
    int hold[2];
    if (pipe(report) != 0 || pipe(hold) != 0) throw std::runtime_error("pipe failed");
    // Flushing stdio before fork keeps output the parent has buffered from being written a second
    // time by the child.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      close(hold[1]);
      InstanceGuard guard(kGuardName);
      // The result crosses the pipe as one digit, '0' plus the enumerator's value, and the parent
      // subtracts '0' to get it back.
      const char result = static_cast<char>('0' + static_cast<int>(guard.result()));
      if (write(report[1], &result, 1) != 1) _exit(2);
      char ignored;
      // Blocks until the parent closes its write end; the child closed its own copy above, so the
      // parent's close gives end of file.
      while (read(hold[0], &ignored, 1) > 0) {
      }
      // _exit skips atexit handlers and stdio flushing, so the child never runs the test
      // framework's teardown.
      _exit(0);
    }
    // After this close only the child holds the write end, so a child that dies before writing
    // makes the read below return zero instead of hanging.
    close(report[1]);
    close(hold[0]);
    char result = 0;
    const bool reported = read(report[0], &result, 1) == 1;
    close(report[0]);
    hold_ = hold[1];
    // A child that never reported counts as kCannotCreate.
    result_ = reported ? static_cast<GuardResult>(result - '0') : GuardResult::kCannotCreate;
  }

  ~GuardHolder() { Stop(); }

  GuardResult result() const { return result_; }

  // Closing hold_ ends the child's read loop and waitpid waits for its exit, so the child's guard
  // is gone when Stop returns; setting pid_ to -1 makes later calls, the destructor's among them,
  // do nothing.
  void Stop() {
    if (pid_ <= 0) return;
    close(hold_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  GuardResult result_;
};

TEST(LockFilePathTest, UsesRuntimeFolderElseTmpWithUserId) {
  ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", "/run/user/1000/");
  // A trailing slash on the runtime folder gives no doubled slash in the path.
  EXPECT_EQ(InstanceGuard::LockFilePath(kGuardName), "/run/user/1000/ArvelIsRunning.lock");
  // A relative folder is not used: it and an unset variable both fall back to /tmp with the
  // effective user id in the name.
  env.Set("XDG_RUNTIME_DIR", "relative/folder");
  const std::string fallback = "/tmp/ArvelIsRunning-" + std::to_string(geteuid()) + ".lock";
  EXPECT_EQ(InstanceGuard::LockFilePath(kGuardName), fallback);
  env.Unset("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceGuard::LockFilePath(kGuardName), fallback);
}

TEST_F(InstanceGuardTest, HeldByAnotherProcessGivesAlreadyExistsUntilItEnds) {
  GuardHolder host;
  ASSERT_EQ(host.result(), GuardResult::kCreated);
  {
    // Destroyed at the end of this block; a guard that was refused must still leave the lock free
    // for the next one.
    const InstanceGuard second(kGuardName);
    EXPECT_EQ(second.result(), GuardResult::kAlreadyExists);
  }
  // Once the holder process has exited, a new guard takes the lock.
  host.Stop();
  const InstanceGuard after(kGuardName);
  EXPECT_EQ(after.result(), GuardResult::kCreated);
  EXPECT_TRUE(fs::exists(LockFile())) << "the lock file must never be removed";
}

TEST_F(InstanceGuardTest, SecondGuardInSameProcessIsRefusedUntilReleased) {
  InstanceGuard first(kGuardName);
  ASSERT_EQ(first.result(), GuardResult::kCreated);
  // Refused within one process too, which per-process fcntl record locks would not do, since they
  // never conflict inside the process that holds them.
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kAlreadyExists);
  first.Release();
  first.Release();  // a second release does nothing
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kCreated);
  EXPECT_TRUE(fs::exists(LockFile()));
}

TEST_F(InstanceGuardTest, HeldGuardBlocksAnotherProcess) {
  const InstanceGuard mine(kGuardName);
  ASSERT_EQ(mine.result(), GuardResult::kCreated);
  GuardHolder other;
  EXPECT_EQ(other.result(), GuardResult::kAlreadyExists);
}

TEST_F(InstanceGuardTest, LockFileIsPrivateAndCloseOnExec) {
  // With a permissive umask of 022, a file opened with mode 0666 would get 0644, so 0600 shows
  // that the guard asks for owner-only rights; the old mask is restored at once so that other
  // tests are not affected.
  const mode_t old_mask = umask(022);
  const InstanceGuard guard(kGuardName);
  umask(old_mask);
  ASSERT_EQ(guard.result(), GuardResult::kCreated);
  struct stat info;
  ASSERT_EQ(stat(LockFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Find our descriptor of the lock file: a program we start must not inherit it.
  bool found = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    // Descriptors whose link cannot be read, or that point at another file, are skipped.
    if (error || target != LockFile()) continue;
    found = true;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_TRUE(found) << "the guard holds no descriptor of " << LockFile();
}

TEST_F(InstanceGuardTest, RuntimeFolderThatIsAFileGivesCannotCreate) {
  dir_.Write("not-a-folder", "x");
  // The path is absolute, so it is used rather than the /tmp fallback, but no lock file can be
  // made inside a regular file.
  env_.Set("XDG_RUNTIME_DIR", (dir_.path() / "not-a-folder").string());
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kCannotCreate);
}

TEST_F(InstanceGuardTest, LinkedLockFileIsNotFollowed) {
  // A dangling link now stands at the lock file's name.
  fs::create_symlink(dir_.path() / "elsewhere", LockFile());
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kCannotCreate);
  EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere")) << "the link's target was created";
}

TEST_F(InstanceGuardTest, LockFileOfAnotherUserGivesCannotCreate) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give the lock file to another user";
  dir_.Write("ArvelIsRunning.lock", "");
  // Only the superuser may change a file's owner, hence the skip; a lock file owned by another
  // user must be refused.
  ASSERT_EQ(chown(LockFile().c_str(), 65534, 65534), 0);
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kCannotCreate);
}

}  // namespace
}  // namespace vantrel::platform
