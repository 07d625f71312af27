// Session plan export and install end to end on demo installations, through
// the main menu and the real dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "clients/layouts.h"
#include "clients/registry_environment.h"
#include "common/installation.h"
#include "demo/demo_installation.h"
#include "folder_after_first_write.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"
#include "transfer/backups.h"
#include "transfer/packages.h"
#include "transfer/ui/actions.h"

namespace vantrel::transfer {
namespace {

// The installs' lock file: made by the first install, and left in place.
inline bool IsInstallLock(const std::filesystem::path& path) { return path.filename() == "VantrelInstall.lock"; }

using testing::DialogDriver;
using testing::FakeNativeDialogs;
using testing::ScriptedResponder;
namespace fs = std::filesystem;

constexpr const char* kExportEntry = "Create Installable Session Plan from Existing Client\n";
constexpr const char* kInstallEntry = "Install Session Plan ";
constexpr const char* kWhereText =
    "Save plan in selectble pool for later or install as default plan in a specific client";

struct Installation {
  Installation() {
    demo::BuildDemoInstallation(dir.path().string());
    program = (dir / "drive_c/Arvel").string();
    edict = app::StandaloneEdict(program);
  }
  std::string File(const std::string& relative) const { return program + "/" + relative; }
  std::string Bytes(const std::string& relative) const { return testing::ReadFileBytes(File(relative)); }
  // Every file of the installation with its bytes, but those the client
  // registry keeps on its own: the index a selection builds and identity
  // files it gives a GUID code.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(program)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && !IsInstallLock(entry.path()) && name != "Clients.index" && name != "CLIENT") {
        files[entry.path().string()] = testing::ReadFileBytes(entry.path());
      }
    }
    return files;
  }

  testing::TempDir dir;
  std::string program;
  common::Edict edict;
};

class SessionPlansGuiTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    clients::fixup_lookups(a_.program + "\\BIN\\Protocol\\seqdb.dat");
    // The clock fixed, so that the backup an install keeps has a known name.
    platform::SetClockForTesting([] { return platform::LocalTime{2026, 12, 17, 4, 45, 0, 4}; });
  }
  void TearDown() override {
    platform::SetClockForTesting({});
    clients::ResetLayoutCatalogue();
    clients::ResetRegistryEnvironment();
    GuiTest::TearDown();
  }
  common::MainWindow Main() { return {MainWindow(), 800, 600}; }

  // Chooses the client line of class `pclass` and client `id`.
  static std::function<void(DialogDriver&)> PickClient(std::string pclass, std::string id) {
    return [=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), "Select client");
      const std::string prefix = pclass + std::string(5 - pclass.size(), ' ') + id + " ";
      const std::vector<std::string> lines = dialog.Lines();
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix)) {
          dialog.ClickLine(static_cast<int>(i));
          dialog.Press("OK");
          return;
        }
      }
      ADD_FAILURE() << "no line for " << prefix;
      dialog.Press("Cancel");
    };
  }
  // Presses the layout button of `code`: its label is "(" + code padded + ") " + name.
  static std::function<void(DialogDriver&)> PickLayout(std::string code) {
    return [=](DialogDriver& dialog) {
      for (const std::string& label : dialog.ButtonLabels()) {
        const std::size_t close = label.find(')');
        if (label.starts_with("(") && close != std::string::npos) {
          std::string inside = label.substr(1, close - 1);
          inside.erase(0, inside.find_first_not_of(' '));
          if (inside == code) {
            dialog.Press(label);
            return;
          }
        }
      }
      ADD_FAILURE() << "no layout button for " << code;
      dialog.Press("Cancel");
    };
  }
  static std::function<void(DialogDriver&)> Confirm(std::string pclass, std::string title) {
    return [=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), "");
      EXPECT_EQ(dialog.Text(), "This " + pclass + " protocol class contains :" + title + "\n\nIs this the one you want?");
      EXPECT_EQ(dialog.ButtonLabels(), (std::vector<std::string>{"Yes", "No"}));
      EXPECT_EQ(dialog.DefaultButton(), "");
      dialog.Press("Yes");
    };
  }
  static std::function<void(DialogDriver&)> Where(std::string answer) {
    return [=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), "Select where");
      EXPECT_EQ(dialog.Text(), kWhereText);
      EXPECT_EQ(dialog.ButtonLabels(), (std::vector<std::string>{"Custom plan pool", "Specific client"}));
      EXPECT_EQ(dialog.DefaultButton(), "");
      dialog.Press(answer);
    };
  }
  static std::function<void(DialogDriver&)> PickClass(std::string name) {
    return [=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), "Choosing protocol class");
      EXPECT_EQ(dialog.Text(), "Select Protocol Class of Session Plan to import");
      dialog.Press(name);
    };
  }
  // Checks the name prompt and hands it to `act`.
  std::function<void(DialogDriver&)> NamePrompt(std::string shown, std::function<void(DialogDriver&)> act) {
    return [=, this](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), "");
      EXPECT_EQ(dialog.Text(), "");
      EXPECT_EQ(dialog.EntryText(), shown);
      EXPECT_EQ(interp().Call({"focus"}).String(), dialog.parts().entry);
      EXPECT_EQ(dialog.ButtonLabels(), (std::vector<std::string>{"Use this title", "Default"}));
      EXPECT_EQ(dialog.DefaultButton(), "");
      act(dialog);
    };
  }
  void Install(const Installation& target, const std::string& package) {
    native_.open_answers = {package};
    native_.message_answers = {"ok"};
    native_.message_requests.clear();
    InstallSessionPlan(Main(), target.edict);
  }
  void ExpectOneBox(tk::MessageBoxIcon icon, const std::string& title, const std::string& text) {
    ASSERT_EQ(native_.message_requests.size(), 1u);
    EXPECT_EQ(native_.message_requests[0].icon, icon);
    EXPECT_EQ(native_.message_requests[0].title, title);
    EXPECT_EQ(native_.message_requests[0].message, text);
  }

  Installation a_;
  Installation b_;
  FakeNativeDialogs native_;
};

