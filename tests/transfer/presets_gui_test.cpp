// Preset export and install end to end on demo installations, through the
// real dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo/demo_installation.h"
#include "app/main_menu.h"
#include "clients/layouts.h"
#include "common/installation.h"
#include "common/installation_lock.h"
#include "folder_after_first_write.h"
#include "formats/settings_file.h"
#include "package_fixtures.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"
#include "transfer/backups.h"
#include "transfer/packages.h"
#include "transfer/presets.h"
#include "transfer/ui/actions.h"
#include "transfer/ui/preset_dialogs.h"

namespace vantrel::transfer {
namespace {

using testing::DialogDriver;
using testing::FakeNativeDialogs;
using testing::ScriptedResponder;
namespace fs = std::filesystem;

// One demo installation, addressed by host paths so that two can live side
// by side.
struct Installation {
  // Members are built in declaration order, so dir exists before this body writes the demo tree
  // into it. Each Installation owns its own temporary folder, which keeps A and B apart on disk.
  // program and edict are set only after the tree is built.
  Installation() {
    demo::BuildDemoInstallation(dir.path().string());
    program = (dir / "drive_c/Arvel").string();
    edict = app::StandaloneEdict(program);
  }
  // Builds a host path with forward slashes. For example, ("SMR", "8") gives program +
  // "/Preferences/SMR/presets.8". Error boxes name files in common::Installation's own spelling
  // instead, so tests that match box text use that spelling and not this one.
  std::string PresetFile(const std::string& pclass, const std::string& code) const {
    return program + "/Preferences/" + pclass + "/presets." + code;
  }
  // Drops any __filename entry, so that presets read from A, from B or from a plan compare by
  // their values alone and not by where they were read from.
  formats::ConfigDict Presets(const std::string& pclass, const std::string& code) const {
    formats::ConfigDict dict = formats::LoadConfig(PresetFile(pclass, code));
    dict.Erase("__filename");
    return dict;
  }
  // Every file under Preferences with its bytes.
  std::map<std::string, std::string> PreferenceFiles() const {
    // Keyed by full path in a sorted map. Comparing two snapshots therefore catches a changed
    // byte, a removed file and a newly created file alike.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(program + "/Preferences")) {
      if (entry.is_regular_file()) files[entry.path().string()] = testing::ReadFileBytes(entry.path());
    }
    return files;
  }
  // Lists only the names directly inside Export, without recursing. Tests compare the list before
  // and after a run to show that no package file was written.
  std::vector<std::string> ExportFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(program + "/Export")) names.push_back(entry.path().filename());
    return names;
  }

  testing::TempDir dir;
  std::string program;
  common::Edict edict;
};

// Returns the index of `code` among the layout codes, or the list's size if it is absent. The
// index is used as a listbox line. This relies on the code list and the name list shown in the
// dialog being in the same order.
int Position(const std::string& code) {
  const std::vector<std::string> codes = GetListOfLayouts(LayoutListMode::kCode);
  return static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
}

class PresetsGuiTest : public testing::GuiTest {
 protected:
  // The base harness is set up first, so the main window exists before any test opens a dialog.
  void SetUp() override {
    GuiTest::SetUp();
    // Runs before any test reads the layout lists that Position and the layout dialog depend on.
    clients::fixup_lookups(a_.program + "\\BIN\\Protocol\\seqdb.dat");
    // The clock fixed, so that the backup an install keeps has a known name.
    platform::SetClockForTesting([] { return platform::LocalTime{2026, 12, 17, 4, 45, 0, 4}; });
  }
  // Undoes SetUp in reverse order. The empty function restores the real clock, and the layout
  // catalogue is reset so the next test starts from a fresh one.
  void TearDown() override {
    platform::SetClockForTesting({});
    clients::ResetLayoutCatalogue();
    GuiTest::TearDown();
  }
  // The window every dialog in these tests is opened over, at 800 by 600.
  common::MainWindow Main() { return {MainWindow(), 800, 600}; }

