// The scripted transfers (vantrel-tool presets and plan), run as separate
// processes between two demo installations, without a display.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/settings_file.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "support/json_parser.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "two_installations.h"
#include "transfer/backups.h"
#include "transfer/packages.h"

namespace vantrel {
namespace {

// The installs' lock file: made by the first install, and left in place.
inline bool IsInstallLock(const std::filesystem::path& path) { return path.filename() == "VantrelInstall.lock"; }

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::ReadFileBytes;
using testing::JsonValue;
using testing::ParseJson;
using testing::TempDir;

// Every file below `folder`, relative path to exact bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !IsInstallLock(entry.path())) files[fs::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path());
  }
  return files;
}

// A preset file's values, read as the host reads it.
formats::ConfigDict Values(const std::string& bytes) {
  formats::ConfigDict dict = formats::LoadConfigString(platform::FromHostText(bytes));
  dict.Erase("__filename");
  return dict;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A path with "/" for every "\\", so that the tool's Windows-style joins
// compare with host paths.
std::string Slashed(std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

using TransferToolTest = testing::TwoInstallationsTest;

// What the diff claims: for each file to rewrite, its changed and added
// values; read back from the printed lines.
struct ClaimedDiff {
  std::map<std::string, std::map<std::string, std::string>> values;  // file -> key -> new value
  std::set<std::string> files;
};

ClaimedDiff ParseDiff(const std::string& out) {
  ClaimedDiff claimed;
  std::string file;
  bool in_files = false;
  for (const std::string& line : Lines(out)) {
    if (line.starts_with("files to rewrite: ")) {
      in_files = true;
    } else if (in_files && line.starts_with("  ")) {
      claimed.files.insert(line.substr(2));
    } else if (line.starts_with("layout ")) {
      const std::size_t at = line.find(" would be rewritten");
      file = at == std::string::npos ? "" : line.substr(line.find(": ") + 2, at - line.find(": ") - 2);
    } else if (line.starts_with("  ~ ")) {
      const std::size_t colon = line.find(": ");
      claimed.values[file][line.substr(4, colon - 4)] = line.substr(line.find(" -> ") + 4);
    } else if (line.starts_with("  + ")) {
      const std::size_t equals = line.find(" = ");
      claimed.values[file][line.substr(4, equals - 4)] = line.substr(equals + 3);
    }
  }
  return claimed;
}

// The key test: the diff, then the install, then the files compared with
// what the diff said, value by value; a second install needs nothing.
TEST_F(TransferToolTest, PresetDiffIsExactlyWhatTheInstallThenDoes) {
  const std::string package = Out("moved.PRX");
  const ProcessResult exported = Tool({"presets", "export", "--class", "SMR", "--layouts", "8,5,14ab", "--title",
                                       "  Moved presets ", "--program", from_, package});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.out, "Creating Installable Presets: Success! \n(" + package + ")\n");

  const std::map<std::string, std::string> before = Snapshot(to_);
  const ProcessResult diff = Tool({"presets", "diff", package, "--class", "SMR", "--program", to_});
  ASSERT_EQ(diff.exit_code, 0) << diff.err;
  EXPECT_EQ(Snapshot(to_), before);  // the diff wrote nothing
  EXPECT_THAT(diff.out, HasSubstr("This SMR presets file : Moved presets\n"));
  EXPECT_THAT(diff.out, HasSubstr("1 changed, 1 added, 20 kept; its 1 comment line and its layout would be dropped"));
  const ClaimedDiff claimed = ParseDiff(diff.out);
  ASSERT_EQ(claimed.files.size(), 1u) << diff.out;

  const ProcessResult installed = Tool({"presets", "install", package, "--class", "SMR", "--program", to_, "--yes"});
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  EXPECT_THAT(installed.out, HasSubstr("Installing Presets: Success updating presets\n"));
  const std::map<std::string, std::string> after = Snapshot(to_);

  // The install kept the file it replaced in one new backup archive.
  std::set<std::string> rewritten;
  std::vector<std::string> backups;
  for (const auto& [relative, bytes] : after) {
    if (relative.starts_with("Backups/")) {
      EXPECT_EQ(before.count(relative), 0u) << relative;
      backups.push_back(relative);
      continue;
    }
    const std::string file = to_ + "\\" + relative;
    if (before.at(relative) == bytes) continue;
    rewritten.insert(relative);
    // Every value the file gained or changed was claimed, with its value,
    // and nothing local was lost.
    const formats::ConfigDict old_values = Values(before.at(relative));
    const formats::ConfigDict new_values = Values(bytes);
    std::map<std::string, std::string> changed;
    for (const auto& [key, value] : new_values) {
      const std::string* old_value = old_values.Find(key);
      if (old_value == nullptr || *old_value != value) changed[std::string(key)] = value;
    }
    for (const auto& [key, value] : old_values) EXPECT_NE(new_values.Find(key), nullptr) << key;
    bool claimed_file = false;
    for (const auto& [claimed_path, values] : claimed.values) {
      if (Slashed(claimed_path) != Slashed(file)) continue;
      claimed_file = true;
      EXPECT_EQ(values, changed) << relative;
    }
    EXPECT_TRUE(claimed_file) << relative << " was rewritten but not claimed";
  }
  EXPECT_EQ(rewritten, (std::set<std::string>{"Preferences/SMR/presets.8"}));
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_THAT(installed.out, HasSubstr("\nbackup: " + (fs::path(to_) / backups[0]).string() + "\n"));
  EXPECT_EQ(claimed.values.begin()->second,
            (std::map<std::string, std::string>{{"baseline.duration", "240"}, {"cool down.minutes", "4"}}));

  const ProcessResult again = Tool({"presets", "install", package, "--class", "SMR", "--program", to_, "--yes"});
  EXPECT_EQ(again.exit_code, 2) << again.err;
  EXPECT_THAT(again.err, HasSubstr("Installing Presets: No presets needed installation!\n"));
  EXPECT_EQ(Snapshot(to_), after);
}

// A session plan moved three ways; each time the lines the diff gives as
// the new file are what was written, and its old lines what was there.
TEST_F(TransferToolTest, PlanDiffGivesTheFileTheInstallThenWrites) {
  const std::string package = Out("plan.SPX");
  const ProcessResult exported = Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8",
                                       "--title", "Beta plan 2", "--program", from_, package});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;

  struct Way {
    std::vector<std::string> destination;
    std::string file;  // below the program folder's parent
    bool exists;
  };
  const std::vector<Way> ways = {
      {{"--pool", "Beta plan 2"}, "Arvel/Preferences/SMR/stages$Beta$plan$2.8", false},
      {{"--default"}, "Arvel/Preferences/SMR/stages.8", true},
      {{"--client", "mfischer"}, "Arvel/CLIENTS/mfischer/SMR/stages.8", true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.file);
    std::vector<std::string> args = {"plan", "diff", package, "--class", "SMR", "--program", to_};
    args.insert(args.end(), way.destination.begin(), way.destination.end());
    const ProcessResult diff = Tool(args);
    ASSERT_EQ(diff.exit_code, 0) << diff.err;
    EXPECT_THAT(diff.out, HasSubstr(way.exists ? " (exists, would be replaced)\n" : " (new file)\n"));
    std::string old_text;
    std::string new_text;
    for (const std::string& line : Lines(diff.out)) {
      if (line.starts_with("  ") || line.starts_with("- ")) old_text += line.substr(2) + "\r\n";
      if (line.starts_with("  ") || line.starts_with("+ ")) new_text += line.substr(2) + "\r\n";
    }
    const fs::path file = work_.path() / way.file;
    EXPECT_EQ(way.exists ? ReadFileBytes(file) : "", old_text);

    args[1] = "install";
    args.push_back("--yes");
    const ProcessResult installed = Tool(args);
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
    EXPECT_THAT(installed.out, HasSubstr("Installing Session Plan: Success (SMR layout 8 "));
    EXPECT_EQ(ReadFileBytes(file), new_text);
    const ProcessResult again = Tool(args);
    EXPECT_EQ(again.exit_code, 2) << again.err;
  }
}