TEST_F(SessionPlansGuiTest, ExportThroughTheMenuThenInstallIntoThePoolOfAnotherInstallation) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string package_path = a_.program + "/Export/plan1.SPX";
  const std::string source = a_.Bytes("CLIENTS/Bob/SMR/Stages.8");
  ASSERT_NE(source.find("\r\n"), std::string::npos);

  ScriptedResponder responder;
  responder.Then([](DialogDriver& menu) { menu.Press(kExportEntry); });
  responder.Then(PickClient("SMR", "bob"));
  responder.Then(PickLayout("8"));
  responder.Then([](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), "Title");
    EXPECT_EQ(dialog.Text(), "Title of session plan (for SMR layout 8)");
    dialog.Type("  Beta plan 2  ");
    dialog.PressReturn();
  });
  responder.Then([](DialogDriver& menu) { menu.Press("Done"); });
  native_.save_answers = {package_path};
  native_.message_answers = {"ok"};
  app::RunMenu(interp(), a_.edict);

  ASSERT_EQ(native_.save_requests.size(), 1u);
  const tk::FileDialogRequest& save = native_.save_requests[0];
  EXPECT_EQ(save.title, "Select a filename to write SPX to");
  ASSERT_EQ(save.file_types.size(), 2u);
  EXPECT_EQ(save.file_types[0].description, "Installable Session Plan files");
  EXPECT_EQ(save.file_types[0].patterns, std::vector<std::string>{".SPX"});
  EXPECT_EQ(save.file_types[1].description, "All files");
  EXPECT_EQ(save.file_types[1].patterns, std::vector<std::string>{"*"});
  EXPECT_EQ(save.default_extension, ".SPX");
  EXPECT_EQ(fs::path(save.initial_dir), fs::path(a_.program + "/Export"));
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Creating Installable Session Plan", "Success!\n(" + package_path + ")");

  const SessionPlanPackage package = ReadSessionPlanPackage(package_path);
  EXPECT_EQ(package.title, (PackageTitle{"Beta plan 2", false}));
  EXPECT_EQ(package.pclass, "SMR");
  EXPECT_EQ(package.layout, "8");
  std::string joined;
  for (const std::string& line : package.stage) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
    joined += line;
  }
  EXPECT_EQ(platform::ToHostText(joined), source);

  // Installation B, through its menu: into the SMR pool under the title.
  const auto b_before = b_.Files();
  responder.Then([](DialogDriver& menu) { menu.Press(kInstallEntry); });
  responder.Then(Confirm("SMR", "Beta plan 2"));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("BetaSMR"));
  responder.Then(NamePrompt("Beta plan 2", [](DialogDriver& dialog) { dialog.Press("Use this title"); }));
  responder.Then([](DialogDriver& menu) { menu.Press("Done"); });
  native_.open_answers = {package_path};
  native_.message_answers = {"ok"};
  native_.message_requests.clear();
  app::RunMenu(interp(), b_.edict);

  ASSERT_EQ(native_.open_requests.size(), 1u);
  const tk::FileDialogRequest& open = native_.open_requests[0];
  EXPECT_EQ(open.title, "Select a filename to read SPX from");
  ASSERT_EQ(open.file_types.size(), 2u);
  EXPECT_EQ(open.file_types[0].description, "Installable Stage Files");
  EXPECT_EQ(open.file_types[0].patterns, std::vector<std::string>{".SPX"});
  EXPECT_EQ(open.file_types[1].patterns, std::vector<std::string>{"*"});
  EXPECT_EQ(open.default_extension, ".SPX");
  EXPECT_EQ(fs::path(open.initial_dir), fs::path(b_.program + "/Export"));
  // A new pool plan replaces nothing; its backup can undo the install.
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Installing Session Plan",
               "Success (SMR layout 8 )\n\nThe install can be undone from Backups\\20261217-044500-plan-SMR.zip");

  const std::string pool_plan = b_.File("Preferences/SMR/stages$Beta$plan$2.8");
  EXPECT_EQ(testing::ReadFileBytes(pool_plan), source);  // CR LF on disk, byte for byte
  const std::string archive = b_.File("Backups/20261217-044500-plan-SMR.zip");
  const Backup kept = ReadBackup(archive);
  ASSERT_EQ(kept.files.size(), 1u);
  EXPECT_EQ(kept.files[0].member, "program/Preferences/SMR/stages$Beta$plan$2.8");
  EXPECT_FALSE(kept.files[0].existed);
  auto b_after = b_.Files();
  b_after.erase(pool_plan);
  b_after.erase(archive);
  EXPECT_EQ(b_after, b_before);  // nothing else changed
}

