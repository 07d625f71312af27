// The steps that the file-changing services report, on both halves: one
// step per rename, removal, created folder and folder listing, each naming
// the host path it acted on, and none for a call that failed or had nothing
// to do. Paths are host paths of a temporary folder. The steps of the safe
// writes differ between the halves and are tested with each half.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "file_step_recorder.h"
#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/host_folder.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::TempDir;

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

struct StepRow {
  const char* name;
  // The call, given a function that makes a host path below the folder.
  std::function<void(const std::function<std::string(std::string_view)>& at)> call;
  // The steps reported, folder reads aside (elsewhere than on Windows,
  // finding a new name reads its folder); empty: none at all.
  std::vector<FileStep> steps;
  // The path below the temporary folder that the last step names.
  const char* named;
};

void PrintTo(const StepRow& row, std::ostream* out) { *out << row.name; }

class FileStepTest : public ::testing::TestWithParam<StepRow> {
 protected:
  void SetUp() override {
    dir_.Write("a.txt", "a");
    dir_.Write("taken.txt", "taken");
    dir_.Write("tree/inner/deep.txt", "deep");
  }

  std::string At(std::string_view relative) const {
    std::string path = dir_.path().string() + "\\";
    for (const char c : relative) path += c == '/' ? '\\' : c;
    return path;
  }

  TempDir dir_;
};

TEST_P(FileStepTest, ReportsItsSteps) {
  const StepRow& row = GetParam();
  StepRecorder recorder;
  try {
    row.call([this](std::string_view relative) { return At(relative); });
  } catch (const FileError&) {
    // Refused calls are rows too: what counts is what they reported.
  }
  EXPECT_EQ(recorder.Kinds({FileStep::kFolderListed}), row.steps);
  if (row.named != nullptr && !recorder.steps().empty()) {
    EXPECT_EQ(Slashed(recorder.steps().back().host_path), Slashed(At(row.named)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileStepTest,
    ::testing::Values(
        StepRow{"RemoveFile", [](const auto& at) { RemoveFile(at("a.txt")); }, {FileStep::kRemoved}, "a.txt"},
        StepRow{"RemoveFolderTreeOnceForTheTree", [](const auto& at) { RemoveFolderTree(at("tree")); },
                {FileStep::kRemoved}, "tree"},
        StepRow{"CreateFolder", [](const auto& at) { CreateFolder(at("new")); }, {FileStep::kFolderCreated}, "new"},
        StepRow{"RenamePath", [](const auto& at) { RenamePath(at("a.txt"), at("b.txt")); }, {FileStep::kRenamed},
                "b.txt"},
        StepRow{"RenamePathOverAFile", [](const auto& at) { RenamePath(at("a.txt"), at("taken.txt")); },
                {FileStep::kRenamed}, "taken.txt"},
        StepRow{"RenamePathToANewSpelling", [](const auto& at) { RenamePath(at("a.txt"), at("A.TXT")); },
                {FileStep::kRenamed}, "A.TXT"},
        StepRow{"RenameNoReplace", [](const auto& at) { RenameNoReplace(at("a.txt"), at("c.txt")); },
                {FileStep::kRenamed}, "c.txt"},
        StepRow{"RenameToTheSameSpellingDoesNothing", [](const auto& at) { RenamePath(at("a.txt"), at("a.txt")); },
                {}, nullptr},
        StepRow{"RefusedRemove", [](const auto& at) { RemoveFile(at("missing.txt")); }, {}, nullptr},
        StepRow{"RefusedCreate", [](const auto& at) { CreateFolder(at("tree")); }, {}, nullptr},
        StepRow{"RefusedRenameOntoATakenName", [](const auto& at) { RenameNoReplace(at("a.txt"), at("taken.txt")); },
                {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class FolderListedTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(FolderListedTest, OncePerListFolder) {
  dir_.Write("sub/one.txt", "1");
  dir_.Write("sub/two.txt", "2");
  const std::string folder = dir_.path().string() + "\\sub";
  StepRecorder recorder;
  EXPECT_EQ(ListFolder(folder, "*.txt").size(), 2u);
  ASSERT_EQ(recorder.Kinds(), std::vector<FileStep>{FileStep::kFolderListed});
  EXPECT_EQ(Slashed(recorder.steps()[0].host_path), Slashed(folder));
  ListFolder(folder);
  EXPECT_EQ(recorder.Count(FileStep::kFolderListed), 2u);
}

TEST_F(FolderListedTest, OncePerHostFolderReadAndNoneWhenTheReadFails) {
  dir_.Write("sub/inner/one.txt", "1");
  StepRecorder recorder;
  const HostFolder folder = HostFolder::Open(dir_.path().string() + "\\sub");
  EXPECT_EQ(recorder.Count(FileStep::kFolderListed), 1u);
  EXPECT_TRUE(folder.SubHasMatch("inner", "*.txt"));
  EXPECT_EQ(recorder.Count(FileStep::kFolderListed), 2u);
  folder.Sub("inner");
  EXPECT_EQ(recorder.Count(FileStep::kFolderListed), 3u);
  recorder.Clear();
  // A file is found by its exact name, so nothing is read to find it.
  EXPECT_THROW(ListFolder(dir_.path().string() + "\\sub\\inner\\one.txt"), FileError);
  EXPECT_EQ(recorder.Count(FileStep::kFolderListed), 0u);
}

TEST(FileStepHookTest, NothingIsReportedOnceTheHookIsGone) {
  TempDir dir;
  dir.Write("a.txt", "a");
  std::vector<FileStep> kinds;
  {
    StepRecorder recorder;
    RemoveFile(dir.path().string() + "\\a.txt");
    kinds = recorder.Kinds();
  }
  EXPECT_EQ(kinds, std::vector<FileStep>{FileStep::kRemoved});
  // With no hook set the services run as ever (a report would crash on the
  // recorder's cleared list).
  dir.Write("b.txt", "b");
  RemoveFile(dir.path().string() + "\\b.txt");
  EXPECT_FALSE(fs::exists(dir.path() / "b.txt"));
}

}  // namespace
}  // namespace vantrel::platform
