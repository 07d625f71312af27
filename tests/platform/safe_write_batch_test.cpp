// Safe writes in a batch: every file complete, links followed as a single
// write follows them, and two flushes of the file system for the whole batch
// where single writes pay two per file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scoped_env.h"
#include "support/flush_counter.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::FlushCalls;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

// Maps drive C to the temporary folder, so the drive paths in these tests name files below it.
class SafeWriteBatchTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("VANTREL_DRIVE_C", dir_.path().string()); }
  // Counts every entry in a folder, so a temporary file left beside a target shows up as one entry
  // too many.
  size_t EntriesIn(const std::string& folder) const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path() / folder)) ++count;
    return count;
  }
  TempDir dir_;
  ScopedEnv env_;
};

TEST_F(SafeWriteBatchTest, SingleWritesFlushTwicePerFileToShowWhatTheBatchSaves) {
  fs::create_directories(dir_.path() / "one");
  const long before = FlushCalls();
  WriteBytesSafely(R"(C:\one\CLIENT)", "x");
  EXPECT_EQ(FlushCalls() - before, 2);  // the file and its folder
}

TEST_F(SafeWriteBatchTest, ManyFilesAreWrittenWithTwoFlushes) {
  constexpr int kFiles = 50;
  for (int i = 0; i < kFiles; ++i) dir_.Write("c" + std::to_string(i) + "/CLIENT", "old");
  const long before = FlushCalls();
  SafeWriteBatch batch;
  // Folders are made as c<i> holding CLIENT but added as C:\C<i>\client. in another letter case
  // and with a trailing dot; the reads below find c<i>/CLIENT, so the batch matched the existing
  // names as Windows would, and AddText turned the "\n" into "\r\n".
  for (int i = 0; i < kFiles; ++i) batch.AddText("C:\\C" + std::to_string(i) + "\\client.", "new " + std::to_string(i) + "\n");
  EXPECT_EQ(batch.size(), static_cast<size_t>(kFiles));
  // Nothing is in place before the commit.
  EXPECT_EQ(dir_.Read("c7/CLIENT"), "old");
  EXPECT_TRUE(batch.Commit().empty());
  // Fifty files cost at most two flushes, against a hundred for fifty single writes.
  EXPECT_LE(FlushCalls() - before, 2);
  for (int i = 0; i < kFiles; ++i) {
    const std::string folder = "c" + std::to_string(i);
    EXPECT_EQ(dir_.Read(folder + "/CLIENT"), "new " + std::to_string(i) + "\r\n");
    // A single entry means the temporary file was renamed onto the target.
    EXPECT_EQ(EntriesIn(folder), 1u) << "a temporary file stayed in " << folder;
  }
}

TEST_F(SafeWriteBatchTest, AFileThatCannotBeAddedLeavesTheOthersToCommit) {
  dir_.Write("a/CLIENT", "old");
  SafeWriteBatch batch;
  batch.Add(R"(C:\a\CLIENT)", "new");
  // The failed Add throws but keeps the earlier entry, which still commits.
  EXPECT_THROW(batch.Add(R"(C:\missing\CLIENT)", "new"), FileError);
  EXPECT_TRUE(batch.Commit().empty());
  EXPECT_EQ(dir_.Read("a/CLIENT"), "new");
}

TEST_F(SafeWriteBatchTest, ATargetThatCannotBeReplacedIsAnsweredByItsPath) {
  dir_.Write("a/CLIENT", "old");
  dir_.Write("b/CLIENT", "old");
  SafeWriteBatch batch;
  batch.Add(R"(C:\a\CLIENT)", "new");
  batch.Add(R"(C:\b\CLIENT)", "new");
  // A folder takes the name after the file was added: the rename fails.
  fs::remove(dir_.path() / "b/CLIENT");
  fs::create_directories(dir_.path() / "b/CLIENT/inside");
  // Commit carries on past the failed rename and reports it by the drive path that was given to
  // Add.
  const std::vector<SafeWriteBatch::Failure> failures = batch.Commit();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, R"(C:\b\CLIENT)");
  EXPECT_EQ(dir_.Read("a/CLIENT"), "new");
  // The only entry left in b is the folder named CLIENT, so the failed entry's temporary file was
  // removed.
  EXPECT_EQ(EntriesIn("b"), 1u) << "the temporary file stayed";
}

TEST_F(SafeWriteBatchTest, UncommittedFilesLeaveNothingBehind) {
  dir_.Write("a/CLIENT", "old");
  {
    SafeWriteBatch batch;
    batch.Add(R"(C:\a\CLIENT)", "new");
  }
  EXPECT_EQ(dir_.Read("a/CLIENT"), "old");
  EXPECT_EQ(EntriesIn("a"), 1u);
}

TEST_F(SafeWriteBatchTest, LinksOnTargetsStayLinks) {
  dir_.Write("real/CLIENT", "old");
  fs::create_directories(dir_.path() / "linked");
  fs::create_symlink(dir_.path() / "real/CLIENT", dir_.path() / "linked/CLIENT");
  SafeWriteBatch batch;
  batch.Add(R"(C:\linked\CLIENT)", "new");
  EXPECT_TRUE(batch.Commit().empty());
  // The write went through the link to its target, and the link itself was not replaced.
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "linked/CLIENT"));
  EXPECT_EQ(dir_.Read("real/CLIENT"), "new");
}

}  // namespace
}  // namespace vantrel::platform