TEST_F(SessionPlansGuiTest, DefaultAndClientBranchesReplaceTheirPlans) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string package_path = a_.program + "/Export/relax.SPX";
  WriteSessionPlanPackage(package_path,
                          {{"Relax", false}, "SMR", "8x", {"1\tRelax\t300\tpreset=Relax\n", "2\tEnd\t60"}});
  const std::string written = "1\tRelax\t300\tpreset=Relax\r\n2\tEnd\t60";

  // "Default" in the name prompt replaces the class's default plan of 8x.
  ScriptedResponder responder;
  responder.Then(Confirm("SMR", "Relax"));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("Experimental"));
  responder.Then(NamePrompt("Relax", [](DialogDriver& dialog) {
    dialog.Type(" edited");
    dialog.Press("Default");
  }));
  ASSERT_NE(b_.Bytes("Preferences/EXP/stages.8x"), written);
  const std::string old_default = b_.Bytes("Preferences/EXP/stages.8x");
  Install(b_, package_path);
  // The box's own text first, then the backup that holds the replaced plan.
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Installing Session Plan",
               "Success (SMR layout 8x )\n\nThe replaced files were kept in Backups\\20261217-044500-plan-EXP.zip");
  EXPECT_EQ(b_.Bytes("Preferences/EXP/stages.8x"), written);
  const Backup kept = ReadBackup(b_.program + "/Backups/20261217-044500-plan-EXP.zip");
  ASSERT_EQ(kept.files.size(), 1u);
  EXPECT_EQ(kept.files[0].member, "program/Preferences/EXP/stages.8x");
  EXPECT_EQ(kept.files[0].bytes, old_default);

  // A closed name prompt installs under the text it shows, edited.
  responder.Then(Confirm("SMR", "Relax"));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("Experimental"));
  responder.Then(NamePrompt("Relax", [](DialogDriver& dialog) {
    dialog.Type(": a*b");
    dialog.Close();
  }));
  Install(b_, package_path);
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Installing Session Plan",
               "Success (SMR layout 8x )\n\nThe install can be undone from Backups\\20261217-044500-plan-EXP-2.zip");
  EXPECT_EQ(b_.Bytes("Preferences/EXP/stages$Relax$$a$b.8x"), written);

  // The client branch: the SMR plan through Elena_R's EXP line replaces her
  // EXP plan without a question.
  responder.Then(Confirm("SMR", "Relax"));
  responder.Then(Where("Specific client"));
  responder.Then(PickClient("EXP", "Elena_R"));
  ASSERT_NE(b_.Bytes("CLIENTS/Elena_R/EXP/stages.8x"), written);
  Install(b_, package_path);
  // Each backup in the same second gets a name of its own.
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Installing Session Plan",
               "Success (SMR layout 8x  for Elena_R)\n\nThe replaced files were kept in "
               "Backups\\20261217-044500-plan-EXP-3.zip");
  EXPECT_EQ(b_.Bytes("CLIENTS/Elena_R/EXP/stages.8x"), written);
}

