// The client selection dialogs on real widgets, answered by the responder.

#include "clients/ui/client_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client_folders_support.h"
#include "clients/client_index.h"
#include "clients/registry_environment.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "support/gui_harness.h"
#include "tk/font.h"
#include "tk/geometry.h"

namespace vantrel::clients {
namespace {

using testing::DialogDriver;
using testing::ScriptedResponder;

// Dialog lines pad the client id to 32 columns. For example, Pad("bob", 32) gives "bob" followed
// by 29 spaces. The text must be no longer than width.
std::string Pad(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Each test starts with three client folders. Bob has stages SMR and AT, with AT read from a
// "Stages.8" file. alice has EXP, and carl has no stages at all. An edict points at these folders.
class ClientSelectionTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ResetRegistryEnvironment();
    // A fixed GUID source makes any code generated during a test the same on every run.
    platform::SetGuidSourceForTesting([] { return std::string("{00112233-4455-6677-8899-AABBCCDDEEFF}"); });
    folders_.Client("Bob", "bob", "Bob Brown", "CODEBOB");
    folders_.Stages("Bob", "SMR");
    folders_.Stages("Bob", "AT", "Stages.8");
    folders_.Client("alice", "Alice", "Pat Lee Morgan", "CODEALICE");
    folders_.Stages("alice", "EXP");
    folders_.Client("carl", "carl", "Carl Case", "CODECARL");
    edict_ = folders_.Edict();
    // A fixed-width font lets the padded columns line up; ProtocolLineAnswersItsClientWithPcode
    // checks the listbox font for this.
    edict_.SetFixFont({"Lucida Console", 10});
  }
  void TearDown() override {
    // The empty function undoes the fixed GUID source, and the environment is reset again so later
    // tests see neither.
    platform::SetGuidSourceForTesting({});
    ResetRegistryEnvironment();
    GuiTest::TearDown();
  }
  // The shell is 800x600, and WindowIsPinnedBelowTheShell checks the dialog's pinned geometry
  // against it.
  common::MainWindow Main() { return {MainWindow(), 800, 600}; }
  // The HipSelect setting chooses what the name column shows. The tests below show "Guid" putting
  // the xguid code there and "F" giving the first name with a masked surname.
  void UseHipSelect(const char* mode) {
    formats::StreamValue settings = formats::StreamValue::Dict();
    settings.Set(formats::StreamValue::Bytes("HipSelect"), formats::StreamValue::Bytes(mode));
    edict_.SetSettings(settings);
  }
  // This returns the index of the first line starting with prefix. On a miss it records a
  // non-fatal failure and returns 0, so the scripted answer still runs and acts on the first line.
  int LineOf(DialogDriver& dialog, const std::string& prefix) {
    const std::vector<std::string> lines = dialog.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with(prefix)) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no line starts with " << prefix;
    return 0;
  }

  testing::ClientFolders folders_;
  common::Edict edict_;
};