// One row per outcome that installs nothing: the exit code, what the user is
// told, and the installation left byte for byte as it was. An install that
// fails only at its write has kept its backup first; where that backup only
// lists the new file the install meant to create, it is the one file added.
struct ExitRow {
  const char* quirk;
  std::vector<std::string> args;  // "@P" the program folder, "@S" an SMR plan, "@X" an EXP plan,
                                  // "@A" an AT preset package, "@M" an SMR one, "@T" a text file
  int exit_code;
  const char* told;  // on standard error
  const char* backup_lists_new = nullptr;  // the member the one backup added lists as new; nullptr: no backup
};

void PrintTo(const ExitRow& row, std::ostream* out) { *out << row.quirk; }

class TransferExitTest : public TransferToolTest, public ::testing::WithParamInterface<ExitRow> {};

TEST_P(TransferExitTest, AnswersItsCodeAndChangesNothing) {
  const std::map<std::string, std::string> files = {{"@S", Out("smr.SPX")}, {"@X", Out("exp.SPX")},
                                                    {"@A", Out("at.PRX")},  {"@M", Out("smr.PRX")},
                                                    {"@T", Out("text.PRX")}, {"@P", to_}};
  ASSERT_EQ(Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8", "--title", "p",
                  "--program", from_, files.at("@S")}).exit_code, 0);
  ASSERT_EQ(Tool({"plan", "export", "--client", "Morgan-P", "--class", "EXP", "--layout", "8x", "--title", "p",
                  "--program", from_, files.at("@X")}).exit_code, 0);
  ASSERT_EQ(Tool({"presets", "export", "--class", "AT", "--layouts", "5", "--title", "a", "--program", from_,
                  files.at("@A")}).exit_code, 0);
  ASSERT_EQ(Tool({"presets", "export", "--class", "SMR", "--layouts", "5", "--title", "s", "--program", from_,
                  files.at("@M")}).exit_code, 0);
  work_.Write("text.PRX", "not a package\n");

  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(files.count(arg) ? files.at(arg) : arg);
  const std::map<std::string, std::string> before = Snapshot(to_);
  const ProcessResult result = Tool(args);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.out << result.err;
  EXPECT_THAT(result.err, HasSubstr(GetParam().told));
  std::map<std::string, std::string> after = Snapshot(to_);
  std::vector<std::string> added_backups;
  for (const auto& [relative, bytes] : after) {
    if (!before.count(relative) && Slashed(relative).starts_with("Backups/")) added_backups.push_back(relative);
  }
  for (const std::string& relative : added_backups) after.erase(relative);
  EXPECT_EQ(after, before);
  if (GetParam().backup_lists_new == nullptr) {
    EXPECT_EQ(added_backups, std::vector<std::string>{});
  } else {
    ASSERT_EQ(added_backups.size(), 1u);
    const transfer::Backup kept = transfer::ReadBackup((fs::path(to_) / added_backups[0]).string());
    ASSERT_EQ(kept.files.size(), 1u);
    EXPECT_EQ(kept.files[0].member, GetParam().backup_lists_new);
    EXPECT_FALSE(kept.files[0].existed);
  }
}