// A site whose client data lies away from the program folder: the export
// reads the client's plan there, and the client branch writes there, while
// the preset file that allows the layout is still the program folder's.
TEST_F(SessionPlansGuiTest, ClientPlansAreInTheDataFolderTheEdictNames) {
  tk::ScopedNativeDialogs scoped(native_);
  const fs::path moved = b_.dir / "share" / "clients";
  fs::create_directories(moved.parent_path());
  fs::rename(b_.program + "/CLIENTS", moved);
  b_.edict.SetText("DATAPATH", moved.string());
  const std::string source = testing::ReadFileBytes(moved / "Bob/SMR/Stages.8");
  const std::string package_path = b_.program + "/Export/moved.SPX";

  ScriptedResponder responder;
  responder.Then(PickClient("SMR", "bob"));
  responder.Then(PickLayout("8"));
  responder.Then([](DialogDriver& dialog) {
    dialog.Type("Moved");
    dialog.PressReturn();
  });
  native_.save_answers = {package_path};
  native_.message_answers = {"ok"};
  CreateInstallableSessionPlan(Main(), b_.edict);
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Creating Installable Session Plan", "Success!\n(" + package_path + ")");
  std::string joined;
  for (const std::string& line : ReadSessionPlanPackage(package_path).stage) joined += line;
  EXPECT_EQ(platform::ToHostText(joined), source);

  responder.Then(Confirm("SMR", "Moved"));
  responder.Then(Where("Specific client"));
  responder.Then(PickClient("SMR", "zz_test"));
  ASSERT_FALSE(fs::exists(moved / "zz_test/SMR/stages.8"));
  Install(b_, package_path);
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Installing Session Plan",
               "Success (SMR layout 8  for zz_test)\n\nThe install can be undone from "
               "Backups\\20261217-044500-plan-SMR.zip");
  EXPECT_EQ(testing::ReadFileBytes(moved / "zz_test/SMR/stages.8"), source);
  EXPECT_FALSE(fs::exists(b_.program + "/CLIENTS"));
}

