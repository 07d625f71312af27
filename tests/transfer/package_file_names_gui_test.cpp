// Package files named with letters outside ASCII, chosen in the file
// dialogs: the name the dialog answers (UTF-8, as the toolkit gives it) is
// the name on disk, and the install opens that same file again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "clients/layouts.h"
#include "clients/registry_environment.h"
#include "demo/demo_installation.h"
#include "formats/settings_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"
#include "transfer/presets.h"
#include "transfer/ui/actions.h"

namespace vantrel::transfer {
namespace {

using testing::DialogDriver;
using testing::FakeNativeDialogs;
using testing::ScriptedResponder;
namespace fs = std::filesystem;

// One demo installation per instance, each in its own temporary folder. The fixture keeps two: A
// to export from and B to install into.
struct Installation {
  Installation() {
    demo::BuildDemoInstallation(dir.path().string());
    // The program folder inside the demo tree.
    program = (dir / "drive_c/Arvel").string();
    edict = app::StandaloneEdict(program);
  }
  std::string File(const std::string& relative) const { return program + "/" + relative; }
  // The file is loaded, then its "__filename" entry is dropped, so two installations' presets
  // compare by their options alone.
  formats::ConfigDict Presets(const std::string& code) const {
    formats::ConfigDict dict = formats::LoadConfig(File("Preferences/SMR/presets." + code));
    dict.Erase("__filename");
    return dict;
  }

  testing::TempDir dir;
  std::string program;
  common::Edict edict;
};

// The names in `folder` as the file system lists them, as UTF-8 bytes.
std::vector<std::string> ListedNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // u8string gives UTF-8 bytes whatever the native encoding of paths, so these names compare
    // directly with the rows' UTF-8 literals.
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

enum class Kind { kSessionPlan, kPresets };

// One file name under test. `quirk` names the row in test output, `kind` picks the package and its
// dialog path, and `name` is the file name without its folder.
struct NameRow {
  const char* quirk;
  Kind kind;
  const char* name;  // UTF-8, as the dialog answers it
};

// Test output shows the quirk instead of the struct's bytes.
void PrintTo(const NameRow& row, std::ostream* out) { *out << row.quirk; }

// Each test gets fresh installations A and B and an empty packages folder inside A's temporary
// folder.
class PackageFileNameTest : public testing::GuiTest, public ::testing::WithParamInterface<NameRow> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    clients::fixup_lookups(a_.program + "\\BIN\\Protocol\\seqdb.dat");
    // The expected install messages name backups by the time, so the time is fixed.
    platform::SetClockForTesting([] { return platform::LocalTime{2026, 12, 17, 4, 45, 0, 4}; });
    // Created empty, so after an export the folder lists only the file the export wrote.
    fs::create_directory(folder_);
  }
  void TearDown() override {
    platform::SetClockForTesting({});
    clients::ResetLayoutCatalogue();
    clients::ResetRegistryEnvironment();
    GuiTest::TearDown();
  }
  // The main window, sized 800 by 600.
  common::MainWindow Main() { return {MainWindow(), 800, 600}; }

