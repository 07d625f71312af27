// The steps of the POSIX half's safe writes, in order, each checked against
// the disk at the moment it is reported, and the folder reads by which
// ResolveHostPath finds names as Windows finds them.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "file_step_recorder.h"
#include "platform/file_steps.h"
#include "platform/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

using Steps = std::vector<FileStep>;

// Each test gets a fresh temporary folder, and SetUp maps drive C: to it through VANTREL_DRIVE_C
// before the body runs, so every Windows path in these tests resolves below dir_.
class FileStepsPosixTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("VANTREL_DRIVE_C", dir_.path().string()); }

  // Builds the host path a step is expected to name, e.g. Host("install/CLIENT") is
  // dir_/install/CLIENT as a string, for comparison with RecordedStep::host_path.
  std::string Host(std::string_view relative) const { return (dir_.path() / relative).string(); }

  TempDir dir_;
  ScopedEnv env_;
};

// The target already exists with its exact spelling, so resolving it reads no folder and exactly
// four steps are expected.
TEST_F(FileStepsPosixTest, ASafeWriteOverAFileReportsFourStepsAsTheDiskGoesThroughThem) {
  dir_.Write("install/CLIENT", "old");
  // The recorder starts after the setup, so its list holds only the write's own steps.
  StepRecorder recorder;
  // The snapshot is taken inside the hook, so each step shows the target's bytes as they were when
  // that step was reported.
  recorder.Watch(dir_ / "install/CLIENT");
  WriteBytesSafely(R"(C:\install\CLIENT)", "new");
  // ASSERT rather than EXPECT, because the checks below index steps[0] to steps[3].
  ASSERT_EQ(recorder.Kinds(),
            (Steps{FileStep::kTempWritten, FileStep::kFileFlushed, FileStep::kRenamed, FileStep::kFolderFlushed}));
  const std::vector<RecordedStep>& steps = recorder.steps();
  // The temporary file, beside the target, holds every byte before it is flushed.
  const fs::path temporary = steps[0].host_path;
  EXPECT_EQ(temporary.parent_path(), dir_ / "install");
  // rfind with position 0 is a starts-with check: the temporary name must begin with a dot, the
  // target's name and ".vtmp-".
  EXPECT_EQ(temporary.filename().string().rfind(".CLIENT.vtmp-", 0), 0u) << temporary;
  EXPECT_EQ(steps[1].host_path, steps[0].host_path);
  // The target still reads "old" after the temporary file is written and flushed, so nothing
  // touched it before the rename.
  EXPECT_EQ(steps[0].watched, "old");
  EXPECT_EQ(steps[1].watched, "old");
  EXPECT_EQ(steps[2].host_path, Host("install/CLIENT"));
  // At kRenamed the target already reads "new", so that step is reported after the rename has
  // taken place.
  EXPECT_EQ(steps[2].watched, "new");
  // The last flush names the containing folder, not the file.
  EXPECT_EQ(steps[3].host_path, Host("install"));
  EXPECT_FALSE(fs::exists(temporary)) << "the temporary file outlived the rename";
}

// new.txt is missing, so finding its name lists "install" once before anything is written.
TEST_F(FileStepsPosixTest, ASafeWriteOfANewFileReadsItsFolderFirst) {
  fs::create_directories(dir_ / "install");
  StepRecorder recorder;
  recorder.Watch(dir_ / "install/new.txt");
  WriteTextSafely(R"(C:\install\new.txt)", "line\n");
  EXPECT_EQ(recorder.Kinds(), (Steps{FileStep::kFolderListed, FileStep::kTempWritten, FileStep::kFileFlushed,
                                     FileStep::kRenamed, FileStep::kFolderFlushed}));
  ASSERT_EQ(recorder.steps().size(), 5u);
  EXPECT_EQ(recorder.steps()[0].host_path, Host("install"));
  // steps[2] is kFileFlushed: before the rename the target does not exist at all.
  EXPECT_EQ(recorder.steps()[2].watched, "(absent)");
  // WriteTextSafely writes LF as CR LF, so at the rename the file holds "line\r\n".
  EXPECT_EQ(recorder.steps()[3].watched, "line\r\n");
}

TEST_F(FileStepsPosixTest, ANewFileClaimedByNameReportsTheSameSteps) {
  fs::create_directories(dir_ / "install");
  StepRecorder recorder;
  WriteNewFileSafely(R"(C:\install\claim.txt)", "mine");
  // Folder reads are left out, so the expectation holds whether or not the claim lists its folder.
  EXPECT_EQ(recorder.Kinds({FileStep::kFolderListed}),
            (Steps{FileStep::kTempWritten, FileStep::kFileFlushed, FileStep::kRenamed, FileStep::kFolderFlushed}));
  // The last step is kFolderFlushed and names the folder "install".
  EXPECT_EQ(recorder.steps().back().host_path, Host("install"));
}

