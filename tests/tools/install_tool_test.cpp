// The install transaction as a script meets it through the tool: its own
// exit codes for a folder that is no installation, a busy installation, an
// interrupted install put back, and output lost after an install; and two
// installs started together never losing one's values.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/settings_file.h"
#include "platform/files.h"
#include "platform/install_lock.h"
#include "support/json_parser.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "two_installations.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::ReadFileBytes;

// Maps each regular file under folder, keyed by its relative path with '/' separators, to its
// bytes. Two snapshots are equal only if no file was added, removed or changed. Backups/ and the
// lock file are left out because an install keeps its backups and taking the lock can leave the
// lock file behind. generic_string makes the "Backups/" prefix match on every platform.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).generic_string();
    if (!entry.is_regular_file() || relative.starts_with("Backups/") || relative == "VantrelInstall.lock") continue;
    files[relative] = ReadFileBytes(entry.path());
  }
  return files;
}

// Parses the file as settings after converting it from host text. The tests look up values as
// "section.key" in lower case, so section "First" with key "Value" is found as "first.value".
formats::ConfigDict Values(const fs::path& file) {
  return formats::LoadConfigString(platform::FromHostText(ReadFileBytes(file)));
}

class InstallToolTest : public testing::TwoInstallationsTest {
 protected:
  // A package of class SMR exported from `from_` after its layout 8 got
  // `key` = `value`.
  std::string PackageWith(const std::string& name, const std::string& section, const std::string& value) {
    // Works on a copy of from_ in a temporary folder, so from_ itself never changes. It appends a
    // section holding Value = value to the copy's presets.8, then exports layout 8 of class SMR
    // under the title name to Out(name).
    testing::TempDir copy;
    const fs::path program = copy.path() / "Arvel";
    fs::copy(from_, program, fs::copy_options::recursive);
    const fs::path presets8 = program / "Preferences/SMR/presets.8";
    std::string text = ReadFileBytes(presets8);
    text += "[" + section + "]\r\nValue = " + value + "\r\n";
    // The stream is a temporary, so the file is flushed and closed before the export reads it.
    std::ofstream(presets8, std::ios::binary | std::ios::trunc) << text;
    const std::string package = Out(name);
    const ProcessResult exported = Tool({"presets", "export", "--class", "SMR", "--layouts", "8", "--title", name,
                                         "--program", program.string(), package});
    // EXPECT is used rather than ASSERT because the ASSERT macros only work in functions that
    // return void.
    EXPECT_EQ(exported.exit_code, 0) << exported.err;
    return package;
  }
};

TEST_F(InstallToolTest, AFolderThatHoldsNoInstallationHasItsOwnExitCode) {
  const std::string package = PackageWith("p.PRX", "Mine", "1");
  const std::string missing = (work_.path() / "no/such/folder").string();
  // This is the folder that holds the installations, one level above an installation itself.
  const std::string above = work_.path().string();
  struct Row {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Row> rows = {
      {"presets install, missing", {"presets", "install", package, "--class", "SMR", "--program", missing, "--yes"}},
      {"presets install, one level too high", {"presets", "install", package, "--class", "SMR", "--program", above, "--yes"}},
      {"presets diff, missing", {"presets", "diff", package, "--class", "SMR", "--program", missing}},
      {"backups list, missing", {"backups", "list", "--program", missing}},
      {"presets install, missing data folder",
       {"presets", "install", package, "--class", "SMR", "--program", to_, "--data", missing, "--yes"}},
  };
  // The snapshot is taken before any row runs, so the final comparison shows that no row changed
  // to_. That includes the last row, whose program folder is real.
  const std::map<std::string, std::string> before = Snapshot(to_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProcessResult result = Tool(row.args);
    EXPECT_EQ(result.exit_code, 7) << result.err;
    EXPECT_THAT(result.err, HasSubstr("is not an Arvel installation"));
  }
  EXPECT_EQ(Snapshot(to_), before);

  // Runs the first row again with --json: it must give the same exit code and state the outcome in
  // the document.
  std::vector<std::string> json = rows[0].args;
  json.push_back("--json");
  const ProcessResult document = Tool(json);
  EXPECT_EQ(document.exit_code, 7);
  EXPECT_THAT(document.out, HasSubstr("\"outcome\":\"not_an_installation\""));
}

TEST_F(InstallToolTest, AnInstallIntoABusyInstallationWaitsThenIsRefused) {
  const std::string package = PackageWith("p.PRX", "Mine", "1");
  const std::map<std::string, std::string> before = Snapshot(to_);
  // A zero wait either takes the lock at once or fails. While held lives, any install into to_
  // must find the installation busy.
  std::optional<platform::InstallLock> held =
      platform::InstallLock::Acquire((fs::path(to_) / "VantrelInstall.lock").string(), std::chrono::milliseconds(0));
  ASSERT_TRUE(held);
  const ProcessResult busy = Tool({"presets", "install", package, "--class", "SMR", "--program", to_, "--yes"});
  // The tool waits for the lock, gives up, and exits 8 with to_ untouched.
  EXPECT_EQ(busy.exit_code, 8) << busy.err;
  EXPECT_THAT(busy.err, HasSubstr("Another install into"));
  EXPECT_EQ(Snapshot(to_), before);
  // Destroying the lock releases it, so the same install now succeeds.
  held.reset();
  const ProcessResult free = Tool({"presets", "install", package, "--class", "SMR", "--program", to_, "--yes"});
  EXPECT_EQ(free.exit_code, 0) << free.err;
}

// Two installs of different packages started together, round after round:
// each either succeeds with its values in the file, or is refused as busy
// with its values absent. A success whose values are missing is the fault.
TEST_F(InstallToolTest, TwoInstallsAtOnceNeverLoseEachOthersValues) {
  const std::string first = PackageWith("first.PRX", "First", "1");
  const std::string second = PackageWith("second.PRX", "Second", "2");
  const fs::path presets8 = fs::path(to_) / "Preferences/SMR/presets.8";
  const std::string pristine = ReadFileBytes(presets8);
  int both = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round starts from the same presets.8, so any values found come only from this round's
    // installs.
    std::ofstream(presets8, std::ios::binary | std::ios::trunc) << pristine;
    const std::vector<std::string> a = {VANTREL_TOOL_PATH, "presets", "install", first, "--class", "SMR",
                                        "--program", to_, "--yes"};
    const std::vector<std::string> b = {VANTREL_TOOL_PATH, "presets", "install", second, "--class", "SMR",
                                        "--program", to_, "--yes"};
    // Both children start before either is waited on, so the two installs run at the same time.
    testing::ChildProcess one(a, {{"DISPLAY", ""}});
    testing::ChildProcess two(b, {{"DISPLAY", ""}});
    const int one_exit = one.Wait();
    const int two_exit = two.Wait();
    EXPECT_TRUE(one_exit == 0 || one_exit == 8) << one_exit;
    EXPECT_TRUE(two_exit == 0 || two_exit == 8) << two_exit;
    const formats::ConfigDict values = Values(presets8);
    // A value must be present exactly when its install exited 0. A value present after an exit of
    // 8, or missing after an exit of 0, fails the test.
    EXPECT_EQ(values.Find("first.value") != nullptr, one_exit == 0);
    EXPECT_EQ(values.Find("second.value") != nullptr, two_exit == 0);
    // Counts the rounds where both installs succeeded, meaning the second waited and then
    // installed on top of the first.
    both += one_exit == 0 && two_exit == 0 ? 1 : 0;
  }
  // The lock's wait lets the second in once the first is done.
  EXPECT_GT(both, 0);
}