  // Answers the protocol class question with `name` after checking its text.
  static std::function<void(DialogDriver&)> PickClass(std::string name, std::string text) {
    // Captures name and text by value, because the step runs later, when the dialog appears. It
    // checks the four buttons in their order. Passing "Cancel" as name is how a test backs out of
    // a class question.
    return [=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), "Choosing protocol class");
      EXPECT_EQ(dialog.Text(), text);
      EXPECT_EQ(dialog.ButtonLabels(),
                (std::vector<std::string>{"BetaSMR", "Alpha-Theta", "Experimental", "Cancel"}));
      dialog.Press(name);
    };
  }
  // For example, ("SMR", "Calmer baseline") gives "This SMR presets file : Calmer
  // baseline\n\nSelect Protocol Class of Presets to install". The class code is the package's own,
  // not the button that is pressed.
  static std::string InstallPrompt(const std::string& pclass, const std::string& title) {
    return "This " + pclass + " presets file : " + title + "\n\nSelect Protocol Class of Presets to install";
  }

  // A is the exporting side in most tests, and B is the installation that packages are installed
  // into.
  Installation a_;
  Installation b_;
  // Holds the answers queued for save, open and message boxes, and records each request made, so
  // tests can check titles, filters and texts afterwards.
  FakeNativeDialogs native_;
};

// The class question shown at the start of every export.
constexpr const char* kExportPrompt = "Select Protocol Class of Presets to Export";