// Protocol mode lists one line per client stage. carl has no stages and is absent, and bob gets
// one line for each of his two stages.
TEST_F(ClientSelectionTest, ProtocolLineAnswersItsClientWithPcode) {
  ScriptedResponder responder;
  // The two answers are queued in order, so the first ChooseClient call gets AT and the second
  // gets SMR.
  for (const char* pcode : {"AT", "SMR"}) {
    responder.Then([&, pcode](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), "Select client");
      EXPECT_EQ(dialog.ButtonLabels(), (std::vector<std::string>{"OK", "Cancel"}));
      // Each line is the pcode padded to five columns, the id padded to 32, a space, then the full
      // name. The name shown stays "Bob Brown" because the lines come from the index built before
      // the file changed.
      EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{
                                    "EXP  " + Pad("Alice", 32) + " Pat Lee Morgan",
                                    "SMR  " + Pad("bob", 32) + " Bob Brown",
                                    "AT   " + Pad("bob", 32) + " Bob Brown",
                                }));
      EXPECT_TRUE(dialog.SelectedLines().empty());
      const std::string list = dialog.parts().listbox;
      // The listbox is 80 characters wide, and browse mode lets only one line be selected at a
      // time.
      EXPECT_EQ(interp().Call({list, "cget", "-width"}).Int(), 80);
      EXPECT_EQ(interp().Call({list, "cget", "-selectmode"}).String(), "browse");
      EXPECT_TRUE(tk::IsFixedWidth(interp(), tk::Arg(interp().Call({list, "cget", "-font"}).String())));
      testing::Screenshot(std::string("client-selection-") + pcode);
      // The trailing space keeps the pcode prefix from matching a longer code that starts the same
      // way.
      dialog.ClickLine(LineOf(dialog, std::string(pcode) + " "));
      dialog.Press("OK");
    });
  }
  // The record is read fresh: a name changed after the index was built shows.
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  folders_.Client("Bob", "bob", "Robert Brown", "CODEBOB");
  const auto at = ChooseClient(Main(), ProtocolMode::kProtocol, edict_);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->At("client.clientid"), "bob");
  EXPECT_EQ(at->At("client.fullname"), "Robert Brown");
  EXPECT_EQ(at->At("pcode"), "AT");
  const auto smr = ChooseClient(Main(), ProtocolMode::kProtocol, edict_);
  ASSERT_TRUE(smr.has_value());
  EXPECT_EQ(smr->At("pcode"), "SMR");
  // LastSelectionState keeps the pressed button and the selected line text of the latest dialog.
  // Here that is the second call, which answered SMR.
  EXPECT_EQ(LastSelectionState().button, "OK");
  EXPECT_EQ(LastSelectionState().selected, std::vector<std::string>{"SMR  " + Pad("bob", 32) + " Bob Brown"});
}

// Plain mode lists one line per client with no pcode column. A double-click answers at once, and
// the record carries its file name but no pcode.
TEST_F(ClientSelectionTest, PlainModeDoubleClickAnswersWithoutPcode) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), "Choose one");
    EXPECT_EQ(dialog.Lines().size(), 3u);  // carl has no stages but is listed
    dialog.DoubleClickLine(LineOf(dialog, "carl"));
  });
  const auto record = ChooseClient(Main(), ProtocolMode::kPlain, edict_, {.title = "Choose one"});
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->At("client.clientid"), "carl");
  EXPECT_FALSE(record->Contains("pcode"));
  EXPECT_TRUE(record->Contains("__filename"));
}

// Three dialogs give three ways to get no value. Cancel gives none even with a line selected.
// Closing the window leaves the button unset. OK with nothing selected records "OK" and an empty
// selection.
TEST_F(ClientSelectionTest, CancelCloseAndNoSelectionGiveNoValue) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) {
    dialog.ClickLine(0);
    dialog.Press("Cancel");
  });
  responder.Then([](DialogDriver& dialog) {
    dialog.ClickLine(0);
    dialog.Close();
  });
  responder.Then([](DialogDriver& dialog) { dialog.Press("OK"); });
  EXPECT_FALSE(ChooseClient(Main(), ProtocolMode::kPlain, edict_).has_value());
  EXPECT_EQ(LastSelectionState().button, "Cancel");
  EXPECT_FALSE(ChooseClient(Main(), ProtocolMode::kPlain, edict_).has_value());
  EXPECT_EQ(LastSelectionState().button, std::nullopt);
  EXPECT_FALSE(ChooseClient(Main(), ProtocolMode::kPlain, edict_).has_value());
  EXPECT_EQ(LastSelectionState().button, "OK");
  EXPECT_TRUE(LastSelectionState().selected.empty());
}

// Each row sets the mode, the previous protocol, the HipSelect setting and the prefix of the line
// expected to be preselected.
struct PreselectRow {
  const char* name;
  ProtocolMode mode;
  const char* prevproto;
  const char* hip_select;
  const char* expected_prefix;  // nullptr: nothing selected
};

// Rows print as their names in test output.
void PrintTo(const PreselectRow& row, std::ostream* out) { *out << row.name; }

class PreselectionTest : public ClientSelectionTest, public ::testing::WithParamInterface<PreselectRow> {};

