// The installation lock's file on a POSIX disk: what stands at its name
// other than a regular file is refused and never followed, the descriptor
// is not inherited by programs started meanwhile, and a drive path finds the
// lock file as Windows finds names.

#include "platform/install_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "file_error_kind.h"
#include "platform/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

class InstallLockFileTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("VANTREL_DRIVE_C", dir_.path().string()); }

  TempDir dir_;
  ScopedEnv env_;
};

struct PlantedRow {
  const char* name;
  void (*plant)(const fs::path& folder);  // makes "install.lock" in `folder`
};

void PrintTo(const PlantedRow& row, std::ostream* out) { *out << row.name; }

class PlantedAtTheNameTest : public InstallLockFileTest, public ::testing::WithParamInterface<PlantedRow> {};

// Whatever was planted, the lock refuses it, and nothing it points at is
// created or changed.
TEST_P(PlantedAtTheNameTest, IsRefusedAndNotFollowed) {
  dir_.Write("elsewhere/existing", "untouched");
  GetParam().plant(dir_.path());
  EXPECT_EQ(KindThrownBy([] { InstallLock::Acquire(R"(C:\install.lock)", milliseconds::zero()); }),
            FileErrorKind::kNotAFile);
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere/missing")) << "a dangling link's target was created";
  EXPECT_EQ(dir_.Read("elsewhere/existing"), "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantedAtTheNameTest,
    ::testing::Values(
        PlantedRow{"LinkToAFile",
                   [](const fs::path& folder) { fs::create_symlink(folder / "elsewhere/existing", folder / "install.lock"); }},
        PlantedRow{"DanglingLink",
                   [](const fs::path& folder) { fs::create_symlink(folder / "elsewhere/missing", folder / "install.lock"); }},
        PlantedRow{"RelativeLink",
                   [](const fs::path& folder) { fs::create_symlink("elsewhere/existing", folder / "install.lock"); }},
        // Opened as a reader would open it, a pipe without a writer would
        // hang the open; it must be refused at once.
        PlantedRow{"Pipe", [](const fs::path& folder) { ASSERT_EQ(mkfifo((folder / "install.lock").c_str(), 0600), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallLockFileTest, ADrivePathFindsTheLockFileInAnotherLetterCase) {
  dir_.Write("Install.LOCK", "");
  std::optional<InstallLock> lock = InstallLock::Acquire(R"(C:\install.lock)", milliseconds::zero());
  ASSERT_TRUE(lock.has_value());
  EXPECT_FALSE(fs::exists(dir_ / "install.lock")) << "a second lock file was made beside the first";
  EXPECT_FALSE(InstallLock::Acquire(R"(C:\INSTALL.LOCK)", milliseconds::zero()).has_value());
}

TEST_F(InstallLockFileTest, NewLockFileTakesTheUmaskAndIsNotInherited) {
  const mode_t old_mask = umask(027);
  std::optional<InstallLock> lock = InstallLock::Acquire(R"(C:\install.lock)", milliseconds::zero());
  umask(old_mask);
  ASSERT_TRUE(lock.has_value());
  struct stat info;
  ASSERT_EQ(stat((dir_ / "install.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  bool found = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (error || target != dir_ / "install.lock") continue;
    found = true;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a program started meanwhile would hold the lock";
  }
  EXPECT_TRUE(found) << "the lock holds no descriptor of the lock file";
}

TEST_F(InstallLockFileTest, NoRightsToTheFolderIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser has every right";
  fs::create_directories(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(KindThrownBy([] { InstallLock::Acquire(R"(C:\locked\install.lock)", milliseconds::zero()); }),
            FileErrorKind::kAccessDenied);
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

TEST_F(InstallLockFileTest, AnUnmappedDriveIsNoDriveMapping) {
  env_.Unset("VANTREL_DRIVE_Q");
  env_.Set("WINEPREFIX", (dir_ / "no-prefix").string());
  EXPECT_EQ(KindThrownBy([] { InstallLock::Acquire(R"(Q:\install.lock)", milliseconds::zero()); }),
            FileErrorKind::kNoDriveMapping);
}

}  // namespace
}  // namespace vantrel::platform
