// vantrel-tool backups, run as separate processes between two demo
// installations without a display: installs keep what they replace, the
// list shows it, and a restore puts it back byte for byte.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/zip_archive.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "two_installations.h"

namespace vantrel {
namespace {

// The installs' lock file: made by the first install, and left in place.
inline bool IsInstallLock(const std::filesystem::path& path) { return path.filename() == "VantrelInstall.lock"; }

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::ReadFileBytes;
using testing::TempDir;

// Every file below `folder` but the backups, relative path to exact bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).generic_string();
    if (entry.is_regular_file() && !IsInstallLock(entry.path()) && !relative.starts_with("Backups/")) files[relative] = ReadFileBytes(entry.path());
  }
  return files;
}

// The path after "backup: " in the tool's output.
std::string BackupLine(const std::string& out) {
  const std::size_t at = out.find("\nbackup: ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 9;
  return out.substr(start, out.find('\n', start) - start);
}

// The two installations, with the presets and the plan already exported.
class BackupsToolTest : public testing::TwoInstallationsTest {
 protected:
  void SetUp() override {
    TwoInstallationsTest::SetUp();
    ASSERT_EQ(Tool({"presets", "export", "--class", "SMR", "--layouts", "5,8", "--title", "Moved presets",
                    "--program", from_, Out("moved.PRX")}).exit_code, 0);
    ASSERT_EQ(Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8", "--title", "Beta plan 2",
                    "--program", from_, Out("plan.SPX")}).exit_code, 0);
  }
};

// The script: presets and a plan moved from one demo installation to
// another with --yes, the backups listed, and every install undone (also the
// one that only created a file), leaving the installation byte for byte as
// it was.
TEST_F(BackupsToolTest, ScriptMovesPresetsAndPlansThenUndoesEachInstall) {
  const std::map<std::string, std::string> before = Snapshot(to_);

  const ProcessResult presets = Tool({"presets", "install", Out("moved.PRX"), "--class", "SMR", "--program", to_,
                                      "--yes"});
  ASSERT_EQ(presets.exit_code, 0) << presets.err;
  const std::string presets_backup = BackupLine(presets.out);
  ASSERT_TRUE(fs::exists(presets_backup)) << presets.out;
  EXPECT_THAT(presets.out, HasSubstr("Success updating presets\n\nThe replaced files were kept in Backups\\" +
                                     fs::path(presets_backup).filename().string() + "\n"));

  const ProcessResult plan = Tool({"plan", "install", Out("plan.SPX"), "--client", "mfischer", "--class", "SMR",
                                   "--program", to_, "--yes"});
  ASSERT_EQ(plan.exit_code, 0) << plan.err;
  const std::string plan_backup = BackupLine(plan.out);
  ASSERT_TRUE(fs::exists(plan_backup)) << plan.out;

  // A plan into a new pool file replaces nothing, and still keeps a backup
  // that lists the new file, so that this install too can be undone.
  const ProcessResult pool = Tool({"plan", "install", Out("plan.SPX"), "--pool", "Fresh", "--class", "SMR",
                                   "--program", to_, "--yes"});
  ASSERT_EQ(pool.exit_code, 0) << pool.err;
  const std::string pool_backup = BackupLine(pool.out);
  ASSERT_TRUE(fs::exists(pool_backup)) << pool.out;
  EXPECT_THAT(pool.out, HasSubstr("\n\nThe install can be undone from Backups\\" +
                                  fs::path(pool_backup).filename().string() + "\n"));
  const std::map<std::string, std::string> installed = Snapshot(to_);
  EXPECT_NE(installed, before);

  const ProcessResult list = Tool({"backups", "list", "--program", to_});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const std::string plan_name = fs::path(plan_backup).filename().string();
  const std::string presets_name = fs::path(presets_backup).filename().string();
  EXPECT_THAT(list.out, HasSubstr(plan_name + ": plan SMR, "));
  EXPECT_THAT(list.out, HasSubstr(", \"Beta plan 2\", 1 file\n  program/Clients/mfischer/SMR/stages.8\n"));
  EXPECT_THAT(list.out, HasSubstr(presets_name + ": presets SMR, "));
  EXPECT_THAT(list.out, HasSubstr(", \"Moved presets\", 1 file\n  program/Preferences/SMR/presets.8\n"));
  const std::string pool_name = fs::path(pool_backup).filename().string();
  EXPECT_THAT(list.out, HasSubstr(pool_name + ": plan SMR, "));
  EXPECT_THAT(list.out, HasSubstr(", \"Beta plan 2\", 1 file\n  (new) program/Preferences/SMR/stages$Fresh.8\n"));
  EXPECT_LT(list.out.find(pool_name), list.out.find(plan_name));  // newest first
  EXPECT_LT(list.out.find(plan_name), list.out.find(presets_name));

  // A dry run tells and writes nothing.
  const ProcessResult dry = Tool({"backups", "restore", presets_name, "--program", to_, "--dry-run"});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_THAT(dry.out, HasSubstr("put back "));
  EXPECT_THAT(dry.out, HasSubstr("dry run: nothing was written\n"));
  EXPECT_EQ(Snapshot(to_), installed);

  // Undo the three installs, by name and by path.
  const ProcessResult undo_pool = Tool({"backups", "restore", pool_name, "--program", to_, "--yes"});
  ASSERT_EQ(undo_pool.exit_code, 0) << undo_pool.err;
  EXPECT_THAT(undo_pool.out, HasSubstr("  remove "));
  EXPECT_THAT(undo_pool.out, HasSubstr("restored 1 file\n"));
  const ProcessResult undo_presets = Tool({"backups", "restore", presets_name, "--program", to_, "--yes"});
  ASSERT_EQ(undo_presets.exit_code, 0) << undo_presets.err;
  EXPECT_THAT(undo_presets.out, HasSubstr("restored 1 file\n"));
  const std::string restore_backup = BackupLine(undo_presets.out);
  EXPECT_THAT(restore_backup, HasSubstr("-restore-SMR"));
  const ProcessResult undo_plan = Tool({"backups", "restore", plan_backup, "--program", to_, "--yes"});
  ASSERT_EQ(undo_plan.exit_code, 0) << undo_plan.err;
  const std::map<std::string, std::string> undone = Snapshot(to_);
  for (const auto& [name, bytes] : before) {
    EXPECT_TRUE(undone.count(name) && undone.at(name) == bytes) << name << " differs after the undo";
  }
  for (const auto& [name, bytes] : undone) EXPECT_TRUE(before.count(name)) << name << " is new after the undo";

  // Restoring again needs nothing; the restore's own backup redoes the install.
  EXPECT_EQ(Tool({"backups", "restore", presets_name, "--program", to_, "--yes"}).exit_code, 2);
  ASSERT_EQ(Tool({"backups", "restore", restore_backup, "--program", to_, "--yes"}).exit_code, 0);
  EXPECT_EQ(ReadFileBytes(fs::path(to_) / "Preferences/SMR/presets.8"), installed.at("Preferences/SMR/presets.8"));
}