// The previous client is bob. In protocol mode the preselected line must also carry prevproto as
// its pcode. With EXP, which only alice has, no bob line matches, so nothing is selected.
TEST_P(PreselectionTest, SelectsThePreviousClientsLine) {
  const PreselectRow& row = GetParam();
  UseHipSelect(row.hip_select);
  ConfigDict prev{{"client.clientid", "bob"}, {"client.fullname", "Bob Brown"}, {"client.xguid", "CODEBOB"}};
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    if (row.expected_prefix == nullptr) {
      EXPECT_TRUE(dialog.SelectedLines().empty());
    } else {
      // The masking rows expect the same line as unmasked, so preselection does not depend on the
      // name column.
      EXPECT_EQ(dialog.SelectedLines(), std::vector<int>{LineOf(dialog, row.expected_prefix)});
    }
    dialog.Press("Cancel");
  });
  // The result is ignored, since the script cancels after checking the selection.
  ChooseClient(Main(), row.mode, edict_, {.prevclient = prev, .prevproto = row.prevproto});
}

// The lambda names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, PreselectionTest,
    ::testing::Values(PreselectRow{"Protocol", ProtocolMode::kProtocol, "AT", "All", "AT   bob"},
                      PreselectRow{"ProtocolSmr", ProtocolMode::kProtocol, "SMR", "All", "SMR  bob"},
                      PreselectRow{"Plain", ProtocolMode::kPlain, "", "All", "bob"},
                      PreselectRow{"GuidMasking", ProtocolMode::kProtocol, "AT", "G", "AT   bob"},
                      PreselectRow{"FirstNameMasking", ProtocolMode::kPlain, "", "F", "bob"},
                      PreselectRow{"ClassNotListed", ProtocolMode::kProtocol, "EXP", "All", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// With "Guid", bob's SMR line shows his code CODEBOB where the full name would be.
TEST_F(ClientSelectionTest, GuidMaskingShowsCodes) {
  UseHipSelect("Guid");
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Lines()[1], "SMR  " + Pad("bob", 32) + " CODEBOB");
    dialog.Press("Cancel");
  });
  ChooseClient(Main(), ProtocolMode::kProtocol, edict_);
}

// The dialog first sits at 800x510+0+25. After it is moved and resized it is expected to return
// there. The loop polls up to 20 times with a 50 ms pause and an update, so it waits about a
// second at most.
TEST_F(ClientSelectionTest, WindowIsPinnedBelowTheShell) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    const tk::Window top = dialog.toplevel();
    EXPECT_EQ(tk::Geometry(top), "800x510+0+25");
    tk::SetGeometry(top, "300x200+140+160");
    for (int i = 0; i < 20 && tk::Geometry(top) != "800x510+0+25"; ++i) {
      interp().Call({"after", 50});
      interp().Call({"update"});
    }
    EXPECT_EQ(tk::Geometry(top), "800x510+0+25");
    dialog.Press("Cancel");
  });
  ChooseClient(Main(), ProtocolMode::kPlain, edict_);
}

// "ann" and "ann lee" give lines whose text starts alike. Picking the "ann lee" line must return
// Second Ann, which shows the answer is looked up by the line's index.
TEST_F(ClientSelectionTest, AnswerComesFromTheLinesPositionNotItsText) {
  folders_.Client("ann lee", "ann lee", "Second Ann", "CODEANNLEE");
  folders_.Client("ann", "ann", "First Ann", "CODEANN");
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    dialog.ClickLine(LineOf(dialog, "ann lee"));
    dialog.Press("OK");
  });
  const auto record = ChooseClient(Main(), ProtocolMode::kPlain, edict_);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->At("client.fullname"), "Second Ann");
}

// The index is rebuilt, and then carl's folder is deleted and alice's file renamed to id Alicia.
// The index still lists both old lines, and choosing either must give no value.
TEST_F(ClientSelectionTest, StaleIndexLinesGiveNoValue) {
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  std::filesystem::remove_all(folders_.path("carl"));
  folders_.Client("alice", "Alicia", "Now Someone Else", "CODEALICE");
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    dialog.ClickLine(LineOf(dialog, "carl"));  // folder deleted after the index was written
    dialog.Press("OK");
  });
  responder.Then([&](DialogDriver& dialog) {
    dialog.ClickLine(LineOf(dialog, "Alice"));  // the file now names another client
    dialog.Press("OK");
  });
  EXPECT_FALSE(ChooseClient(Main(), ProtocolMode::kPlain, edict_).has_value());
  EXPECT_FALSE(ChooseClient(Main(), ProtocolMode::kPlain, edict_).has_value());
}

