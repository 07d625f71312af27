// The steps of the Windows half's safe writes: the move with write-through
// puts the rename on disk in the same call, so no folder flush follows it,
// and a batch writes each file in full as it is added.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../file_step_recorder.h"
#include "platform/file_steps.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::TempDir;

using Steps = std::vector<FileStep>;

TEST(WindowsFileStepsTest, ASafeWriteReportsThreeStepsAsTheDiskGoesThroughThem) {
  const TempDir dir;
  dir.Write("CLIENT", "old");
  const std::string target = dir.path().string() + "\\CLIENT";
  StepRecorder recorder;
  recorder.Watch(dir / "CLIENT");
  WriteBytesSafely(target, "new");
  ASSERT_EQ(recorder.Kinds(), (Steps{FileStep::kTempWritten, FileStep::kFileFlushed, FileStep::kRenamed}));
  const std::vector<RecordedStep>& steps = recorder.steps();
  const fs::path temporary = steps[0].host_path;
  EXPECT_EQ(temporary.parent_path(), dir.path());
  EXPECT_EQ(temporary.filename().string().rfind(".CLIENT.vtmp-", 0), 0u) << temporary;
  EXPECT_EQ(steps[1].host_path, steps[0].host_path);
  EXPECT_EQ(steps[1].watched, "old");
  EXPECT_EQ(steps[2].host_path, target);
  EXPECT_EQ(steps[2].watched, "new");
  EXPECT_FALSE(fs::exists(temporary));
}

TEST(WindowsFileStepsTest, ABatchWritesEachFileAsItIsAddedAndCommitsNothingMore) {
  const TempDir dir;
  const std::string folder = dir.path().string();
  StepRecorder recorder;
  SafeWriteBatch batch;
  batch.Add(folder + "\\one", "1");
  batch.Add(folder + "\\two", "2");
  batch.Add(folder + "\\three", "3");
  const Steps one_file{FileStep::kTempWritten, FileStep::kFileFlushed, FileStep::kRenamed};
  Steps expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), one_file.begin(), one_file.end());
  EXPECT_EQ(recorder.Kinds(), expected);
  EXPECT_TRUE(batch.Commit().empty());
  EXPECT_EQ(recorder.Kinds(), expected);
  EXPECT_EQ(dir.Read("three"), "3");
}

// A hook that throws at its step: the call fails there and its temporary
// file goes.
void ThrowAtFileFlushed(FileStep step, std::string_view) {
  if (step == FileStep::kFileFlushed) throw std::runtime_error("stopped");
}

TEST(WindowsFileStepsTest, AHookThatThrowsStopsTheWriteAndItsTemporaryFileGoes) {
  const TempDir dir;
  dir.Write("CLIENT", "old");
  detail::SetFileStepHook(&ThrowAtFileFlushed);
  EXPECT_THROW(WriteBytesSafely(dir.path().string() + "\\CLIENT", "new"), std::runtime_error);
  detail::SetFileStepHook(nullptr);
  EXPECT_EQ(dir.Read("CLIENT"), "old");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "the temporary file stayed";
}

TEST(WindowsFileStepsTest, FindingANameReadsNoFolder) {
  const TempDir dir;
  dir.Write("a.txt", "a");
  StepRecorder recorder;
  EXPECT_TRUE(Exists(dir.path().string() + "\\A.TXT"));
  EXPECT_FALSE(Exists(dir.path().string() + "\\new.txt"));
  EXPECT_EQ(recorder.Count(FileStep::kFolderListed), 0u);
}

}  // namespace
}  // namespace vantrel::platform