TEST_F(PresetsGuiTest, ExportTwoLayoutsThenInstallIntoAnotherInstallationTwice) {
  tk::ScopedNativeDialogs scoped(native_);
  // The package is written into A's own Export folder, which is also the save dialog's starting
  // folder.
  const std::string package_path = a_.program + "/Export/calm.PRX";
  // B differs from A in layout 8: one value, one value in letter case only,
  // an option of its own, and two sections it lacks.
  platform::WriteTextSafely(b_.PresetFile("SMR", "8"),
                            "; B's own presets\n[Baseline]\nDuration = 999\nDescription = BASELINE FOR LAYOUT 8\n"
                            "Local = keep me\n");
  // The snapshot is taken after B's layout 8 was rewritten, so the backup check further down
  // compares against B's own text.
  const auto b_before = b_.PreferenceFiles();

  // Steps are consumed in order, one for each dialog that appears during the run.
  ScriptedResponder export_responder;
  export_responder.Then(PickClass("BetaSMR", kExportPrompt));
  export_responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), "Selecting layouts");
    EXPECT_EQ(dialog.Text(), "Select layouts desired in output file");
    EXPECT_EQ(dialog.ButtonLabels(), (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(dialog.DefaultButton(), "");
    EXPECT_EQ(dialog.Lines(), GetListOfLayouts(LayoutListMode::kName));
    // The list box must have keyboard focus as soon as the dialog opens.
    EXPECT_EQ(interp().Call({"focus"}).String(), dialog.parts().listbox);
    // A plain click on 8, then a control-click on 6r, adds 6r to the selection. SelectedLines
    // reports indices in list order, so 6r comes before 8.
    dialog.ClickLine(Position("8"));
    dialog.ClickLine(Position("6r"), DialogDriver::Modifier::kControl);  // SMR has no presets.6r
    EXPECT_EQ(dialog.SelectedLines(), (std::vector<int>{Position("6r"), Position("8")}));
    testing::Screenshot("presets-selecting-layouts");
    dialog.Press("OK");
  });
  export_responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), "Title");
    EXPECT_EQ(dialog.Text(), "Purpose for presets");
    EXPECT_EQ(dialog.DefaultButton(), "OK");
    // The purpose entry is 60 characters wide.
    EXPECT_EQ(interp().Call({dialog.parts().entry, "cget", "-width"}).Int(), 60);
    EXPECT_EQ(dialog.EntryText(), "");
    // The leading and trailing spaces are typed on purpose. The stored title below is "Calmer
    // baseline", so the export trims them.
    dialog.Type("  Calmer baseline ");
    testing::Screenshot("presets-title");
    dialog.PressReturn();
  });
  // One answer for the save dialog and one for the success box.
  native_.save_answers.push_back(package_path);
  native_.message_answers.push_back("ok");
  CreateInstallablePresets(Main(), a_.edict);

  ASSERT_EQ(native_.save_requests.size(), 1u);
  const tk::FileDialogRequest& save = native_.save_requests[0];
  EXPECT_EQ(save.title, "Select a filename to write PRX to");
  ASSERT_EQ(save.file_types.size(), 2u);
  EXPECT_EQ(save.file_types[0].description, "Installable Preset files");
  EXPECT_EQ(save.file_types[0].patterns, std::vector<std::string>{".PRX"});
  EXPECT_EQ(save.file_types[1].description, "All files");
  EXPECT_EQ(save.file_types[1].patterns, std::vector<std::string>{"*"});
  EXPECT_EQ(save.default_extension, ".PRX");
  EXPECT_EQ(fs::path(save.initial_dir), fs::path(a_.program + "/Export"));
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].title, "Creating Installable Presets");
  EXPECT_EQ(native_.message_requests[0].message, "Success! \n(" + package_path + ")");
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kInfo);

  // Only layout 8 is packed, because SMR has no presets.6r. Its values equal A's file as read. The
  // title flag is false here and true in the accented-title tests further down.
  const PresetPackage package = ReadPresetPackage(package_path);
  EXPECT_EQ(package.title, (PackageTitle{"Calmer baseline", false}));
  EXPECT_EQ(package.pclass, "SMR");
  ASSERT_EQ(package.layouts.size(), 1u);
  EXPECT_EQ(package.layouts[0].first, "8");
  EXPECT_EQ(package.layouts[0].second, a_.Presets("SMR", "8"));

  // Install into B.
  ScriptedResponder install_responder;
  // Two class answers and two open answers are queued. The first install uses one of each, and the
  // repeat install further down uses the second pair.
  install_responder.Then(PickClass("BetaSMR", InstallPrompt("SMR", "Calmer baseline")));
  install_responder.Then(PickClass("BetaSMR", InstallPrompt("SMR", "Calmer baseline")));
  native_.open_answers = {package_path, package_path};
  native_.message_answers = {"ok", "ok"};
  // Cleared so that index 0 is the install's own box.
  native_.message_requests.clear();
  InstallPresets(Main(), b_.edict);

  // One open dialog per install. Its filter label differs from the export's, and it starts in B's
  // Export folder.
  ASSERT_EQ(native_.open_requests.size(), 1u);
  const tk::FileDialogRequest& open = native_.open_requests[0];
  EXPECT_EQ(open.title, "Select a filename to read PRX from");
  ASSERT_EQ(open.file_types.size(), 2u);
  EXPECT_EQ(open.file_types[0].description, "Installable Presets");
  EXPECT_EQ(open.file_types[0].patterns, std::vector<std::string>{".PRX"});
  EXPECT_EQ(open.default_extension, ".PRX");
  EXPECT_EQ(fs::path(open.initial_dir), fs::path(b_.program + "/Export"));
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].title, "Installing Presets");
  // The box's own text first, then the backup that holds B's old file.
  EXPECT_EQ(native_.message_requests[0].message,
            "Success updating presets\n\nThe replaced files were kept in Backups\\20261217-044500-presets-SMR.zip");
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kInfo);
  // The fixed clock of 2026-12-17 04:45:00 gives the name prefix 20261217-044500, followed by
  // "-presets-SMR" for the class.
  const Backup kept = ReadBackup(b_.program + "/Backups/20261217-044500-presets-SMR.zip");
  EXPECT_EQ(kept.kind, BackupKind::kPresets);
  EXPECT_EQ(kept.title, "Calmer baseline");
  ASSERT_EQ(kept.files.size(), 1u);
  // Members are stored under "program/" plus the path inside the installation, and hold B's bytes
  // from before the install.
  EXPECT_EQ(kept.files[0].member, "program/Preferences/SMR/presets.8");
  EXPECT_EQ(kept.files[0].bytes, b_before.at(b_.PresetFile("SMR", "8")));

  // The merged layout 8 takes A's values, including A's letter case for the description and A's
  // duration in place of 999. It also takes the two sections B lacked. B's extra Local option
  // survives as baseline.local.
  formats::ConfigDict expected = a_.Presets("SMR", "8");
  expected.Set("baseline.local", "keep me");
  EXPECT_EQ(b_.Presets("SMR", "8"), expected);
  EXPECT_EQ(b_.Presets("SMR", "8").At("baseline.description"), "Baseline for layout 8");
  // The file is written anew, so B's leading comment line is not carried over.
  const std::string rewritten = testing::ReadFileBytes(b_.PresetFile("SMR", "8"));
  EXPECT_EQ(rewritten.find("B's own"), std::string::npos);
  // Layout 8 is removed from both snapshots so that the comparison covers every other file.
  auto b_after = b_.PreferenceFiles();
  b_after.erase(b_.PresetFile("SMR", "8"));
  auto b_others = b_before;
  b_others.erase(b_.PresetFile("SMR", "8"));
  EXPECT_EQ(b_after, b_others);  // nothing else changed, nothing created

  // The same package again changes nothing.
  native_.message_requests.clear();
  // The snapshot after the first install is the baseline that shows the repeat install is a no-op.
  // A repeat reports "No presets needed installation!" with an error icon.
  const auto b_once = b_.PreferenceFiles();
  InstallPresets(Main(), b_.edict);
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].message, "No presets needed installation!");
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  EXPECT_EQ(b_.PreferenceFiles(), b_once);
}