TEST_F(FileStepsPosixTest, ABatchOfThreeFlushesOnceBeforeItsRenamesAndOnceAfter) {
  for (const char* name : {"one", "two", "three"}) dir_.Write(std::string("install/") + name, "old");
  StepRecorder recorder;
  recorder.Watch(dir_ / "install/three");
  SafeWriteBatch batch;
  batch.Add(R"(C:\install\one)", "new");
  batch.Add(R"(C:\install\two)", "new");
  batch.Add(R"(C:\install\three)", "new");
  // Add only writes each temporary file; nothing is flushed or renamed until Commit.
  EXPECT_EQ(recorder.Kinds(), (Steps{FileStep::kTempWritten, FileStep::kTempWritten, FileStep::kTempWritten}));
  ASSERT_TRUE(batch.Commit().empty());
  ASSERT_EQ(recorder.Kinds(), (Steps{FileStep::kTempWritten, FileStep::kTempWritten, FileStep::kTempWritten,
                                     FileStep::kBatchFlushed, FileStep::kRenamed, FileStep::kRenamed,
                                     FileStep::kRenamed, FileStep::kFolderFlushed}));
  const std::vector<RecordedStep>& steps = recorder.steps();
  // steps[3] is the single kBatchFlushed; "three" still reads "old", so no rename came before the
  // flush.
  EXPECT_EQ(steps[3].watched, "old") << "a target was replaced before the flush";
  EXPECT_EQ(steps[4].host_path, Host("install/one"));
  EXPECT_EQ(steps[5].host_path, Host("install/two"));
  EXPECT_EQ(steps[6].host_path, Host("install/three"));
  // Renames follow the order of Add: "three" is still old at the second rename and new at the
  // third.
  EXPECT_EQ(steps[5].watched, "old");
  EXPECT_EQ(steps[6].watched, "new");
  // After the commit no name containing ".vtmp-" may remain in the folder.
  for (const auto& entry : fs::directory_iterator(dir_ / "install")) {
    EXPECT_EQ(entry.path().filename().string().find(".vtmp-"), std::string::npos) << "left behind: " << entry.path();
  }
}

// A hook that throws at its step: the call fails there, as a crash would stop
// it, and removes the temporary files it had not yet put in place.
void ThrowAtTempWritten(FileStep step, std::string_view) {
  // Throws at the first step, so the exception leaves WriteBytesSafely before any flush or rename.
  if (step == FileStep::kTempWritten) throw std::runtime_error("stopped");
}

TEST_F(FileStepsPosixTest, AHookThatThrowsStopsTheWriteAndItsTemporaryFileGoes) {
  dir_.Write("install/CLIENT", "old");
  detail::SetFileStepHook(&ThrowAtTempWritten);
  EXPECT_THROW(WriteBytesSafely(R"(C:\install\CLIENT)", "new"), std::runtime_error);
  // The hook is reset by hand because no recorder owns it; EXPECT_THROW does not end the test, so
  // this line runs even when that check fails.
  detail::SetFileStepHook(nullptr);
  EXPECT_EQ(dir_.Read("install/CLIENT"), "old");
  size_t entries = 0;
  // Only CLIENT may remain; a second entry would be the temporary file.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "install")) ++entries;
  EXPECT_EQ(entries, 1u) << "the temporary file stayed";
}

struct ScanRow {
  const char* name;
  const char* path;
  // The folders read to find the names, below the drive's folder ("" is the
  // drive's folder itself).
  std::vector<std::string> scanned;
};

void PrintTo(const ScanRow& row, std::ostream* out) { *out << row.name; }

class ResolveScanTest : public FileStepsPosixTest, public ::testing::WithParamInterface<ScanRow> {};

TEST_P(ResolveScanTest, ReadsAFolderOnlyForANameNotSpelledExactly) {
  dir_.Write("install/a.txt", "a");
  StepRecorder recorder;
  // ResolveHostPath changes nothing on disk, so every step it reports must be a folder listing.
  ResolveHostPath(GetParam().path);
  std::vector<std::string> scanned;
  for (const RecordedStep& step : recorder.steps()) {
    EXPECT_EQ(step.step, FileStep::kFolderListed);
    // Paths relative to dir_; the drive's folder itself comes out as ".", which is why the
    // expected list maps "" to ".".
    scanned.push_back(fs::relative(step.host_path, dir_.path()).string());
  }
  std::vector<std::string> expected;
  for (const std::string& folder : GetParam().scanned) expected.push_back(folder.empty() ? "." : folder);
  EXPECT_EQ(scanned, expected);
}

// Example rows: in C:\INSTALL\new.txt, "INSTALL" is not spelled as on disk, so the drive's folder
// is read to find "install", then "install" is read because new.txt is missing; under C:\missing
// nothing below the drive's folder is read, since the rest is appended unmatched.
INSTANTIATE_TEST_SUITE_P(
    Rows, ResolveScanTest,
    ::testing::Values(ScanRow{"ExactNames", R"(C:\install\a.txt)", {}},
                      ScanRow{"AMissingName", R"(C:\install\new.txt)", {"install"}},
                      ScanRow{"ANameInAnotherCase", R"(C:\install\A.TXT)", {"install"}},
                      ScanRow{"AFolderInAnotherCaseThenAMissingName", R"(C:\INSTALL\new.txt)", {"", "install"}},
                      ScanRow{"NothingBelowAMissingFolderIsRead", R"(C:\missing\deeper\new.txt)", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