const ExitRow kExitRows[] = {
    {"PresetsIntoAnIncompatibleClass", {"presets", "install", "@A", "--class", "SMR", "--program", "@P", "--yes"}, 3,
     "Installing Presets: Improper format for presets"},
    {"PresetDiffTellsTheSameRefusal", {"presets", "diff", "@A", "--class", "EXP", "--program", "@P"}, 3,
     "Installing Presets: Improper format for presets"},
    {"PlanIntoAnIncompatibleClass", {"plan", "install", "@S", "--class", "AT", "--default", "--program", "@P", "--yes"},
     3, "Installing Session Plan: Improper format for session plan"},
    {"PlanOfALayoutTheClassHasNoPresetsFor",
     {"plan", "install", "@X", "--class", "SMR", "--pool", "x", "--program", "@P", "--yes"}, 3,
     "Installing Session Plan: Not supported in this configuration of Arvel"},
    {"TextFileAsPresetPackage", {"presets", "install", "@T", "--class", "SMR", "--program", "@P", "--yes"}, 4,
     "Installing Presets: Invalid file format"},
    {"SessionPlanAsPresetPackage", {"presets", "diff", "@S", "--class", "SMR", "--program", "@P"}, 4,
     "Installing Presets: Invalid file format"},
    {"PresetPackageAsSessionPlan", {"plan", "install", "@M", "--class", "SMR", "--default", "--program", "@P", "--yes"},
     4, "Installing Session Plan: Invalid file format"},
    {"PresetsAlreadyThere", {"presets", "install", "@M", "--class", "SMR", "--program", "@P", "--yes"}, 2,
     "Installing Presets: No presets needed installation!"},
    {"PlanIntoAClientWithoutTheClassFolder",
     {"plan", "install", "@X", "--class", "EXP", "--client", "mfischer", "--program", "@P", "--yes"}, 5,
     "Installing Session Plan: These files could not be written:"},
    {"InstallWithoutTerminalOrYes", {"plan", "install", "@S", "--class", "SMR", "--default", "--program", "@P"}, 64,
     "standard input is not a terminal"},
    {"DryRunWritesNothing", {"plan", "install", "@S", "--class", "SMR", "--default", "--program", "@P", "--dry-run"},
     0, ""},
    {"PresetDryRunWritesNothing", {"presets", "install", "@A", "--class", "AT", "--program", "@P", "--dry-run"}, 2, ""},
    {"TwoDestinations", {"plan", "diff", "@S", "--class", "SMR", "--default", "--pool", "x", "--program", "@P"}, 64,
     "give one of --pool NAME, --default and --client ID"},
    {"NoSuchClient", {"plan", "diff", "@S", "--class", "SMR", "--client", "nobody", "--program", "@P"}, 1,
     "there is no client nobody"},
    {"UnknownClass", {"presets", "diff", "@M", "--class", "ABC", "--program", "@P"}, 64, "--class must be"},
    {"ExportOfALayoutOutsideTheCatalogue",
     {"presets", "export", "--class", "SMR", "--layouts", "5,77", "--title", "t", "--program", "@P", "@T"}, 64,
     "\"77\" is not a layout of this installation"},
    {"PlanExportOfALayoutTheClassHasNoDefaultPlanFor",
     {"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8z", "--title", "t", "--program", "@P", "@T"},
     64, "layout \"8z\" is not offered for class SMR"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TransferExitTest, ::testing::ValuesIn(kExitRows),
                         [](const ::testing::TestParamInfo<ExitRow>& info) { return info.param.quirk; });

struct AnswerRow {
  const char* quirk;
  const char* typed;  // the line typed at the question
  int exit_code;
  bool written;
};

void PrintTo(const AnswerRow& row, std::ostream* out) { *out << row.quirk; }

class TransferAnswerTest : public TransferToolTest, public ::testing::WithParamInterface<AnswerRow> {};

// On a terminal the install asks and reads the answer: only "y" or "yes"
// (any case) goes on. The terminal is a pseudo-terminal made by script(1),
// which passes the typed line on.
TEST_P(TransferAnswerTest, OnlyYesOnATerminalInstalls) {
  const std::string package = Out("plan.SPX");
  ASSERT_EQ(Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8", "--title", "p",
                  "--program", from_, package}).exit_code, 0);
  const fs::path file = work_.path() / "Arvel/Preferences/SMR/stages$asked.8";
  const std::string command =
      std::string(VANTREL_TOOL_PATH) + " plan install " + package + " --pool asked --class SMR --program " + to_;
  const ProcessResult result = testing::RunProcess(
      {"/bin/sh", "-c", "printf '%s\\n' \"$1\" | \"$0\" -qec \"$2\" /dev/null", testing::FindProgram("script"),
       GetParam().typed, command});
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("Install this session plan? [y/N] "));
  EXPECT_EQ(fs::exists(file), GetParam().written);
}