// The menu's install and the tool's take the same lock: while another
// install holds B, the install waits, then says so in its box and writes
// nothing.
TEST_F(PresetsGuiTest, AnInstallWhileAnotherHoldsTheInstallationShowsTheBusyBox) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string path = a_.program + "/Export/busy.PRX";
  // A package with a single value for layout 8, enough to need a write if the install were allowed
  // to run.
  WritePresetPackage(path, {{"Busy", false}, "SMR", {{"8", formats::ConfigDict{{"baseline.duration", "1"}}}}});
  const auto before = b_.PreferenceFiles();
  // The lock is held until the test ends, so the whole install below runs while it is taken.
  const platform::InstallLock held = common::LockInstallation(common::Installation::FromEdict(b_.edict));

  ScriptedResponder responder;
  responder.Then(PickClass("BetaSMR", InstallPrompt("SMR", "Busy")));
  native_.open_answers = {path};
  native_.message_answers = {"ok"};
  InstallPresets(Main(), b_.edict);
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].title, "Installing Presets");
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  EXPECT_EQ(native_.message_requests[0].message,
            "Another install into " + b_.program + " is running. Try again when it has finished.\n\n"
            "Nothing was changed.");
  EXPECT_EQ(b_.PreferenceFiles(), before);
  // Nothing was written, not even the Backups folder.
  EXPECT_FALSE(fs::exists(b_.program + "/Backups"));
}

TEST_F(PresetsGuiTest, AnATPackageIsRefusedForSMR) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string path = a_.program + "/Export/at.PRX";
  // The package's class is AT, and the prompt shows that. Answering BetaSMR asks for an SMR
  // install, which is refused without touching B.
  WritePresetPackage(path, {{"Alpha work", false}, "AT", {{"8", a_.Presets("AT", "8")}}});
  const auto before = b_.PreferenceFiles();
  ScriptedResponder responder;
  responder.Then(PickClass("BetaSMR", InstallPrompt("AT", "Alpha work")));
  native_.open_answers = {path};
  native_.message_answers = {"ok"};
  InstallPresets(Main(), b_.edict);
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].title, "Installing Presets");
  EXPECT_EQ(native_.message_requests[0].message, "Improper format for presets");
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  EXPECT_EQ(b_.PreferenceFiles(), before);
}

