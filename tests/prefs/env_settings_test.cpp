// The host's path settings at start-up, on real temporary folders.

#include "prefs/env_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "definitions_support.h"
#include "prefs/my_prefs.h"
#include "support/temp_dir.h"

namespace vantrel::prefs {
namespace {

using testing::B;
using testing::Def;
using testing::Dict;
using testing::Names;
using testing::Page;
using testing::RecordingReporter;
using testing::TempDir;
using testing::WriteDefinitions;

// Builds the paths page from kPathSettings. Each setting's name, with underscores turned into
// blanks, becomes an allowed string setting with an empty default and that same name as its
// comment.
StreamValue PathsPage(const std::string& file = "paths.nin") {
  StreamValue allowed = StreamValue::Dict();
  for (const PathSetting& row : kPathSettings) {
    std::string name = row.setting;
    // Allowed names use blanks where value files use underscores; for example Client_info is
    // defined as "Client info", and the merge maps one to the other.
    std::replace(name.begin(), name.end(), '_', ' ');
    allowed.Set(B(name), Def("string", B(""), name));
  }
  // The order is written out by hand with underscore names, so it must be kept in step with
  // kPathSettings.
  return Page(file, Names({"Client_info", "Client_raw_data", "Client_archives", "PrintDir", "ExportDir", "ResultsDir"}),
              StreamValue::Dict(), allowed);
}

// Fixture for ReadSomeEnvSettings on a temporary program folder with empty value and definition
// folders. Each test writes only the definitions and values it needs, then inspects what the
// recording reporter collected.
class EnvSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("Arvel/Preferences/Settings/.keep", "");
    dir_.Write("Arvel/BIN/SETTINGS/.keep", "");
  }
  // Reading sets the errors-ignored switch (see the first test), so it is turned back on for the
  // next test.
  void TearDown() override { SetValidationMessages(ValidationMessages::kShown); }
  std::string Program() const { return (dir_ / "Arvel").string(); }
  std::string Host(const std::string& relative) const { return (dir_ / relative).string(); }
  // Writes a definition file that holds only the paths page, under the key 01Paths.
  void DefinePaths() { WriteDefinitions(Host("Arvel/BIN/SETTINGS/prefdict.pkl"), Dict({{"01Paths", PathsPage()}})); }
  // Writes the paths page's value file with these lines.
  void Paths(const std::string& lines) { dir_.Write("Arvel/Preferences/Settings/paths.nin", lines); }
  // Every call reads afresh from disk into the same reporter_, so messages add up across several
  // reads in one test.
  common::Edict Read() { return ReadSomeEnvSettings(Program(), reporter_); }

  TempDir dir_;
  RecordingReporter reporter_;
};

TEST_F(EnvSettingsTest, DefaultsWhenTheSettingsNameNothing) {
  DefinePaths();
  // A comment line, CRLF endings, and a Client_info that names a folder this test never creates;
  // the other five settings are absent from the file.
  Paths("# nothing set\r\nClient_info = C:\\Nowhere\\At\\All\r\n");
  const common::Edict edict = Read();
  EXPECT_EQ(edict.Text("PROGRAMPATH"), Program());
  // Client_info fails, so DATAPATH falls back to CLIENTS under the program folder, and RAWPATH
  // defaults to the same folder.
  EXPECT_EQ(edict.Text("DATAPATH"), Program() + "\\CLIENTS");
  EXPECT_EQ(edict.Text("RAWPATH"), Program() + "\\CLIENTS");
  EXPECT_EQ(edict.Text("ARCHIVES"), Program() + "\\ARCHIVES");
  EXPECT_EQ(edict.Text("EXPORTPATH"), Program() + "\\Export");
  EXPECT_EQ(edict.Text("PRINTPATH"), Program() + "\\Print");
  EXPECT_EQ(edict.Text("RESULTSPATH"), Program() + "\\Results");
  // IDPATH is a fixed drive root rather than a path under the program folder, and FIXFONT is not
  // set by this read.
  EXPECT_EQ(edict.Text("IDPATH"), "A:\\");
  EXPECT_FALSE(edict.Has("FIXFONT"));
  EXPECT_TRUE(ErrorsIgnored());
  // The other five are empty at their defaults, which is invalid too: one message.
  EXPECT_EQ(reporter_.invalid_paths, std::vector<std::string>{kInvalidDataPathsMessage});
  // Invalid paths are reported only through InvalidDataPaths; none of them counts as a settings
  // problem.
  EXPECT_TRUE(reporter_.problems.empty());
}