  // Exports from A to `answer` (the save dialog's answer) with the title "Names".
  void Export(const std::string& answer) {
    // Each Then answers the next dialog the action opens, in order.
    ScriptedResponder responder;
    if (GetParam().kind == Kind::kSessionPlan) {
      responder.Then([](DialogDriver& dialog) {
        // The first plan dialog is a list; every line with the wanted SMR prefix is clicked before
        // OK.
        const std::vector<std::string> lines = dialog.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (lines[i].starts_with("SMR  bob ")) dialog.ClickLine(static_cast<int>(i));
        }
        dialog.Press("OK");
      });
      responder.Then([](DialogDriver& dialog) {
        // A layout button reads "(" + the code, padded + ") " + its name.
        for (const std::string& label : dialog.ButtonLabels()) {
          // Labels look like "(  8 ) Name". The text between "(" and ")" is trimmed of blanks,
          // which gives "8".
          const std::size_t close = label.find(')');
          if (!label.starts_with("(") || close == std::string::npos) continue;
          std::string code = label.substr(1, close - 1);
          code.erase(0, code.find_first_not_of(' '));
          code.erase(code.find_last_not_of(' ') + 1);
          if (code == "8") {
            dialog.Press(label);
            return;
          }
        }
        // Cancel closes the dialog so the export ends instead of going on with no layout.
        ADD_FAILURE() << "no button for layout 8";
        dialog.Press("Cancel");
      });
    } else {
      responder.Then([](DialogDriver& dialog) { dialog.Press("BetaSMR"); });
      responder.Then([](DialogDriver& dialog) {
        // The layout list shows codes in GetListOfLayouts order, so the index of "8" in that list
        // is the line to click.
        const std::vector<std::string> codes = GetListOfLayouts(LayoutListMode::kCode);
        dialog.ClickLine(static_cast<int>(std::find(codes.begin(), codes.end(), "8") - codes.begin()));
        dialog.Press("OK");
      });
    }
    // The last dialog of both paths asks for the title, and "Names" becomes the plan's title in
    // the pool.
    responder.Then([](DialogDriver& dialog) {
      dialog.Type("Names");
      dialog.PressReturn();
    });
    // The save dialog answers with the full path, and the one message box is answered "ok".
    native_.save_answers = {answer};
    native_.message_answers = {"ok"};
    // Cleared so that, after the action, the list holds only the messages it showed.
    native_.message_requests.clear();
    if (GetParam().kind == Kind::kSessionPlan) {
      CreateInstallableSessionPlan(Main(), a_.edict);
    } else {
      CreateInstallablePresets(Main(), a_.edict);
    }
  }

  // Installs `answer` (the open dialog's answer) into B: a session plan into
  // the SMR pool under its title, presets into SMR.
  void Install(const std::string& answer) {
    ScriptedResponder responder;
    if (GetParam().kind == Kind::kSessionPlan) {
      // Plan install: confirm, choose the custom pool, choose BetaSMR, then keep the package's
      // title.
      responder.Then([](DialogDriver& dialog) { dialog.Press("Yes"); });
      responder.Then([](DialogDriver& dialog) { dialog.Press("Custom plan pool"); });
      responder.Then([](DialogDriver& dialog) { dialog.Press("BetaSMR"); });
      responder.Then([](DialogDriver& dialog) { dialog.Press("Use this title"); });
    } else {
      // A presets install only asks for the BetaSMR target.
      responder.Then([](DialogDriver& dialog) { dialog.Press("BetaSMR"); });
    }
    native_.open_answers = {answer};
    native_.message_answers = {"ok"};
    native_.message_requests.clear();
    if (GetParam().kind == Kind::kSessionPlan) {
      InstallSessionPlan(Main(), b_.edict);
    } else {
      InstallPresets(Main(), b_.edict);
    }
  }

  Installation a_;
  Installation b_;
  // a_ is declared before folder_, so it is built first and its folder exists when this
  // initializer runs.
  fs::path folder_ = a_.dir / "packages";
  FakeNativeDialogs native_;
};

TEST_P(PackageFileNameTest, TheNameOnDiskIsTheNameChosenAndTheInstallReadsIt) {
  // The fake dialogs answer for the length of the test.
  tk::ScopedNativeDialogs scoped(native_);
  const bool plan = GetParam().kind == Kind::kSessionPlan;
  const std::u8string folder = folder_.u8string();
  // The answer is built from UTF-8 bytes, the form in which the toolkit gives a chosen name.
  const std::string answer = std::string(folder.begin(), folder.end()) + "/" + GetParam().name;
  if (!plan) {
    // B's layout 8 differs from A's, so that the install has work to do.
    platform::WriteTextSafely(b_.program + "/Preferences/SMR/presets.8", "[Baseline]\nDuration = 1\n");
  }

  Export(answer);
  // Exactly one entry, spelled byte for byte as chosen.
  EXPECT_EQ(ListedNames(folder_), std::vector<std::string>{GetParam().name});
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kInfo);
  // The two exports' success texts differ by a blank before the line feed; the chosen path follows
  // in parentheses.
  EXPECT_EQ(native_.message_requests[0].message, (plan ? "Success!\n(" : "Success! \n(") + answer + ")");

  Install(answer);
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kInfo) << native_.message_requests[0].message;
  if (plan) {
    // The message names the backup taken for the plan install.
    EXPECT_EQ(native_.message_requests[0].message,
              "Success (SMR layout 8 )\n\nThe install can be undone from Backups\\20261217-044500-plan-SMR.zip");
    // The plan lands in B's SMR pool under the title typed at export, byte for byte the same as
    // A's stage file for layout 8.
    EXPECT_EQ(testing::ReadFileBytes(b_.File("Preferences/SMR/stages$Names.8")),
              testing::ReadFileBytes(a_.File("CLIENTS/Bob/SMR/Stages.8")));
  } else {
    EXPECT_EQ(native_.message_requests[0].message,
              "Success updating presets\n\nThe replaced files were kept in Backups\\20261217-044500-presets-SMR.zip");
    // B's layout 8 now equals A's.
    EXPECT_EQ(b_.Presets("8"), a_.Presets("8"));
  }
}