// The plan that `vantrel-tool presets diff` prints, made before the menu's
// install runs, names exactly the files the install then rewrites and their
// values after it, change for change.
TEST_F(PresetsGuiTest, ThePreviewPlanIsWhatTheMenuInstallThenWrites) {
  tk::ScopedNativeDialogs scoped(native_);
  // Against B's demo layout 8, which has duration 180, these two edits become one changed value
  // and one key that was absent before.
  formats::ConfigDict changed8 = a_.Presets("SMR", "8");
  changed8.Set("baseline.duration", "999");
  changed8.Set("cool down.minutes", "4");
  const std::string path = a_.program + "/Export/preview.PRX";
  // Layout 5 is packed unchanged, and 6i carries layout 8's values under another code. The plan
  // holds a single merge, so only layout 8 yields a change.
  WritePresetPackage(path, {{"Preview", false},
                            "SMR",
                            {{"5", a_.Presets("SMR", "5")}, {"8", changed8}, {"6i", a_.Presets("SMR", "8")}}});

  // The plan is made straight from B's folder, without dialogs or the lock, and before anything is
  // written.
  const PresetInstallPlan plan =
      PlanPresetInstallInDetail(common::Installation(b_.program), "SMR", ReadPresetPackage(path));
  ASSERT_EQ(plan.merges.size(), 1u);
  // An absent old value is nullopt, not an empty string.
  EXPECT_EQ(plan.merges[0].changes, (std::vector<PresetChange>{{"baseline.duration", "180", "999"},
                                                               {"cool down.minutes", std::nullopt, "4"}}));
  const auto before = b_.PreferenceFiles();

  ScriptedResponder responder;
  responder.Then(PickClass("BetaSMR", InstallPrompt("SMR", "Preview")));
  native_.open_answers = {path};
  native_.message_answers = {"ok"};
  InstallPresets(Main(), b_.edict);
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].message,
            "Success updating presets\n\nThe replaced files were kept in Backups\\20261217-044500-presets-SMR.zip");

  auto after = b_.PreferenceFiles();
  // Each file the plan names must now hold exactly the plan's merged values and must exist.
  for (const PresetMerge& merge : plan.merges) {
    const std::string file = b_.PresetFile("SMR", merge.code);
    formats::ConfigDict planned = merge.merged;
    planned.Erase("__filename");
    EXPECT_EQ(b_.Presets("SMR", merge.code), planned);
    ASSERT_TRUE(after.count(file));
    after.erase(file);
  }
  auto others = before;
  // After removing the planned files from both snapshots, the rest must match byte for byte.
  for (const PresetMerge& merge : plan.merges) others.erase(b_.PresetFile("SMR", merge.code));
  EXPECT_EQ(after, others);  // nothing the plan did not name was touched or created
}

// Two files to replace, both kept in the backup; one is then written and
// the other cannot be: the error box names both as before, then the backup
// that holds what was replaced.
// Never half an install: a file that cannot be written after the backup was
// kept leaves every file as it was, and the box says so.
TEST_F(PresetsGuiTest, AWriteThatFailsAfterTheBackupChangesNothing) {
  tk::ScopedNativeDialogs scoped(native_);
  // Both layouts differ from B's, so the install must replace two files.
  formats::ConfigDict changed5 = a_.Presets("SMR", "5");
  changed5.Set("baseline.duration", "555");
  formats::ConfigDict changed8 = a_.Presets("SMR", "8");
  changed8.Set("baseline.duration", "888");
  const std::string path = a_.program + "/Export/partly.PRX";
  WritePresetPackage(path, {{"Partly", false}, "SMR", {{"5", changed5}, {"8", changed8}}});
  // Layout 5's bytes are kept to show further down that they are back as they were.
  const std::string old5 = testing::ReadFileBytes(b_.PresetFile("SMR", "5"));
  // Armed on layout 8's file. Done() below confirms the helper acted during the install, so the
  // failure reported comes from it.
  testing::FolderAfterFirstSafeWrite blocked(b_.PresetFile("SMR", "8"));

  ScriptedResponder responder;
  responder.Then(PickClass("BetaSMR", InstallPrompt("SMR", "Partly")));
  native_.open_answers = {path};
  native_.message_answers = {"ok"};
  InstallPresets(Main(), b_.edict);
  ASSERT_TRUE(blocked.Done());

  const common::Installation installation(b_.program);
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].title, "Installing Presets");
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  const std::string& message = native_.message_requests[0].message;
  // The failing file is named in common::Installation's spelling.
  EXPECT_TRUE(message.starts_with("These files could not be written:\n" + installation.PresetFile("SMR", "8").str()))
      << message;
  EXPECT_TRUE(message.ends_with("\n\nThe installation was put back as it was before; nothing was changed."))
      << message;
  EXPECT_EQ(testing::ReadFileBytes(b_.PresetFile("SMR", "5")), old5);
  // No journal file and no backup zip are left behind once the install is undone.
  EXPECT_FALSE(fs::exists(b_.program + "/VantrelInstall.journal"));
  EXPECT_FALSE(fs::exists(b_.program + "/Backups/20261217-044500-presets-SMR.zip"));
}