// One case of the Client_info folder check: what exists on disk, what is appended to the folder's
// path, and whether the value is taken.
struct PathRow {
  const char* name;
  const char* folder;         // created below the temporary folder ("" for none)
  const char* file;           // a file created there ("" for none)
  std::string suffix;         // appended to the folder's host path to give the setting
  bool valid;
  std::string expected_tail;  // what DATAPATH ends with, after the folder's host path
};

// Test output names each case instead of printing its fields.
void PrintTo(const PathRow& row, std::ostream* os) { *os << row.name; }

class PathRuleTest : public EnvSettingsTest, public ::testing::WithParamInterface<PathRow> {};

TEST_P(PathRuleTest, ClientInfo) {
  const PathRow& row = GetParam();
  // An empty folder or file field is detected by its first character; writing .keep creates the
  // folder.
  if (*row.folder != '\0') dir_.Write(std::string(row.folder) + "/.keep", "");
  // A plain file named Clients stands where the folder is expected.
  if (*row.file != '\0') dir_.Write(row.file, "not a folder");
  DefinePaths();
  std::string lines;
  // Writes every path setting: Client_info gets the case's path and all the others get the program
  // folder, which exists, so only Client_info can fail.
  for (const PathSetting& setting : kPathSettings) {
    const std::string value = std::string(setting.setting) == "Client_info" ? Host("Clients") + row.suffix
                                                                               : Host("Arvel");
    lines += std::string(setting.setting) + " = " + value + "\r\n";
  }
  dir_.Write("Arvel/.keep", "");
  Paths(lines);
  const common::Edict edict = Read();
  // When the value is valid, DATAPATH is the written value with one trailing backslash removed;
  // when it is invalid, DATAPATH takes the default and one message is sent.
  if (row.valid) {
    EXPECT_EQ(edict.Text("DATAPATH"), Host("Clients") + row.expected_tail);
    EXPECT_TRUE(reporter_.invalid_paths.empty());
  } else {
    EXPECT_EQ(edict.Text("DATAPATH"), Program() + "\\CLIENTS");
    EXPECT_EQ(reporter_.invalid_paths.size(), 1u);
  }
  // RAWPATH comes from its own setting and is unaffected by whether Client_info was taken.
  EXPECT_EQ(edict.Text("RAWPATH"), Host("Arvel"));
}

