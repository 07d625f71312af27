// Where a drive path leads on a POSIX disk: names found in any letter case,
// ".." held at the drive's folder, an unmapped drive refused, and a drive
// whose folder is itself reached through a link.

#include "platform/containment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "file_error_kind.h"
#include "platform/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

class ContainmentDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(dir_.path());
    dir_.Write("drive/Install/a.txt", "a");
    dir_.Write("drive/other/b.txt", "b");
    // The drive is mapped through a link, as a Wine prefix maps it.
    fs::create_directory_symlink(root_ / "drive", root_ / "drive-link");
    env_.Set("VANTREL_DRIVE_C", (root_ / "drive-link").string());
    env_.Unset("VANTREL_DRIVE_Q");
    env_.Set("WINEPREFIX", (root_ / "no-prefix").string());
  }

  TempDir dir_;
  ScopedEnv env_;
  fs::path root_;
};

TEST_F(ContainmentDriveTest, NamesInAnotherLetterCaseLeadWhereTheDiskHasThem) {
  EXPECT_EQ(OutsideTarget(R"(C:\INSTALL\A.TXT)", R"(C:\install)"), std::nullopt);
  EXPECT_EQ(OutsideTarget(R"(C:\install\new.txt)", R"(C:\Install\)"), std::nullopt);
}

TEST_F(ContainmentDriveTest, TheAnswerIsWhereTheDriveReallyLies) {
  EXPECT_EQ(OutsideTarget(R"(C:\other\b.txt)", R"(C:\install)"), (root_ / "drive/other/b.txt").string());
}

TEST_F(ContainmentDriveTest, DotDotNeverClimbsAboveTheDrive) {
  EXPECT_EQ(OutsideTarget(R"(C:\install\..\..\..\x.txt)", R"(C:\)"), std::nullopt);
  EXPECT_EQ(OutsideTarget(R"(C:\install\..\..\..\x.txt)", R"(C:\install)"), (root_ / "drive/x.txt").string());
}

TEST_F(ContainmentDriveTest, AnUnmappedDriveOnEitherSideIsNoDriveMapping) {
  EXPECT_EQ(KindThrownBy([] { OutsideTarget(R"(Q:\x.txt)", R"(C:\install)"); }), FileErrorKind::kNoDriveMapping);
  EXPECT_EQ(KindThrownBy([] { OutsideTarget(R"(C:\install\x.txt)", R"(Q:\install)"); }),
            FileErrorKind::kNoDriveMapping);
}

TEST_F(ContainmentDriveTest, AFileReachedInAnotherCaseIsStillPlain) {
  EXPECT_TRUE(IsPlainFile(R"(C:\INSTALL\A.TXT)"));
  EXPECT_FALSE(IsPlainFile(R"(Q:\install\a.txt)"));
}

}  // namespace
}  // namespace vantrel::platform