// name labels failures, bytes is written as the package file, and message is the one error box
// text expected.
struct RefusedPackage {
  const char* name;
  std::string bytes;
  std::string message;
};

TEST_F(PresetsGuiTest, DamagedHostileOrOtherKindsOfPackageAreRefusedBeforeAnyQuestion) {
  tk::ScopedNativeDialogs scoped(native_);
  using fixtures::B;
  // Plain text and a session plan package get "Invalid file format". An archive without PCLASS,
  // and one whose value carries a CRLF and a section header, get "Incorrect file format".
  const std::vector<RefusedPackage> rows = {
      {"plain text", "[Baseline]\nDuration = 1\n", "Invalid file format"},
      {"session plan package",
       EncodeSessionPlanPackage({{"Plan", false}, "SMR", "8", {"1\tBaseline\n"}}, 1700000000), "Invalid file format"},
      {"no protocol class", fixtures::Archive("Presets.", fixtures::Dict({{"TITLE", B("t")}})),
       "Incorrect file format"},
      {"forged section",
       fixtures::Archive("Presets.", fixtures::Dict({{"TITLE", B("t")},
                                                     {"PCLASS", B("SMR")},
                                                     {"8", fixtures::Presets({{"baseline.duration",
                                                                              "1\r\n[Evil]\r\nx=1"}})}})),
       "Incorrect file format"},
  };
  const auto before = b_.PreferenceFiles();
  ScriptedResponder responder;  // no step: a protocol class question would fail the test
  for (const RefusedPackage& row : rows) {
    // The same path is overwritten for each row.
    const std::string path = a_.program + "/Export/refused.PRX";
    platform::WriteBytesSafely(path, row.bytes);
    // Cleared each time so that index 0 is this row's box.
    native_.message_requests.clear();
    native_.open_answers = {path};
    native_.message_answers = {"ok"};
    InstallPresets(Main(), b_.edict);
    ASSERT_EQ(native_.message_requests.size(), 1u) << row.name;
    EXPECT_EQ(native_.message_requests[0].title, "Installing Presets") << row.name;
    EXPECT_EQ(native_.message_requests[0].message, row.message) << row.name;
    EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError) << row.name;
  }
  // Checked once after all rows, so no row left anything behind.
  EXPECT_EQ(b_.PreferenceFiles(), before);
}

TEST_F(PresetsGuiTest, AnUnreadablePresetFileEndsTheExportWithAnErrorNamingIt) {
  tk::ScopedNativeDialogs scoped(native_);
  // A key before any section makes A's SMR 14ab file unreadable as presets.
  platform::WriteTextSafely(a_.PresetFile("SMR", "14ab"), "Duration = 60 before any section\n");
  const auto exported_before = a_.ExportFolder();
  ScriptedResponder responder;
  responder.Then(PickClass("BetaSMR", kExportPrompt));
  responder.Then([&](DialogDriver& dialog) {
    dialog.ClickLine(Position("5"));
    // A shift-click from 5 selects the whole range, which reaches the unreadable file.
    dialog.ClickLine(Position("14ab"), DialogDriver::Modifier::kShift);
    dialog.Press("OK");
  });
  native_.message_answers = {"ok"};
  CreateInstallablePresets(Main(), a_.edict);
  // The error comes before the save dialog, so no file name is ever asked for.
  EXPECT_TRUE(native_.save_requests.empty());
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].title, "Creating Installable Presets");
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  // The box must name the file in common::Installation's spelling.
  const std::string unreadable = common::Installation(a_.program).PresetFile("SMR", "14ab").str();
  EXPECT_NE(native_.message_requests[0].message.find(unreadable), std::string::npos)
      << native_.message_requests[0].message;
  EXPECT_EQ(a_.ExportFolder(), exported_before);
}