const AnswerRow kAnswerRows[] = {
    {"Yes", "y", 0, true},
    {"YesInCapitals", "YES", 0, true},
    {"No", "n", 6, false},
    {"JustReturn", "", 6, false},
    {"SomethingElse", "sure", 6, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, TransferAnswerTest, ::testing::ValuesIn(kAnswerRows),
                         [](const ::testing::TestParamInfo<AnswerRow>& info) { return info.param.quirk; });

TEST(TransferToolHelp, ListsEveryExitCode) {
  for (const char* group : {"presets", "plan"}) {
    const ProcessResult help = testing::RunProcess({VANTREL_TOOL_PATH, group, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* code : {"  0   installed", "  2   nothing needed", "  3   refused as incompatible",
                             "  4   bad package", "  5   cannot write", "  6   not confirmed",
                             "  64  wrong command line", "unless --data"}) {
      EXPECT_THAT(help.out, HasSubstr(code)) << group;
    }
  }
}

// ---- --json ----

// One row per command and outcome: exactly one document on standard
// output, whatever the outcome, with the exit code, the outcome's name and
// the message the plain command tells; nothing on standard error.
struct JsonRow {
  const char* quirk;
  std::vector<std::string> args;  // as ExitRow, and "@C" a package of changed SMR presets, "@O" a new file
  int exit_code;
  const char* outcome;
  const char* message;  // part of the message
  bool backup = false;  // the install kept a backup (of replaced files, or listing new ones), so it names it
};

void PrintTo(const JsonRow& row, std::ostream* out) { *out << row.quirk; }

class TransferJsonTest : public TransferToolTest, public ::testing::WithParamInterface<JsonRow> {};

TEST_P(TransferJsonTest, GivesOneDocumentWithTheOutcome) {
  const std::map<std::string, std::string> files = {
      {"@S", Out("smr.SPX")}, {"@X", Out("exp.SPX")},  {"@A", Out("at.PRX")}, {"@M", Out("smr.PRX")},
      {"@C", Out("c.PRX")},   {"@T", Out("text.PRX")}, {"@O", Out("new.PRX")}, {"@P", to_}, {"@F", from_}};
  ASSERT_EQ(Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8", "--title", "p",
                  "--program", from_, files.at("@S")}).exit_code, 0);
  ASSERT_EQ(Tool({"plan", "export", "--client", "Morgan-P", "--class", "EXP", "--layout", "8x", "--title", "p",
                  "--program", from_, files.at("@X")}).exit_code, 0);
  ASSERT_EQ(Tool({"presets", "export", "--class", "AT", "--layouts", "5", "--title", "a", "--program", from_,
                  files.at("@A")}).exit_code, 0);
  ASSERT_EQ(Tool({"presets", "export", "--class", "SMR", "--layouts", "5", "--title", "s", "--program", from_,
                  files.at("@M")}).exit_code, 0);
  ASSERT_EQ(Tool({"presets", "export", "--class", "SMR", "--layouts", "8", "--title", "c", "--program", from_,
                  files.at("@C")}).exit_code, 0);
  work_.Write("text.PRX", "not a package\n");

  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(files.count(arg) ? files.at(arg) : arg);
  const ProcessResult result = Tool(args);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  JsonValue document;
  ASSERT_NO_THROW(document = ParseJson(result.out)) << result.out;
  EXPECT_EQ(document["command"].String(), args[0] + " " + args[1]);
  EXPECT_EQ(document["exit"].Integer(), GetParam().exit_code);
  EXPECT_EQ(document["outcome"].String(), GetParam().outcome);
  EXPECT_THAT(document["message"].String(), HasSubstr(GetParam().message));
  // A usage error's message is the problem, not the usage list after it.
  EXPECT_THAT(document["message"].String(), ::testing::Not(HasSubstr("usage:")));
  if (args[1] != "export" && !GetParam().backup) EXPECT_TRUE(document["backup"].IsNull());
  if (GetParam().backup) {
    ASSERT_FALSE(document["backup"].IsNull());
    EXPECT_TRUE(fs::is_regular_file(document["backup"].String())) << document["backup"].String();
    EXPECT_THAT(document["backup"].String(), HasSubstr("Backups"));
  }
}