// carl's file is rewritten without an xguid after indexing. Choosing him returns a record with a
// 26-character code, and that same code is written back into carl/CLIENT.
TEST_F(ClientSelectionTest, ChosenFileWithoutGuidCodeIsRepaired) {
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  folders_.Client("carl", "carl", "Carl Case", std::nullopt);
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    dialog.ClickLine(LineOf(dialog, "carl"));
    dialog.Press("OK");
  });
  const auto record = ChooseClient(Main(), ProtocolMode::kPlain, edict_);
  ASSERT_TRUE(record.has_value());
  ASSERT_TRUE(record->Contains("client.xguid"));
  EXPECT_EQ(record->At("client.xguid").size(), 26u);
  EXPECT_NE(folders_.Read("carl/CLIENT").find("xguid=" + record->At("client.xguid")), std::string::npos);
}

// With a client folder marked hidden by its DOS attribute, which only a file
// system that keeps user extended attributes can hold.
class HiddenClientSelectionTest : public ClientSelectionTest {
 protected:
  void SetUp() override {
    ClientSelectionTest::SetUp();
    // If the base SetUp failed fatally, nothing more is built on it.
    if (HasFatalFailure()) return;
    if (!folders_.keeps_attributes()) {
      GTEST_SKIP() << "needs user extended attributes to mark a client folder hidden; the temporary folder's "
                      "file system keeps none";
    }
    folders_.Client("Hidden", "Hidden", "Hidden One", "HHH");
    // This marks the folder created just above as hidden.
    folders_.Attribute("Hidden", "0x2");
  }
};

// The hidden client is left out of the plain listing, which keeps the other three clients in their
// usual order.
TEST_F(HiddenClientSelectionTest, HiddenFolderIsNotListed) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{Pad("Alice", 32) + " Pat Lee Morgan",
                                                         Pad("bob", 32) + " Bob Brown",
                                                         Pad("carl", 32) + " Carl Case"}));
    dialog.Press("Cancel");
  });
  EXPECT_FALSE(ChooseClient(Main(), ProtocolMode::kPlain, edict_).has_value());
}

// A sham scan lists only the hidden client, and choosing it returns its record.
TEST_F(HiddenClientSelectionTest, ShamSelectionListsHiddenClients) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Lines(), std::vector<std::string>{Pad("Hidden", 32) + " Hidden One"});
    dialog.ClickLine(0);
    dialog.Press("OK");
  });
  const auto record = ChooseClient(Main(), ProtocolMode::kPlain, edict_, {.shamselect = ScanKind::kSham});
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->At("client.clientid"), "Hidden");
}

// Six archives exist, but only Adams and smith give lines. The rest are jones with its identity
// under another folder, noid with no ClientID, junk with text that is not settings, and broken,
// which is not an archive. Archive lines are the id padded to 32, two spaces, then the masked
// name.
TEST_F(ClientSelectionTest, ArchiveLinesAndAnswer) {
  const std::string identity = "[Client]\r\nClientID = smith\r\nFullName = Sam Smith\r\nxguid = CODESMITH\r\n";
  folders_.Archive("smith.zip", {{"smith/CLIENT", identity}, {"smith/SMR/stages.5", "1\r\n"}});
  // Adams holds an empty "client." entry next to a filled "CLIENT." one. The full name shown comes
  // from the filled entry.
  folders_.Archive("Adams.zip", {{"Adams/client.", ""}, {"Adams/CLIENT.", "[client]\nclientid=Adams\nfullname=Ada Adams\n"}});
  folders_.Archive("jones.zip", {{"other/CLIENT.", "[Client]\nClientID = jones\n"}});
  folders_.Archive("noid.zip", {{"noid/CLIENT.", "[Client]\nFullName = Nobody\n"}});
  folders_.Archive("junk.zip", {{"junk/CLIENT.", "not settings\n"}});
  std::filesystem::create_directories(folders_.archives());
  {
    std::ofstream broken(folders_.archives() + "/broken.zip", std::ios::binary);
    // The file begins with the zip signature but is no archive, and the listing still opens
    // without it.
    broken << "PK\x03\x04 this is no archive";
  }
  UseHipSelect("F");
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), "Select client");
    EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{Pad("Adams", 32) + "  Ada A****", Pad("smith", 32) + "  Sam S****"}));
    dialog.DoubleClickLine(1);
  });
  const auto record = ChooseArchivedClient(Main(), edict_);
  ASSERT_TRUE(record.has_value());
  // An archived answer holds only the client id.
  EXPECT_EQ(record->Keys(), std::vector<std::string>{"client.clientid"});
  EXPECT_EQ(record->At("client.clientid"), "smith");
}