TEST_F(SessionPlansGuiTest, ATitleOutsideTheHostCodePageIsTypedStoredAsTextAndNamesAPoolPlan) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string package_path = a_.program + "/Export/wide.SPX";
  const std::string typed = "A \u0142 \u4e2d \u00e9 B";  // l with stroke and a Han character: not in Windows-1252
  const std::string source = a_.Bytes("CLIENTS/Bob/SMR/Stages.8");

  ScriptedResponder responder;
  responder.Then(PickClient("SMR", "bob"));
  responder.Then(PickLayout("8"));
  responder.Then([&](DialogDriver& dialog) {
    dialog.Type(typed);
    EXPECT_EQ(dialog.EntryText(), typed);
    dialog.PressReturn();
  });
  native_.save_answers = {package_path};
  native_.message_answers = {"ok"};
  CreateInstallableSessionPlan(Main(), a_.edict);
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Creating Installable Session Plan", "Success!\n(" + package_path + ")");
  EXPECT_EQ(ReadSessionPlanPackage(package_path).title, (PackageTitle{typed, true}));

  // The name prompt shows the title and takes more such characters; the
  // pool name turns each character a host file name cannot hold into "$".
  const auto b_before = b_.Files();
  responder.Then(Confirm("SMR", typed));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("BetaSMR"));
  responder.Then(NamePrompt(typed, [&](DialogDriver& dialog) {
    dialog.Type(" \u017c");
    EXPECT_EQ(dialog.EntryText(), typed + " \u017c");
    dialog.Press("Use this title");
  }));
  Install(b_, package_path);
  ExpectOneBox(tk::MessageBoxIcon::kInfo, "Installing Session Plan",
               "Success (SMR layout 8 )\n\nThe install can be undone from Backups\\20261217-044500-plan-SMR.zip");
  EXPECT_EQ(platform::ReadBytes(b_.program + "\\Preferences\\SMR\\stages$A$$$$$\xE9$B$$.8"), source);
  const auto b_after = b_.Files();
  // That plan alone was added, and the backup that lists it as new.
  EXPECT_EQ(b_after.size(), b_before.size() + 2);
  EXPECT_EQ(b_after.count(b_.File("Backups/20261217-044500-plan-SMR.zip")), 1u);
  for (const auto& [path, bytes] : b_before) EXPECT_EQ(b_after.at(path), bytes) << path;
}

TEST_F(SessionPlansGuiTest, RefusalsComeAfterEveryQuestionAndWriteNothing) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string at_path = a_.program + "/Export/at.SPX";
  WriteSessionPlanPackage(at_path, {{"Alpha work", false}, "AT", "8", {"1\tAlpha\n"}});
  const std::string odd_path = a_.program + "/Export/odd.SPX";
  WriteSessionPlanPackage(odd_path, {{"Odd", false}, "SMR", "8q", {"1\tOdd\n"}});
  const auto before = b_.Files();

  // AT into the SMR pool: the name prompt is answered, then the refusal.
  ScriptedResponder responder;
  responder.Then(Confirm("AT", "Alpha work"));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("BetaSMR"));
  responder.Then(NamePrompt("Alpha work", [](DialogDriver& dialog) { dialog.Press("Use this title"); }));
  Install(b_, at_path);
  ExpectOneBox(tk::MessageBoxIcon::kError, "Installing Session Plan", "Improper format for session plan");

  // No preset file for 8q, whatever the destination.
  responder.Then(Confirm("SMR", "Odd"));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("BetaSMR"));
  responder.Then(NamePrompt("Odd", [](DialogDriver& dialog) { dialog.Press("Default"); }));
  Install(b_, odd_path);
  ExpectOneBox(tk::MessageBoxIcon::kError, "Installing Session Plan", "Not supported in this configuration of Arvel");
  responder.Then(Confirm("SMR", "Odd"));
  responder.Then(Where("Specific client"));
  responder.Then(PickClient("SMR", "bob"));
  Install(b_, odd_path);
  ExpectOneBox(tk::MessageBoxIcon::kError, "Installing Session Plan", "Not supported in this configuration of Arvel");

  // A preset package is no session plan package.
  const std::string prx = a_.program + "/Export/presets.SPX";
  WritePresetPackage(prx, {{"p", false}, "SMR", {}});
  Install(b_, prx);
  ExpectOneBox(tk::MessageBoxIcon::kError, "Installing Session Plan", "Invalid file format");

  // "No", a closed "Select where" and a cancelled class end silently.
  responder.Then([](DialogDriver& dialog) { dialog.Press("No"); });
  responder.Then(Confirm("AT", "Alpha work"));
  responder.Then([](DialogDriver& dialog) { dialog.Close(); });
  responder.Then(Confirm("AT", "Alpha work"));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("Cancel"));
  for (int run = 0; run < 3; ++run) {
    Install(b_, at_path);
    EXPECT_TRUE(native_.message_requests.empty()) << run;
  }
  EXPECT_EQ(b_.Files(), before);
}