const JsonRow kJsonRows[] = {
    {"PresetDiff", {"presets", "diff", "@C", "--class", "SMR", "--program", "@P", "--json"}, 0, "would_install", ""},
    {"PresetInstall", {"presets", "install", "--json", "@C", "--class", "SMR", "--program", "@P", "--yes"}, 0,
     "installed", "Installing Presets: Success updating presets", true},
    {"PresetDryRun", {"presets", "install", "@C", "--class", "SMR", "--program", "@P", "--dry-run", "--json"}, 0,
     "would_install", ""},
    {"PresetsAlreadyThere", {"presets", "install", "@M", "--class", "SMR", "--program", "@P", "--yes", "--json"}, 2,
     "nothing_needed", "Installing Presets: No presets needed installation!"},
    {"PresetsIntoAnIncompatibleClass",
     {"presets", "install", "@A", "--class", "SMR", "--program", "@P", "--yes", "--json"}, 3, "refused",
     "Installing Presets: Improper format for presets"},
    {"TextFileAsPresetPackage", {"presets", "diff", "@T", "--class", "SMR", "--program", "@P", "--json"}, 4,
     "bad_package", "Installing Presets: Invalid file format"},
    {"PresetInstallWithoutTerminalOrYes", {"presets", "install", "@C", "--class", "SMR", "--program", "@P", "--json"},
     64, "usage", "standard input is not a terminal"},
    {"UnknownClass", {"presets", "diff", "@M", "--class", "ABC", "--program", "@P", "--json"}, 64, "usage",
     "--class must be SMR, AT or EXP"},
    {"PresetExport", {"presets", "export", "--class", "SMR", "--layouts", "5,8", "--title", "t", "--program", "@F",
                      "@O", "--json"}, 0, "written", "Creating Installable Presets: Success! \n("},
    {"PresetExportOfALayoutOutsideTheCatalogue",
     {"presets", "export", "--class", "SMR", "--layouts", "77", "--title", "t", "--program", "@F", "@O", "--json"}, 64,
     "usage", "\"77\" is not a layout of this installation"},
    {"PlanDiff", {"plan", "diff", "@S", "--class", "SMR", "--default", "--program", "@P", "--json"}, 0,
     "would_install", ""},
    {"PlanInstall", {"plan", "install", "@S", "--class", "SMR", "--pool", "x", "--program", "@P", "--yes", "--json"},
     0, "installed",
     "Installing Session Plan: Success (SMR layout 8 )\n\nThe install can be undone from Backups\\", true},
    {"PlanIntoAnIncompatibleClass",
     {"plan", "install", "@S", "--class", "AT", "--default", "--program", "@P", "--yes", "--json"}, 3, "refused",
     "Installing Session Plan: Improper format for session plan"},
    {"PlanOfALayoutTheClassHasNoPresetsFor",
     {"plan", "diff", "@X", "--class", "SMR", "--pool", "x", "--program", "@P", "--json"}, 3, "refused",
     "Not supported in this configuration of Arvel"},
    {"PlanIntoAClientWithoutTheClassFolder",
     {"plan", "install", "@X", "--class", "EXP", "--client", "mfischer", "--program", "@P", "--yes", "--json"}, 5,
     "cannot_write", "Installing Session Plan: These files could not be written:"},
    {"NoSuchClient", {"plan", "diff", "@S", "--class", "SMR", "--client", "nobody", "--program", "@P", "--json"}, 1,
     "failed", "there is no client nobody"},
    {"PresetPackageAsSessionPlan", {"plan", "diff", "@M", "--class", "SMR", "--default", "--program", "@P", "--json"},
     4, "bad_package", "Installing Session Plan: Invalid file format"},
    {"PlanExport", {"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8", "--title", "t",
                    "--program", "@F", "@O", "--json"}, 0, "written", "Creating Installable Session Plan: Success!"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TransferJsonTest, ::testing::ValuesIn(kJsonRows),
                         [](const ::testing::TestParamInfo<JsonRow>& info) { return info.param.quirk; });

// ---- A write that fails after the backup ----

// One row per install and output form. The tool runs under a file-size
// limit that its small backup archive fits and the file it then rewrites
// does not, so the backup is written and the install's own write fails (no
// permissions involved: it holds for root too). Never half an install: every
// file is put back as it was (the small preset file too), the message says
// so, and the archive of an install that did not happen is gone again, so
// neither the plain output nor the JSON document names a backup.
struct LateFailureRow {
  const char* quirk;
  bool presets;  // else a session plan
  bool json;
};

void PrintTo(const LateFailureRow& row, std::ostream* out) { *out << row.quirk; }

class TransferLateFailureTest : public TransferToolTest, public ::testing::WithParamInterface<LateFailureRow> {
 protected:
  // The tool under a limit of 128 blocks of the shell's unit (512 bytes or
  // 1 KiB): at least 64 KiB, at most 128 KiB per file.
  static ProcessResult LimitedTool(std::vector<std::string> args) {
    args.insert(args.begin(), {"/bin/sh", "-c", "ulimit -f 128 && exec \"$0\" \"$@\"", VANTREL_TOOL_PATH});
    return testing::RunProcess(args, {{"DISPLAY", ""}});
  }
};

TEST_P(TransferLateFailureTest, AWriteThatFailsAfterTheBackupPutsEveryFileBack) {
#ifdef _WIN32
  GTEST_SKIP() << "the file-size limit is a POSIX shell's";
#else
  const LateFailureRow& row = GetParam();
  const std::string package = Out(row.presets ? "big.PRX" : "big.SPX");
  // The file that cannot be written is far above the limit; the other
  // preset file is small and could be written.
  const std::string big_file = to_ + (row.presets ? "/Preferences/SMR/presets.8" : "/Preferences/SMR/stages.8");
  const std::map<std::string, std::string> before = Snapshot(to_);
  std::vector<std::string> args;
  if (row.presets) {
    formats::ConfigDict five = Values(ReadFileBytes(to_ + "/Preferences/SMR/presets.5"));
    five.Set("baseline.duration", "555");
    formats::ConfigDict eight = Values(ReadFileBytes(big_file));
    eight.Set("baseline.notes", std::string(300000, 'x'));
    transfer::WritePresetPackage(package, {{"Big", false}, "SMR", {{"5", five}, {"8", eight}}});
    args = {"presets", "install", package, "--class", "SMR", "--program", to_, "--yes"};
  } else {
    transfer::WriteSessionPlanPackage(package, {{"Big", false}, "SMR", "8",
                                                std::vector<std::string>(30000, "1\tStage\t60\n")});
    args = {"plan", "install", package, "--class", "SMR", "--default", "--program", to_, "--yes"};
  }
  if (row.json) args.push_back("--json");

  const ProcessResult result = LimitedTool(args);
  EXPECT_EQ(result.exit_code, 5) << result.out << result.err;
  std::string message;
  if (row.json) {
    EXPECT_EQ(result.err, "");
    JsonValue document;
    ASSERT_NO_THROW(document = ParseJson(result.out)) << result.out;
    EXPECT_EQ(document["outcome"].String(), "cannot_write");
    EXPECT_TRUE(document["backup"].IsNull()) << result.out;
    message = document["message"].String();
  } else {
    EXPECT_EQ(result.out.find("backup: "), std::string::npos) << result.out;
    message = result.err;
  }
  const std::string title = row.presets ? "Installing Presets: " : "Installing Session Plan: ";
  EXPECT_THAT(message, HasSubstr(title + "These files could not be written:"));
  EXPECT_THAT(message, HasSubstr(fs::path(big_file).filename().string()));
  EXPECT_THAT(message, HasSubstr("The installation was put back as it was before; nothing was changed."));
  std::map<std::string, std::string> after = Snapshot(to_);
  std::erase_if(after, [](const auto& file) { return file.first.starts_with("Backups"); });
  std::map<std::string, std::string> expected = before;
  std::erase_if(expected, [](const auto& file) { return file.first.starts_with("Backups"); });
  EXPECT_EQ(after, expected);
  EXPECT_TRUE(!fs::exists(fs::path(to_) / "Backups") || fs::is_empty(fs::path(to_) / "Backups"));
#endif
}

const LateFailureRow kLateFailureRows[] = {
    {"PresetInstall", true, false},
    {"PresetInstallAsJson", true, true},
    {"PlanInstall", false, false},
    {"PlanInstallAsJson", false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, TransferLateFailureTest, ::testing::ValuesIn(kLateFailureRows),
                         [](const ::testing::TestParamInfo<LateFailureRow>& info) { return info.param.quirk; });

// "--json" after an option that takes a value is that value, not the switch.
TEST_F(TransferToolTest, JsonAsAnOptionsValueIsOnlyText) {
  const std::string package = Out("title.PRX");
  const ProcessResult exported = Tool({"presets", "export", "--class", "SMR", "--layouts", "5", "--title", "--json",
                                       "--program", from_, package});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.out.find('{'), std::string::npos) << exported.out;
  const ProcessResult shown = Tool({"package", "show", "--json", package});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(ParseJson(shown.out)["package"]["title"].String(), "--json");
}

// The document and the plain diff are printed from the same plan: the same
// files, the same values changed and added, the same counts.
TEST_F(TransferToolTest, PresetJsonCarriesTheFactsOfThePlainDiff) {
  const std::string package = Out("moved.PRX");
  ASSERT_EQ(Tool({"presets", "export", "--class", "SMR", "--layouts", "8,5,14ab", "--title", "Moved presets",
                  "--program", from_, package}).exit_code, 0);
  const std::vector<std::string> args = {"presets", "diff", package, "--class", "SMR", "--program", to_};
  const ProcessResult plain = Tool(args);
  std::vector<std::string> json_args = args;
  json_args.push_back("--json");
  const ProcessResult json = Tool(json_args);
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const ClaimedDiff claimed = ParseDiff(plain.out);
  const JsonValue document = ParseJson(json.out);
  EXPECT_EQ(document["package"]["title"].String(), "Moved presets");
  EXPECT_EQ(document["package"]["class"].String(), "SMR");
  EXPECT_EQ(document["class"].String(), "SMR");
  EXPECT_FALSE(document["dry_run"].boolean);

  ClaimedDiff from_json;
  std::set<std::string> kept_files;
  for (const JsonValue& file : document["files"].items) {
    if (file["action"].String() == "rewrite") from_json.files.insert(file["path"].String());
    if (file["action"].String() == "keep") kept_files.insert(file["path"].String());
  }
  std::size_t comments = 0;
  for (const JsonValue& layout : document["layouts"].items) {
    if (layout["action"].String() != "rewrite") continue;
    std::map<std::string, std::string>& values = from_json.values[layout["path"].String()];
    for (const JsonValue& change : layout["changed"].items) values[change["key"].String()] = change["to"].String();
    for (const JsonValue& added : layout["added"].items) values[added["key"].String()] = added["value"].String();
    EXPECT_EQ(layout["changed"].items.size(), 1u);
    EXPECT_EQ(layout["changed"].items[0]["from"].String(), "180");
    EXPECT_EQ(layout["kept"].Integer(), 20);
    comments += layout["comments_dropped"].Integer();
  }
  EXPECT_EQ(from_json.files, claimed.files);
  EXPECT_EQ(from_json.values, claimed.values);
  EXPECT_EQ(comments, 1u);  // as the plain diff says: "its 1 comment line"
  // Layout 5: every value the same, so its file is kept.
  EXPECT_EQ(std::count_if(kept_files.begin(), kept_files.end(),
                          [](const std::string& path) { return path.ends_with("presets.5"); }),
            1)
      << json.out;
}

TEST_F(TransferToolTest, PlanJsonCarriesTheLinesOfThePlainDiff) {
  const std::string package = Out("plan.SPX");
  ASSERT_EQ(Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8", "--title", "Beta plan 2",
                  "--program", from_, package}).exit_code, 0);
  for (const std::vector<std::string>& way : {std::vector<std::string>{"--default"},
                                              std::vector<std::string>{"--pool", "new one"}}) {
    std::vector<std::string> args = {"plan", "diff", package, "--class", "SMR", "--program", to_};
    args.insert(args.end(), way.begin(), way.end());
    const ProcessResult plain = Tool(args);
    args.push_back("--json");
    const ProcessResult json = Tool(args);
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const JsonValue document = ParseJson(json.out);
    std::vector<std::string> plain_lines;
    for (const std::string& line : Lines(plain.out)) {
      if (line.starts_with("  ") || line.starts_with("- ") || line.starts_with("+ ")) plain_lines.push_back(line);
    }
    std::vector<std::string> json_lines;
    for (const JsonValue& line : document["stages"].items) {
      const std::string& change = line["change"].String();
      json_lines.push_back((change == "kept" ? "  " : change == "removed" ? "- " : "+ ") + line["line"].String());
    }
    EXPECT_EQ(json_lines, plain_lines);
    const bool exists = way[0] == "--default";
    EXPECT_THAT(plain.out, HasSubstr("destination: " + document["destination"]["path"].String() +
                                     (exists ? " (exists, would be replaced)" : " (new file)")));
    EXPECT_EQ(document["destination"]["exists"].boolean, exists);
    ASSERT_EQ(document["files"].items.size(), 1u);
    EXPECT_EQ(document["files"].items[0]["action"].String(), exists ? "rewrite" : "create");
    EXPECT_EQ(document["package"]["layout"].String(), "8");
  }
}