// With a suffix of two backslashes, only one is stripped, so DATAPATH keeps the other, which is
// expected_tail; a single backslash is removed entirely.
INSTANTIATE_TEST_SUITE_P(
    Rows, PathRuleTest,
    ::testing::Values(PathRow{"ExistingFolder", "Clients", "", "", true, ""},
                      PathRow{"TrailingBackslashRemoved", "Clients", "", "\\", true, ""},
                      PathRow{"OnlyOneOfTwoBackslashesRemoved", "Clients", "", "\\\\", true, "\\"},
                      PathRow{"MissingFolder", "", "", "", false, ""},
                      PathRow{"FileInsteadOfFolder", "", "Clients", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Two missing folders give one message, and both fall back to their defaults, while ResultsDir,
// which names an existing folder, keeps its value.
TEST_F(EnvSettingsTest, TwoInvalidSettingsGiveOneMessage) {
  dir_.Write("Arvel/Mine/.keep", "");
  Paths("ExportDir = " + Host("gone1") + "\r\nPrintDir = " + Host("gone2") + "\r\nResultsDir = " + Host("Arvel/Mine") +
        "\r\n");
  // A page that defines only these three, so that no empty default counts.
  StreamValue allowed = Dict({{"ExportDir", Def("string", B(""), "e")},
                              {"PrintDir", Def("string", B(""), "p")},
                              {"ResultsDir", Def("string", B(""), "r")}});
  WriteDefinitions(Host("Arvel/BIN/SETTINGS/prefdict.pkl"),
                   Dict({{"01Paths", Page("paths.nin", Names({"ExportDir", "PrintDir", "ResultsDir"}),
                                          StreamValue::Dict(), allowed)}}));
  const common::Edict edict = Read();
  EXPECT_EQ(reporter_.invalid_paths.size(), 1u);
  EXPECT_EQ(edict.Text("EXPORTPATH"), Program() + "\\Export");
  EXPECT_EQ(edict.Text("PRINTPATH"), Program() + "\\Print");
  EXPECT_EQ(edict.Text("RESULTSPATH"), Host("Arvel/Mine"));
}

// A second definition file, configdict.pkl, with its value file config.nin in the definition
// folder, also supplies Client_info. Its value replaces the one from paths.nin, and only that
// value is checked as a folder.
TEST_F(EnvSettingsTest, ConfigdictValueWinsAndIsTheOneTested) {
  dir_.Write("Elsewhere/.keep", "");
  const StreamValue one = Dict({{"Client info", Def("string", B(""), "Client records")}});
  WriteDefinitions(Host("Arvel/BIN/SETTINGS/prefdict.pkl"),
                   Dict({{"01Paths", Page("paths.nin", Names({"Client_info"}), StreamValue::Dict(), one)}}));
  WriteDefinitions(Host("Arvel/BIN/SETTINGS/configdict.pkl"),
                   Dict({{"01Config", Page("config.nin", Names({"Client_info"}), StreamValue::Dict(), one)}}));
  // paths.nin names a folder that is never created; had this value been the one checked, an
  // invalid-paths message would follow.
  Paths("Client_info = " + Host("missing") + "\r\n");
  dir_.Write("Arvel/BIN/SETTINGS/config.nin", "Client_info = " + Host("Elsewhere") + "\r\n");
  const common::Edict edict = Read();
  EXPECT_EQ(edict.Text("DATAPATH"), Host("Elsewhere"));
  // SettingText reads the merged setting by its underscore name.
  EXPECT_EQ(SettingText(edict, "Client_info"), Host("Elsewhere"));
  EXPECT_TRUE(reporter_.invalid_paths.empty());
}

// No paths.nin is written beforehand; the read must create it with every setting at its empty
// default.
TEST_F(EnvSettingsTest, MissingValueFileIsCreatedDuringTheStart) {
  DefinePaths();
  (void)Read();
  // An empty default is written as the name and " = " followed directly by CRLF.
  EXPECT_NE(dir_.Read("Arvel/Preferences/Settings/paths.nin").find("ExportDir = \r\n"), std::string::npos);
}

// Without prefdict.pkl the settings dictionary still exists but is empty, the path defaults apply,
// and the failure is one settings problem that names the file.
TEST_F(EnvSettingsTest, MissingPrefdictGivesEmptySettingsAndOneProblem) {
  const common::Edict edict = Read();
  ASSERT_NE(edict.Settings(), nullptr);
  EXPECT_EQ(edict.Settings()->size(), 0u);
  // DATAPATH takes its default without an invalid-paths message, because no Client_info value
  // exists to test.
  EXPECT_EQ(edict.Text("DATAPATH"), Program() + "\\CLIENTS");
  ASSERT_EQ(reporter_.problems.size(), 1u);
  EXPECT_NE(reporter_.problems[0].find("prefdict.pkl"), std::string::npos);
  EXPECT_TRUE(reporter_.invalid_paths.empty());
}

// Two pages share Client_info, and each of their value files holds a line without an equals sign.
TEST_F(EnvSettingsTest, PageThatCannotBeReadIsNamedOnceAndTakesItsDefaults) {
  dir_.Write("Data/.keep", "");
  // The default itself names an existing folder, so a page that falls back to its defaults still
  // gives a valid DATAPATH.
  const StreamValue allowed = Dict({{"Client info", Def("string", B(Host("Data")), "Client records")}});
  WriteDefinitions(Host("Arvel/BIN/SETTINGS/prefdict.pkl"),
                   Dict({{"01Paths", Page("paths.nin", Names({"Client_info"}), StreamValue::Dict(), allowed)},
                         {"02Other", Page("other.nin", Names({"Client_info"}), StreamValue::Dict(), allowed)}}));
  // The valid first line is lost as well: once any line fails to parse, the whole page takes its
  // defaults.
  Paths("Client_info = " + Host("Arvel") + "\r\nno equals\r\n");
  dir_.Write("Arvel/Preferences/Settings/other.nin", "also broken\r\n");
  const common::Edict edict = Read();
  EXPECT_EQ(edict.Text("DATAPATH"), Host("Data"));
  // Both failing files are named in a single problem, together with the text of the line that
  // failed.
  ASSERT_EQ(reporter_.problems.size(), 1u);
  EXPECT_NE(reporter_.problems[0].find("paths.nin"), std::string::npos);
  EXPECT_NE(reporter_.problems[0].find("other.nin"), std::string::npos);
  EXPECT_NE(reporter_.problems[0].find("Could not parse line \"no equals\""), std::string::npos);
}

}  // namespace
}  // namespace vantrel::prefs
