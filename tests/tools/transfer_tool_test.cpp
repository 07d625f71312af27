// The scripted transfers (vantrel-tool presets and plan), run as separate
// processes between two demo installations, without a display.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "demo/demo_installation.h"
#include "formats/settings_file.h"
#include "platform/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::ReadFileBytes;
using testing::TempDir;

// Every file below `folder`, relative path to exact bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path());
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

class TransferToolTest : public ::testing::Test {
 protected:
  // Two demo installations, "from" and "to", built once; each test gets its
  // own copy of "to".
  static void SetUpTestSuite() {
    dirs_ = new TempDir;
    from_ = demo::BuildDemoInstallation((dirs_->path() / "from").string()).drive_c + "/Arvel";
    pristine_to_ = demo::BuildDemoInstallation((dirs_->path() / "to").string()).drive_c + "/Arvel";
    // The exporting side's presets differ from the demo's: layout 8 gets a
    // new duration and a new option, layout 5 stays as it is.
    const fs::path presets8 = fs::path(from_) / "Preferences/SMR/presets.8";
    std::string text = ReadFileBytes(presets8);
    text.replace(text.find("Duration = 180"), 14, "Duration = 240");
    text += "[Cool down]\r\nMinutes = 4\r\n";
    std::ofstream(presets8, std::ios::binary) << text;
  }
  static void TearDownTestSuite() {
    delete dirs_;
    dirs_ = nullptr;
  }
  void SetUp() override {
    fs::copy(pristine_to_, work_.path() / "Arvel", fs::copy_options::recursive);
    to_ = (work_.path() / "Arvel").string();
  }

  static ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), VANTREL_TOOL_PATH);
    return testing::RunProcess(args, {{"DISPLAY", ""}});
  }
  std::string Out(const std::string& name) const { return (work_.path() / name).string(); }

  static TempDir* dirs_;
  static std::string from_;
  static std::string pristine_to_;
  TempDir work_;
  std::string to_;
};

TempDir* TransferToolTest::dirs_ = nullptr;
std::string TransferToolTest::from_;
std::string TransferToolTest::pristine_to_;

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

  std::set<std::string> rewritten;
  for (const auto& [relative, bytes] : after) {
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

// One row per outcome that writes nothing: the exit code, what the user is
// told, and the installation left byte for byte as it was.
struct ExitRow {
  const char* quirk;
  std::vector<std::string> args;  // "@P" the program folder, "@S" an SMR plan, "@X" an EXP plan,
                                  // "@A" an AT preset package, "@M" an SMR one, "@T" a text file
  int exit_code;
  const char* told;  // on standard error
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
  EXPECT_EQ(Snapshot(to_), before);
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
     "Installing Session Plan: Could not write the session plan"},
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

}  // namespace
}  // namespace vantrel