// Hostile text from a package: quotes, backslashes, control bytes and host
// bytes outside ASCII in the title and in the values. The document is
// valid JSON all the same and gives the text as the plain output shows it
// (host bytes as their characters).
TEST_F(TransferToolTest, HostileTextInAPackageStillGivesValidJson) {
  const std::string hostile = "Caf\xe9 \"q\" \\ \x01\x1b[2J \x93x\x94";
  const std::string hostile_utf8 = platform::HostToUtf8(hostile);
  transfer::PresetPackage presets;
  presets.title = {hostile, false};
  presets.pclass = "SMR";
  formats::ConfigDict values;
  values.Set("baseline.duration", hostile);
  presets.layouts.emplace_back("8", std::move(values));
  transfer::WritePresetPackage(Out("hostile.PRX"), presets);
  transfer::SessionPlanPackage plan;
  plan.title = {"\xe2\x80\x9c" "Beta\" \\ \x01" "\xe2\x80\x9d", true};
  plan.pclass = "SMR";
  plan.layout = "8";
  plan.stage = {"1 " + hostile + "\n", "2\n"};
  transfer::WriteSessionPlanPackage(Out("hostile.SPX"), plan);

  const ProcessResult presets_json =
      Tool({"presets", "diff", Out("hostile.PRX"), "--class", "SMR", "--program", to_, "--json"});
  ASSERT_EQ(presets_json.exit_code, 0) << presets_json.out;
  JsonValue document;
  ASSERT_NO_THROW(document = ParseJson(presets_json.out)) << presets_json.out;
  EXPECT_EQ(document["package"]["title"].String(), hostile_utf8);
  ASSERT_EQ(document["layouts"].items.size(), 1u);
  EXPECT_EQ(document["layouts"].items[0]["changed"].items.at(0)["to"].String(), hostile_utf8);

  const ProcessResult plan_json =
      Tool({"plan", "diff", Out("hostile.SPX"), "--class", "SMR", "--default", "--program", to_, "--json"});
  ASSERT_EQ(plan_json.exit_code, 0) << plan_json.out;
  ASSERT_NO_THROW(document = ParseJson(plan_json.out)) << plan_json.out;
  EXPECT_EQ(document["package"]["title"].String(), plan.title.data);
  bool found = false;
  for (const JsonValue& line : document["stages"].items) found = found || line["line"].String() == "1 " + hostile_utf8;
  EXPECT_TRUE(found) << plan_json.out;
}

