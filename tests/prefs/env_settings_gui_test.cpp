// The start-up's preference messages, shown on real Tk widgets.

#include <gtest/gtest.h>

#include "definitions_support.h"
#include "prefs/env_settings.h"
#include "prefs/my_prefs.h"
#include "prefs/ui/gui_reporter.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"

namespace vantrel::prefs {
namespace {

using testing::B;
using testing::Def;
using testing::DialogDriver;
using testing::Dict;
using testing::FakeNativeDialogs;
using testing::Names;
using testing::Page;
using testing::ScriptedResponder;
using testing::TempDir;
using testing::WriteDefinitions;

// Fixture on a live interpreter with a program folder that holds empty value and definition
// subfolders and one paths page. The page's two folder settings name folders that are never
// created, and its integer setting holds a word, so one start-up read meets both kinds of bad
// value.
class EnvSettingsGuiTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_.Write("Arvel/Preferences/Settings/.keep", "");
    dir_.Write("Arvel/BIN/SETTINGS/.keep", "");
    const StreamValue allowed = Dict({{"ExportDir", Def("string", B(""), "Exports")},
                                      {"PrintDir", Def("string", B(""), "Prints")},
                                      {"Timeout", Def("integer", StreamValue::Int(3), "Seconds to wait")}});
    WriteDefinitions((dir_ / "Arvel/BIN/SETTINGS/prefdict.pkl").string(),
                     Dict({{"01Paths", Page("paths.nin", Names({"ExportDir", "PrintDir", "Timeout"}),
                                            StreamValue::Dict(), allowed)}}));
    dir_.Write("Arvel/Preferences/Settings/paths.nin",
               "ExportDir = " + (dir_ / "gone1").string() + "\r\nPrintDir = " + (dir_ / "gone2").string() +
                   "\r\nTimeout = soon\r\n");
  }
  // Validation messages are a switch kept outside any fixture, and the start-up read changes it,
  // so it is turned back on before the next test runs.
  void TearDown() override {
    SetValidationMessages(ValidationMessages::kShown);
    GuiTest::TearDown();
  }
  std::string Program() const { return (dir_ / "Arvel").string(); }
  TempDir dir_;
};

// Runs the dialog test once for each way of dismissing the dialog, each given as a function that
// acts on the open dialog.
class InvalidPathsDialogTest : public EnvSettingsGuiTest,
                               public ::testing::WithParamInterface<std::function<void(DialogDriver&)>> {};

TEST_P(InvalidPathsDialogTest, TwoInvalidSettingsShowOneDialogOverTheRoot) {
  FakeNativeDialogs natives;  // any message box would fail the test
  tk::ScopedNativeDialogs scoped(natives);
  ScriptedResponder responder;
  // This step runs while the dialog is up, so the title, text and buttons are checked on the real
  // widget before the parameter dismisses it.
  responder.Then([](DialogDriver& d) {
    EXPECT_EQ(d.Title(), "");
    EXPECT_EQ(d.Text(), "Error: Some user datapaths invalid and set to local directories");
    EXPECT_EQ(d.ButtonLabels(), std::vector<std::string>{"OK"});
    EXPECT_EQ(d.DefaultButton(), "OK");
    testing::Screenshot("invalid_paths");
    GetParam()(d);
  });
  GuiPrefsReporter reporter(interp());
  // Both missing folders are replaced by defaults under the program folder, joined with a
  // backslash whatever the host's own separator is.
  const common::Edict edict = ReadSomeEnvSettings(Program(), reporter);
  // Two invalid paths still open only one dialog.
  EXPECT_EQ(responder.seen().size(), 1u);
  EXPECT_EQ(edict.Text("EXPORTPATH"), Program() + "\\Export");
  EXPECT_EQ(edict.Text("PRINTPATH"), Program() + "\\Print");
  // The bad Timeout raised no "Configuration Error" box: the start silences them.
  EXPECT_TRUE(natives.message_requests.empty());
}

// Pressing OK, pressing Return and closing the window are three separate cases; every other check
// in the test is the same for all three.
INSTANTIATE_TEST_SUITE_P(Ways, InvalidPathsDialogTest,
                         ::testing::Values([](DialogDriver& d) { d.Press("OK"); },
                                           [](DialogDriver& d) { d.PressReturn(); },
                                           [](DialogDriver& d) { d.Close(); }));

// The program folder has no definition folder, so the missing definition file becomes one error
// box titled Preference Settings, and the settings stay empty.
TEST_F(EnvSettingsGuiTest, MissingDefinitionsAreToldInOneMessageBox) {
  dir_.Write("Other/Arvel/.keep", "");
  FakeNativeDialogs natives;
  // The fake answers the expected message box with this queued reply.
  natives.message_answers.push_back("ok");
  tk::ScopedNativeDialogs scoped(natives);
  GuiPrefsReporter reporter(interp());
  const common::Edict edict = ReadSomeEnvSettings((dir_ / "Other/Arvel").string(), reporter);
  ASSERT_EQ(natives.message_requests.size(), 1u);
  EXPECT_EQ(natives.message_requests[0].title, "Preference Settings");
  EXPECT_EQ(natives.message_requests[0].icon, tk::MessageBoxIcon::kError);
  EXPECT_NE(natives.message_requests[0].message.find("prefdict.pkl"), std::string::npos);
  EXPECT_EQ(edict.Settings()->size(), 0u);
}

TEST_F(EnvSettingsGuiTest, ConfigurationErrorBoxWhenNotSilenced) {
  FakeNativeDialogs natives;
  natives.message_answers.push_back("ok");
  tk::ScopedNativeDialogs scoped(natives);
  GuiPrefsReporter reporter(interp());
  // The switch is turned on here, so the bad Timeout word gives a Configuration Error box, which
  // the start-up read does not.
  SetValidationMessages(ValidationMessages::kShown);
  // Calls PrefsDict directly, with the value folder and the definition folder given separately.
  const auto merged = PrefsDict("prefdict.pkl", reporter,
                                {.basepath = (dir_ / "Arvel/Preferences/Settings").string(),
                                 .deffilebase = (dir_ / "Arvel/BIN/SETTINGS").string()});
  ASSERT_TRUE(merged);
  ASSERT_EQ(natives.message_requests.size(), 1u);
  EXPECT_EQ(natives.message_requests[0].title, "Configuration Error");
  // The message is built from a fixed first line, the bad word, the setting's comment (not its
  // name) and a fixed last line, joined by newlines.
  EXPECT_EQ(natives.message_requests[0].message,
            "Error in configuration\nsoon is invalid for Seconds to wait\nPlease fix");
  EXPECT_EQ(natives.message_requests[0].type, tk::MessageBoxType::kOk);
}

}  // namespace
}  // namespace vantrel::prefs