// A plan installed for a client of a client data folder away from the
// program folder: the backup records that folder, and a restore with
// another one (here the program folder's own, --data left out) is refused
// with the folder to give, before anything is written.
TEST_F(BackupsToolTest, ARestoreGoesOnlyIntoTheClientDataFolderTheBackupCameFrom) {
  const fs::path shared = work_.path() / "shared clients";
  fs::copy(fs::path(to_) / "CLIENTS", shared, fs::copy_options::recursive);
  const std::string own_plan = ReadFileBytes(fs::path(to_) / "CLIENTS/mfischer/SMR/stages.8");
  const std::string shared_plan = ReadFileBytes(shared / "mfischer/SMR/stages.8");
  const ProcessResult installed = Tool({"plan", "install", Out("plan.SPX"), "--client", "mfischer", "--class", "SMR",
                                        "--program", to_, "--data", shared.string(), "--yes"});
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  const std::string backup = BackupLine(installed.out);
  ASSERT_TRUE(fs::exists(backup)) << installed.out;
  const std::string installed_plan = ReadFileBytes(shared / "mfischer/SMR/stages.8");
  ASSERT_NE(installed_plan, shared_plan);

  const ProcessResult refused = Tool({"backups", "restore", backup, "--program", to_, "--yes"});
  EXPECT_EQ(refused.exit_code, 4) << refused.out << refused.err;
  EXPECT_THAT(refused.err, HasSubstr("belongs to another client data folder"));
  EXPECT_THAT(refused.err, HasSubstr("give --data " + shared.string() + " to restore it\n"));
  EXPECT_THAT(refused.err, HasSubstr("nothing was changed\n"));
  EXPECT_EQ(ReadFileBytes(fs::path(to_) / "CLIENTS/mfischer/SMR/stages.8"), own_plan);
  EXPECT_EQ(ReadFileBytes(shared / "mfischer/SMR/stages.8"), installed_plan);

  const ProcessResult restored =
      Tool({"backups", "restore", backup, "--program", to_, "--data", shared.string(), "--yes"});
  EXPECT_EQ(restored.exit_code, 0) << restored.err;
  EXPECT_EQ(ReadFileBytes(shared / "mfischer/SMR/stages.8"), shared_plan);
  EXPECT_EQ(ReadFileBytes(fs::path(to_) / "CLIENTS/mfischer/SMR/stages.8"), own_plan);
}