TEST_F(PresetsGuiTest, ADoubleClickExportsThatLayoutAlone) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string path = a_.program + "/Export/one.PRX";
  ScriptedResponder responder;
  responder.Then(PickClass("Experimental", kExportPrompt));
  responder.Then([&](DialogDriver& dialog) {
    // A double-click on 10c replaces the earlier selection and confirms the dialog on its own, so
    // no OK press is scripted.
    dialog.ClickLine(Position("8x"));
    dialog.ClickLine(Position("5"), DialogDriver::Modifier::kControl);
    dialog.DoubleClickLine(Position("10c"));
  });
  responder.Then([](DialogDriver& dialog) {
    dialog.Type("Koh\u00e4renz");
    dialog.Press("OK");
  });
  native_.save_answers = {path};
  native_.message_answers = {"ok"};
  CreateInstallablePresets(Main(), a_.edict);
  const PresetPackage package = ReadPresetPackage(path);
  // The Experimental button stores the class code EXP.
  EXPECT_EQ(package.pclass, "EXP");
  EXPECT_EQ(package.title, (PackageTitle{"Koh\u00e4renz", true}));
  ASSERT_EQ(package.layouts.size(), 1u);
  EXPECT_EQ(package.layouts[0].first, "10c");

  // The accented title reaches the installing side unchanged; cancelling
  // there changes nothing.
  const auto before = b_.PreferenceFiles();
  // The same responder gets one more step. The prompt must show EXP and the accented title exactly
  // as stored, and pressing Cancel ends the install.
  responder.Then(PickClass("Cancel", InstallPrompt("EXP", "Koh\u00e4renz")));
  native_.open_answers = {path};
  InstallPresets(Main(), b_.edict);
  EXPECT_EQ(b_.PreferenceFiles(), before);
}

TEST_F(PresetsGuiTest, ATitleOutsideTheHostCodePageIsTypedAndStoredAsATextString) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string path = a_.program + "/Export/wide.PRX";
  // This is the text the entry and the stored title must both keep.
  const std::string typed = "A \u0142 \u4e2d \u00e9 B";  // l with stroke and a Han character: not in Windows-1252
  ScriptedResponder responder;
  responder.Then(PickClass("BetaSMR", kExportPrompt));
  responder.Then([](DialogDriver& dialog) {
    dialog.ClickLine(Position("8"));
    dialog.Press("OK");
  });
  responder.Then([&](DialogDriver& dialog) {
    dialog.Type(typed);
    // The entry shows the characters as typed, before anything is stored.
    EXPECT_EQ(dialog.EntryText(), typed);
    dialog.PressReturn();
  });
  native_.save_answers = {path};
  native_.message_answers = {"ok"};
  CreateInstallablePresets(Main(), a_.edict);
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kInfo);

  const PresetPackage package = ReadPresetPackage(path);
  // Stored with the flag true, the same as the accented title above.
  EXPECT_EQ(package.title, (PackageTitle{typed, true}));

  // The installing side shows the title as typed.
  const auto before = b_.PreferenceFiles();
  // The install prompt shows the title unchanged, and cancelling there changes nothing.
  responder.Then(PickClass("Cancel", InstallPrompt("SMR", typed)));
  native_.open_answers = {path};
  InstallPresets(Main(), b_.edict);
  EXPECT_EQ(b_.PreferenceFiles(), before);
}