// With --json the question still goes to standard error, outside the
// document, and is answered there.
TEST_F(TransferToolTest, JsonInstallAsksOnStandardErrorOutsideTheDocument) {
  const std::string package = Out("plan.SPX");
  ASSERT_EQ(Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8", "--title", "p",
                  "--program", from_, package}).exit_code, 0);
  const std::string document = Out("document.json");
  const std::string command = std::string(VANTREL_TOOL_PATH) + " plan install " + package +
                              " --pool asked --class SMR --program " + to_ + " --json > " + document;
  const ProcessResult result = testing::RunProcess(
      {"/bin/sh", "-c", "printf 'y\\n' | \"$0\" -qec \"$1\" /dev/null", testing::FindProgram("script"), command});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("Install this session plan? [y/N] "));
  const JsonValue parsed = ParseJson(ReadFileBytes(document));
  EXPECT_EQ(parsed["outcome"].String(), "installed");
  EXPECT_TRUE(fs::exists(work_.path() / "Arvel/Preferences/SMR/stages$asked.8"));
}

// Comparing a package with the installation shows its progress on
// standard error when that is a terminal (script(1) makes one) and wipes it;
// a pipe gets nothing (the exit rows compare standard error).
TEST_F(TransferToolTest, PresetDiffShowsProgressOnATerminalOnly) {
  const std::string package = Out("moved.PRX");
  ASSERT_EQ(Tool({"presets", "export", "--class", "SMR", "--layouts", "8,5", "--title", "m", "--program", from_,
                  package}).exit_code, 0);
  const ProcessResult piped = Tool({"presets", "diff", package, "--class", "SMR", "--program", to_});
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.err, "");

  const std::string command = std::string(VANTREL_TOOL_PATH) + " presets diff " + package +
                              " --class SMR --program " + to_ + " --json > /dev/null";
  const ProcessResult shown = testing::RunProcess(
      {"/bin/sh", "-c", "\"$0\" -qec \"$1\" /dev/null < /dev/null", testing::FindProgram("script"), command});
  ASSERT_EQ(shown.exit_code, 0) << shown.out;
  const std::size_t last = shown.out.rfind("\rComparing presets: 100% (");
  ASSERT_NE(last, std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\rComparing presets: 0% (0 of "), std::string::npos) << shown.out;
  const std::size_t end = shown.out.find(')', last);
  ASSERT_NE(end, std::string::npos);
  const std::string wipe = "\r" + std::string(end - last, ' ') + "\r";
  EXPECT_NE(shown.out.find(wipe, end), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace vantrel