// The host's names hand the edict to the registry environment; the C++
// functions take it as an argument and leave the environment alone.
TEST_F(ClientSelectionTest, HostNamesAloneMakeTheEdictTheRegistryEnvironment) {
  folders_.Archive("smith.zip", {{"smith/CLIENT", "[Client]\nClientID = smith\n"}});
  ScriptedResponder responder;
  // One Cancel is queued for each of the four dialogs opened below.
  for (int i = 0; i < 4; ++i) responder.Then([](DialogDriver& dialog) { dialog.Press("Cancel"); });
  const std::string host_default = localedict().TextOr("DATAPATH", "");
  // If the host default already equalled the folders' data path, the checks below could not tell
  // whether it changed.
  ASSERT_NE(host_default, folders_.data());

  EXPECT_FALSE(ChooseClient(Main(), ProtocolMode::kPlain, edict_).has_value());
  EXPECT_FALSE(ChooseArchivedClient(Main(), edict_).has_value());
  // ChooseClient and ChooseArchivedClient take the edict as an argument and leave DATAPATH
  // unchanged.
  EXPECT_EQ(localedict().TextOr("DATAPATH", ""), host_default);

  EXPECT_FALSE(SelectArchiveClient(Main(), ProtocolMode::kProtocol, edict_, 0).has_value());
  EXPECT_EQ(localedict().TextOr("DATAPATH", ""), folders_.data());
  // The reset shows that SelectClient sets DATAPATH by itself, not through SelectArchiveClient's
  // earlier change.
  ResetRegistryEnvironment();
  EXPECT_FALSE(SelectClient(Main(), ProtocolMode::kPlain, edict_, 0).has_value());
  EXPECT_EQ(localedict().TextOr("DATAPATH", ""), folders_.data());
}

}  // namespace
}  // namespace vantrel::clients

namespace vantrel::clients {
namespace {

class BusyReporterTest : public testing::GuiTest {};

// BeginBusy opens a notice that takes the grab. EndBusy must destroy it and release the grab.
TEST_F(BusyReporterTest, ShowsTheNoticeOverTheMainWindowUntilEnded) {
  BusyBoxReporter reporter(MainWindow());
  reporter.BeginBusy("Busy examining client files...");
  const std::string notice = interp().Call({"grab", "current"}).String();
  ASSERT_FALSE(notice.empty());
  // A window that is its own toplevel is a toplevel, not a widget inside the main window.
  EXPECT_EQ(interp().Call({"winfo", "toplevel", notice}).String(), notice);
  EXPECT_EQ(interp().Call({"wm", "title", notice}).String(), "Busy...");
  std::vector<std::string> texts;
  // The message may sit in any label under the notice, so all label texts are collected and
  // searched.
  for (const std::string& label : testing::FindDescendants(notice, "Label")) {
    texts.push_back(interp().Call({label, "cget", "-text"}).String());
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Busy examining client files..."), texts.end());
  testing::Screenshot("client-busy-notice");
  reporter.EndBusy();
  EXPECT_FALSE(tk::Window(interp(), notice).Exists());
  EXPECT_EQ(interp().Call({"grab", "current"}).String(), "");
}

}  // namespace
}  // namespace vantrel::clients