// Names the host code page can store; the euro row lies outside Latin-1 but inside that code page.
const NameRow kNameRows[] = {
    {"SessionPlanNamedWithAUmlaut", Kind::kSessionPlan, "pl\u00e4n.SPX"},
    // "€" is 0x80 in the host's code page: a byte no Latin-1 reading keeps.
    {"SessionPlanNamedWithTheEuroSign", Kind::kSessionPlan, "pl\u20acn.SPX"},
    {"PresetsNamedWithAUmlaut", Kind::kPresets, "pr\u00e4sets.PRX"},
    {"PresetsNamedWithTheEuroSign", Kind::kPresets, "\u20ac presets.PRX"},
};

// Each instance is named after its quirk.
INSTANTIATE_TEST_SUITE_P(Rows, PackageFileNameTest, ::testing::ValuesIn(kNameRows),
                         [](const ::testing::TestParamInfo<NameRow>& info) { return info.param.quirk; });

// A name the host's code page cannot store is refused in an error box of the
// action, before anything is written or read.
class PackageFileNameRefusalTest : public PackageFileNameTest {};

TEST_P(PackageFileNameRefusalTest, IsToldAndNothingIsWrittenOrRead) {
  tk::ScopedNativeDialogs scoped(native_);
  const bool plan = GetParam().kind == Kind::kSessionPlan;
  const std::u8string folder = folder_.u8string();
  const std::string answer = std::string(folder.begin(), folder.end()) + "/" + GetParam().name;

  Export(answer);
  // The name is refused before anything is written, so the folder stays empty.
  EXPECT_TRUE(ListedNames(folder_).empty());
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  EXPECT_EQ(native_.message_requests[0].title,
            plan ? "Creating Installable Session Plan" : "Creating Installable Presets");
  // The message gives the path and the code page and says that nothing was written.
  EXPECT_EQ(native_.message_requests[0].message,
            "The file " + answer +
                " cannot be used: its name holds a character that Arvel's file names cannot store "
                "(Windows-1252).\n\nNothing was written.");

  // The install asks nothing further once the name is refused.
  native_.open_answers = {answer};
  // Only the open dialog and one message box are answered, with the refused path and "ok".
  native_.message_answers = {"ok"};
  native_.message_requests.clear();
  if (plan) {
    InstallSessionPlan(Main(), b_.edict);
  } else {
    InstallPresets(Main(), b_.edict);
  }
  // Exactly one message: the error box under the install's own title.
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  EXPECT_EQ(native_.message_requests[0].title, plan ? "Installing Session Plan" : "Installing Presets");
}

// A check mark and Cyrillic letters lie outside Windows-1252, the code page the refusal message
// names.
const NameRow kRefusedRows[] = {
    {"SessionPlanNamedWithACheckMark", Kind::kSessionPlan, "plan\u2713.SPX"},
    {"PresetsNamedWithCyrillic", Kind::kPresets, "\u043f\u0440\u0435.PRX"},
};

INSTANTIATE_TEST_SUITE_P(Rows, PackageFileNameRefusalTest, ::testing::ValuesIn(kRefusedRows),
                         [](const ::testing::TestParamInfo<NameRow>& info) { return info.param.quirk; });

}  // namespace
}  // namespace vantrel::transfer
