// vantrel-tool demo-install, run as a separate process on real temporary
// folders.

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;

// Runs the tool through the shell so that the test can set the current
// folder and resource limits of the run alone. `prelude` is shell text run
// before the tool; "$0" is the tool, "$1" the folder argument.
ProcessResult RunDemoInstall(const std::string& prelude, const std::string& dir) {
  return RunProcess({"/bin/sh", "-c", prelude + " exec \"$0\" demo-install \"$1\"", VANTREL_TOOL_PATH, dir},
                    {{"DISPLAY", ""}});
}

// The value of the VANTREL_DRIVE_C line the tool printed, or "" when none.
std::string PrintedDriveC(const std::string& out) {
  const std::string key = "VANTREL_DRIVE_C=";
  const size_t start = out.find(key);
  if (start == std::string::npos) return "";
  const size_t end = out.find('\n', start);
  return out.substr(start + key.size(), end - start - key.size());
}

struct NameRow {
  const char* name;
  std::vector<const char*> existing;  // folders made before the run, below the temporary folder
  const char* cd;                      // where the tool runs, below the temporary folder
  const char* dir;                     // the argument; "@/" stands for the temporary folder
  const char* real_drive_c;            // where drive C: must end up, below the temporary folder
};

// Rows print as their names in test output.
void PrintTo(const NameRow& row, std::ostream* out) { *out << row.name; }

class DemoInstallNameTest : public ::testing::TestWithParam<NameRow> {};

// Whatever spelling DIR has, the printed setting names the absolute folder
// that holds the installation, so exporting it as printed works.
TEST_P(DemoInstallNameTest, PrintsTheAbsoluteFolderItUsed) {
  const NameRow& row = GetParam();
  const TempDir temp;
  for (const char* folder : row.existing) fs::create_directories(temp / folder);
  fs::create_directories(temp / row.cd);

  std::string dir = row.dir;
  if (dir.starts_with("@/")) dir = (temp / dir.substr(2)).string();
  const ProcessResult result = RunDemoInstall("cd \"" + (temp / row.cd).string() + "\" &&", dir);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string expected = (temp / row.real_drive_c).lexically_normal().string();
  EXPECT_EQ(PrintedDriveC(result.out), expected) << result.out;
  EXPECT_TRUE(fs::is_directory(fs::path(expected) / "Arvel" / "CLIENTS")) << result.out;
  EXPECT_THAT(result.out, HasSubstr(" is " + expected + "/Arvel\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DemoInstallNameTest,
    ::testing::Values(NameRow{"PlainAbsoluteName", {}, ".", "@/demo", "demo/drive_c"},
                      NameRow{"TrailingDot", {}, ".", "@/demo.", "demo/drive_c"},
                      NameRow{"TrailingBlank", {}, ".", "@/demo ", "demo/drive_c"},
                      NameRow{"CaseOfAnExistingFolder", {"Demo"}, ".", "@/DEMO", "Demo/drive_c"},
                      NameRow{"CaseOfAnExistingDriveFolder", {"demo/Drive_C"}, ".", "@/demo", "demo/Drive_C"},
                      NameRow{"Relative", {}, "jobs", "demo", "jobs/demo/drive_c"},
                      NameRow{"RelativeAboveTheCurrentFolder", {}, "jobs", "../demo", "demo/drive_c"}),
    [](const auto& info) { return std::string(info.param.name); });

// A build that fails half-way (here: the file size limit that a full disk
// also produces) removes what the run made and says why; the next run then
// builds normally instead of refusing a left-over folder.
TEST(DemoInstallFailureTest, FailedBuildLeavesNothingBehindAndTheNextRunBuilds) {
  const TempDir temp;
  const std::string dir = (temp / "demo").string();
  // 2 blocks of 512 bytes: the first small files fit, the definition files not.
  const ProcessResult failed = RunDemoInstall("trap '' XFSZ; ulimit -f 2;", dir);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_THAT(failed.err, HasSubstr("no demo installation built under " + dir));
  EXPECT_THAT(failed.err, HasSubstr("File too large"));
  EXPECT_EQ(PrintedDriveC(failed.out), "");
  EXPECT_FALSE(fs::exists(dir)) << "the run made this folder, and must remove it";

  const ProcessResult retried = RunDemoInstall("", dir);
  EXPECT_EQ(retried.exit_code, 0) << retried.err;
  EXPECT_TRUE(fs::is_directory(fs::path(dir) / "drive_c" / "Arvel" / "BIN" / "SETTINGS"));
}

TEST(DemoInstallFailureTest, FailedBuildKeepsTheFoldersItFound) {
  const TempDir temp;
  temp.Write("demo/mine.txt", "keep me");
  fs::create_directories(temp / "demo" / "drive_c" / "Program Files");
  const ProcessResult failed = RunDemoInstall("trap '' XFSZ; ulimit -f 2;", (temp / "demo").string());
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(temp.Read("demo/mine.txt"), "keep me");
  EXPECT_TRUE(fs::is_directory(temp / "demo" / "drive_c" / "Program Files"));
  EXPECT_FALSE(fs::exists(temp / "demo" / "drive_c" / "Arvel.partial"));
  EXPECT_FALSE(fs::exists(temp / "demo" / "drive_c" / "Arvel"));
}

// A staging folder that no run of ours owns (a build that was killed) is
// refused by name and left for the user to look at.
TEST(DemoInstallFailureTest, StagingFolderOfAKilledBuildIsRefusedByName) {
  const TempDir temp;
  temp.Write("demo/drive_c/Arvel.partial/BIN/half.txt", "x");
  const ProcessResult result = RunDemoInstall("", (temp / "demo").string());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr((temp / "demo" / "drive_c" / "Arvel.partial").string()));
  EXPECT_THAT(result.err, HasSubstr("interrupted"));
  EXPECT_EQ(temp.Read("demo/drive_c/Arvel.partial/BIN/half.txt"), "x");
}

}  // namespace
}  // namespace vantrel