// The plan to replace is kept in the backup, then cannot be written: the
// error box says so first, then where the kept file is.
// The one file is written safely, so a failed write replaced nothing: the
// box does not send the user to the backup, which still holds the old plan.
// A plan that cannot be written after its backup was kept changes nothing;
// the box says so, and the archive of an install that did not happen is
// gone again.
TEST_F(SessionPlansGuiTest, AWriteThatFailsAfterTheBackupChangesNothing) {
  tk::ScopedNativeDialogs scoped(native_);
  const std::string package_path = a_.program + "/Export/relax.SPX";
  WriteSessionPlanPackage(package_path, {{"Relax", false}, "SMR", "8x", {"1\tRelax\t300\n"}});
  testing::FolderAfterFirstSafeWrite blocked(b_.File("Preferences/EXP/stages.8x"));

  ScriptedResponder responder;
  responder.Then(Confirm("SMR", "Relax"));
  responder.Then(Where("Custom plan pool"));
  responder.Then(PickClass("Experimental"));
  responder.Then(NamePrompt("Relax", [](DialogDriver& dialog) { dialog.Press("Default"); }));
  Install(b_, package_path);
  ASSERT_TRUE(blocked.Done());

  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  const std::string& text = native_.message_requests[0].message;
  const std::string path = common::Installation(b_.program).DefaultPlan("EXP", "8x").str();
  EXPECT_TRUE(text.starts_with("These files could not be written:\n" + path)) << text;
  EXPECT_TRUE(text.ends_with("\n\nThe installation was put back as it was before; nothing was changed.")) << text;
  EXPECT_FALSE(std::filesystem::exists(b_.program + "/Backups/20261217-044500-plan-EXP.zip"));
}

TEST_F(SessionPlansGuiTest, ExportEndsSilentlyWithoutAStagesFileForTheLayout) {
  tk::ScopedNativeDialogs scoped(native_);
  const auto before = a_.Files();
  // okafor_s has an AT plan for 6r only; AT offers 5 and 6r.
  ScriptedResponder responder;
  responder.Then(PickClient("AT", "okafor_s"));
  responder.Then(PickLayout("5"));
  CreateInstallableSessionPlan(Main(), a_.edict);
  // A blank title ends it too.
  responder.Then(PickClient("AT", "okafor_s"));
  responder.Then(PickLayout("6r"));
  responder.Then([](DialogDriver& dialog) {
    dialog.Type("   ");
    dialog.Press("OK");
  });
  CreateInstallableSessionPlan(Main(), a_.edict);
  EXPECT_EQ(responder.seen().size(), 5u);
  EXPECT_TRUE(native_.save_requests.empty());
  EXPECT_TRUE(native_.message_requests.empty());
  EXPECT_EQ(a_.Files(), before);
}

TEST_F(SessionPlansGuiTest, AStagesFileThatDoesNotReadEndsTheExportWithAnErrorNamingIt) {
  tk::ScopedNativeDialogs scoped(native_);
  fs::create_directories(a_.File("CLIENTS/okafor_s/AT/stages.5"));  // a folder where the file should be
  const auto before = a_.Files();
  ScriptedResponder responder;
  responder.Then(PickClient("AT", "okafor_s"));
  responder.Then(PickLayout("5"));
  native_.message_answers = {"ok"};
  CreateInstallableSessionPlan(Main(), a_.edict);
  EXPECT_TRUE(native_.save_requests.empty());
  ASSERT_EQ(native_.message_requests.size(), 1u);
  EXPECT_EQ(native_.message_requests[0].icon, tk::MessageBoxIcon::kError);
  EXPECT_EQ(native_.message_requests[0].title, "Creating Installable Session Plan");
  EXPECT_NE(native_.message_requests[0].message.find("okafor_s\\AT\\stages.5"), std::string::npos)
      << native_.message_requests[0].message;
  EXPECT_EQ(a_.Files(), before);
}

}  // namespace
}  // namespace vantrel::transfer