// One row per outcome that changes nothing: the exit code, what the user is
// told, and the installation (backups included) byte for byte as it was.
struct RefusalRow {
  const char* quirk;
  std::vector<std::string> args;  // "@P" the program folder, "@M" the preset package, "@S" the plan package,
                                  // "@E" an archive naming a file outside, "@T" a text file
  int exit_code;
  const char* told;  // on standard error
  bool backups_in_the_way = false;
};

void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.quirk; }

class BackupsRefusalTest : public BackupsToolTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(BackupsRefusalTest, AnswersItsCodeAndChangesNothing) {
  const std::string escape = Out("escape.zip");
  std::ofstream(escape, std::ios::binary) << formats::WriteArchive(
      {{"manifest.txt", "Vantrel backup 1\nkind: plan\nclass: SMR\ndate: d\nexisted: program/../../outside\n"},
       {"program/../../outside", "evil"}},
      0);
  std::ofstream(Out("text.zip"), std::ios::binary) << "not an archive\n";
  if (GetParam().backups_in_the_way) std::ofstream(fs::path(to_) / "Backups") << "a file in the way\n";
  const std::map<std::string, std::string> files = {
      {"@P", to_}, {"@M", Out("moved.PRX")}, {"@S", Out("plan.SPX")}, {"@E", escape}, {"@T", Out("text.zip")}};
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(files.count(arg) ? files.at(arg) : arg);

  std::map<std::string, std::string> before;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_.path())) {
    if (entry.is_regular_file() && !IsInstallLock(entry.path())) before[entry.path().string()] = ReadFileBytes(entry.path());
  }
  const ProcessResult result = Tool(args);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.out << result.err;
  EXPECT_THAT(result.err, HasSubstr(GetParam().told));
  std::map<std::string, std::string> after;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_.path())) {
    if (entry.is_regular_file() && !IsInstallLock(entry.path())) after[entry.path().string()] = ReadFileBytes(entry.path());
  }
  EXPECT_EQ(after, before);
}

const RefusalRow kRefusalRows[] = {
    {"PresetsWhoseBackupCannotBeWritten",
     {"presets", "install", "@M", "--class", "SMR", "--program", "@P", "--yes"},
     5,
     "could not be kept in a backup",
     true},
    {"PlanWhoseBackupCannotBeWritten",
     {"plan", "install", "@S", "--default", "--class", "SMR", "--program", "@P", "--yes"},
     5,
     "could not be kept in a backup",
     true},
    {"ArchiveNamingAFileOutside", {"backups", "restore", "@E", "--program", "@P", "--yes"}, 4,
     "names a file outside the installation"},
    {"NotAnArchive", {"backups", "restore", "@T", "--program", "@P", "--yes"}, 4, "not a backup archive"},
    {"NoSuchBackup", {"backups", "restore", "20990101-000000-plan-SMR.zip", "--program", "@P", "--yes"}, 4,
     "cannot be read"},
    {"RestoreWithoutProgram", {"backups", "restore", "@E"}, 64, "--program is required"},
    {"ListWithAWord", {"backups", "list", "x", "--program", "@P"}, 64, "unexpected x"},
    {"UnknownSubcommand", {"backups", "prune", "--program", "@P"}, 64, "expected \"list\" or \"restore\""},
};

INSTANTIATE_TEST_SUITE_P(Rows, BackupsRefusalTest, ::testing::ValuesIn(kRefusalRows),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) { return info.param.quirk; });

// A good restore without a terminal and without --yes is refused rather
// than left waiting, and writes nothing.
TEST_F(BackupsToolTest, RestoreWithoutATerminalOrYesWritesNothing) {
  const ProcessResult installed =
      Tool({"plan", "install", Out("plan.SPX"), "--default", "--class", "SMR", "--program", to_, "--yes"});
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  const std::map<std::string, std::string> before = Snapshot(to_);
  const ProcessResult result = Tool({"backups", "restore", BackupLine(installed.out), "--program", to_});
  EXPECT_EQ(result.exit_code, 64);
  EXPECT_THAT(result.err, HasSubstr("standard input is not a terminal"));
  EXPECT_EQ(Snapshot(to_), before);
}

TEST(BackupsToolHelp, ListsEveryExitCode) {
  const ProcessResult help = testing::RunProcess({VANTREL_TOOL_PATH, "backups", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* code : {"backups list --program FOLDER", "backups restore ARCHIVE", "  0   restored",
                           "  2   nothing needed", "  4   bad archive", "  5   cannot write", "  6   not confirmed",
                           "  64  wrong command line", "Backups.ini"}) {
    EXPECT_THAT(help.out, HasSubstr(code));
  }
}

}  // namespace
}  // namespace vantrel