TEST_F(InstallToolTest, AnInterruptedInstallIsPutBackByTheNextCommandWithItsOwnCode) {
  const std::string package = PackageWith("p.PRX", "Mine", "1");
  const std::map<std::string, std::string> before = Snapshot(to_);
  const ProcessResult installed = Tool({"presets", "install", package, "--class", "SMR", "--program", to_, "--yes"});
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  // Takes the text after "backup: " (8 characters) in the install's output, up to the line end,
  // and keeps only the file name.
  const std::string backup = installed.out.substr(installed.out.find("backup: ") + 8);
  const std::string name = fs::path(backup.substr(0, backup.find('\n'))).filename().string();
  // As an install killed after its renames leaves it: the journal still there.
  std::ofstream(fs::path(to_) / "VantrelInstall.journal", std::ios::binary) << "Vantrel journal 1\nbackup: " << name
                                                                             << "\n";

  // The next command, here a diff, finds the journal, restores that backup and exits 9 naming it.
  // Afterwards to_ matches its state before the install.
  const ProcessResult next = Tool({"presets", "diff", package, "--class", "SMR", "--program", to_});
  EXPECT_EQ(next.exit_code, 9) << next.err;
  EXPECT_THAT(next.err, HasSubstr("was interrupted"));
  EXPECT_THAT(next.err, HasSubstr(name));
  EXPECT_EQ(Snapshot(to_), before);
  // The restore removes the journal, so the command after it runs normally.
  const ProcessResult again = Tool({"presets", "diff", package, "--class", "SMR", "--program", to_});
  EXPECT_EQ(again.exit_code, 0) << again.err;
}

TEST_F(InstallToolTest, OutputLostAfterAnInstallSaysTheInstallationChanged) {
  const std::string package = PackageWith("p.PRX", "Mine", "1");
  // The shell runs the tool as $0, with the remaining words as its arguments and its standard
  // output on /dev/full, where every write fails.
  const ProcessResult lost = testing::RunProcess(
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", VANTREL_TOOL_PATH, "presets", "install", package, "--class",
       "SMR", "--program", to_, "--yes"},
      {{"DISPLAY", ""}});
  // The exit code is 10, not the plain output-failure code 1, because the install had already
  // changed the installation, as the value checked below confirms.
  EXPECT_EQ(lost.exit_code, 10) << lost.err;
  EXPECT_THAT(lost.err, HasSubstr("cannot write output"));
  EXPECT_NE(Values(fs::path(to_) / "Preferences/SMR/presets.8").Find("mine.value"), nullptr);
}

}  // namespace
}  // namespace vantrel