TEST_F(PresetsGuiTest, CancellingOrChoosingNothingUsableEndsTheExportSilently) {
  tk::ScopedNativeDialogs scoped(native_);
  // The four scripted runs below each end without a save dialog, a message box or a file.
  const auto exported_before = a_.ExportFolder();
  ScriptedResponder responder;
  // Cancel with three layouts selected: nothing further is asked.
  responder.Then(PickClass("BetaSMR", kExportPrompt));
  responder.Then([](DialogDriver& dialog) {
    dialog.ClickLine(Position("5"));
    // A shift-click from 5 to 8 selects the four lines between them.
    dialog.ClickLine(Position("8"), DialogDriver::Modifier::kShift);
    EXPECT_EQ(dialog.SelectedLines().size(), 4u);
    dialog.Press("Cancel");
  });
  // Only layouts without presets: the purpose is never asked.
  responder.Then(PickClass("Alpha-Theta", kExportPrompt));
  responder.Then([](DialogDriver& dialog) {
    // Alpha-Theta has no presets file for 14ab in A, so no purpose question follows.
    dialog.ClickLine(Position("14ab"));
    dialog.Press("OK");
  });
  // A blank purpose.
  responder.Then(PickClass("BetaSMR", kExportPrompt));
  responder.Then([](DialogDriver& dialog) {
    dialog.ClickLine(Position("5"));
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) {
    // A purpose of only spaces counts as none.
    dialog.Type("   ");
    dialog.Press("OK");
  });
  // The protocol class question closed.
  responder.Then([](DialogDriver& dialog) { dialog.Close(); });
  // The steps above are consumed in order, one group per run.
  for (int run = 0; run < 4; ++run) CreateInstallablePresets(Main(), a_.edict);
  EXPECT_TRUE(native_.save_requests.empty());
  EXPECT_TRUE(native_.message_requests.empty());
  EXPECT_EQ(a_.ExportFolder(), exported_before);
}

// Calls GetTitle directly, without the preset dialogs around it.
class TitlePromptTest : public testing::GuiTest {};

// GetTitle returns the entry's text untrimmed. Closing the dialog or pressing Cancel returns
// nullopt, while Return on an empty entry returns "".
TEST_F(TitlePromptTest, NamesWhatTheTitleIsForAndAnswersTheTextUntrimmed) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text(), "Title of session plan (for SMR layout 8)");
    dialog.Type(" Ann's plan ");
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) { dialog.Close(); });
  responder.Then([](DialogDriver& dialog) { dialog.PressReturn(); });
  responder.Then([](DialogDriver& dialog) {
    dialog.Type("typed");
    dialog.Press("Cancel");
  });
  // The context is shown in parentheses after the label.
  EXPECT_EQ(GetTitle(MainWindow(), "Title of session plan", "SMR layout 8"), " Ann's plan ");
  EXPECT_EQ(GetTitle(MainWindow()), std::nullopt);
  // An empty answer is "" and not nullopt, which keeps it distinct from a cancel.
  EXPECT_EQ(GetTitle(MainWindow()), "");
  EXPECT_EQ(GetTitle(MainWindow()), std::nullopt);
}

// name labels the case in test output, and typed is what the row types.
struct AnyTextRow {
  const char* name;
  std::string typed;
};

// Lets googletest print a row by its name instead of its bytes.
void PrintTo(const AnyTextRow& row, std::ostream* out) { *out << row.name; }

// Each row runs as its own test case.
class TitlePromptAnyTextTest : public testing::GuiTest, public ::testing::WithParamInterface<AnyTextRow> {};

// A title is no host file: the prompt keeps every character as typed.
TEST_P(TitlePromptAnyTextTest, KeepsEveryCharacterTyped) {
  // The reference stays valid for the whole test, so the step may capture it.
  const AnyTextRow& row = GetParam();
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    dialog.Type(row.typed);
    EXPECT_EQ(dialog.EntryText(), row.typed);
    dialog.Press("OK");
  });
  // The same text must come back unchanged through the entry and the return value.
  EXPECT_EQ(GetTitle(MainWindow(), "Purpose for presets"), row.typed);
}

// Each row's name becomes the test name, so names must stay plain identifiers.
INSTANTIATE_TEST_SUITE_P(
    Rows, TitlePromptAnyTextTest,
    ::testing::Values(AnyTextRow{"PolishAndHanBetweenCodePageLetters", "A \u0142 \u4e2d \u00e9 B"},
                      AnyTextRow{"GreekOnly", "\u03a9\u03bc\u03b5\u03b3\u03b1"},
                      AnyTextRow{"OutsideTheBasicPlane", "Plan \U0001F600"},
                      AnyTextRow{"CodePageLettersAndEuro", "Caf\u00e9 \u20ac 5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::transfer
