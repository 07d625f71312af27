// vantrel-clients' choice loop on real widgets: a client created and then
// edited through it, as a user without the host would.

#include "app/clients_program.h"

#include <gtest/gtest.h>

#include "clients/client_registry.h"
#include "clients/registry_environment.h"
#include "platform/files.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"

namespace vantrel::app {
namespace {

using testing::DialogDriver;
using testing::ScriptedResponder;

// Runs RunClientsProgram against a temporary data folder that holds one client, Bob.
class ClientsProgramTest : public testing::GuiTest {
 protected:
  // The registry environment is reset before the base teardown, so its state does not leak into
  // the next test.
  void TearDown() override {
    clients::ResetRegistryEnvironment();
    GuiTest::TearDown();
  }
  // Each call rewrites Bob's CLIENT file and points DATAPATH at the temporary Clients folder.
  common::Edict Edict() {
    temp_.Write("Clients/Bob/CLIENT", "[Client]\r\nClientID = Bob\r\nFullName = Bob Brown\r\nxguid = CODEBOB\r\n");
    common::Edict edict;
    edict.SetText("DATAPATH", (temp_ / "Clients").string());
    edict.SetFixFont({"Lucida Console", 10});
    return edict;
  }
  // Each return to the choice is checked for its title and its three buttons before one of them is
  // pressed.
  static void Choose(ScriptedResponder& responder, const char* button) {
    responder.Then([button](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), kClientsTitle);
      EXPECT_EQ(dialog.ButtonLabels(), (std::vector<std::string>{"New client", "Edit client", "Done"}));
      dialog.Press(button);
    });
  }
  // Answers the detail questions in order: full name, date of birth and then the sex button; each
  // entry is cleared first so that an edit replaces the old text.
  static void Details(ScriptedResponder& responder, const char* full, const char* dob, const char* sex) {
    responder.Then([=](DialogDriver& d) {
      d.ClearEntry();
      d.Type(full);
      d.Press("OK");
    });
    responder.Then([=](DialogDriver& d) {
      d.ClearEntry();
      d.Type(dob);
      d.Press("OK");
    });
    responder.Then([=](DialogDriver& d) { d.Press(sex); });
  }
  testing::TempDir temp_;
};

TEST_F(ClientsProgramTest, CreatesThenEditsAClientUntilDone) {
  ScriptedResponder responder;
  Choose(responder, "New client");
  responder.Then([](DialogDriver& d) {
    EXPECT_EQ(d.Title(), "Creating a new client...");
    d.Type("zed");
    d.Press("OK");
  });
  Details(responder, "Zed Zu", "1/1/2000", "Male");
  Choose(responder, "Edit client");
  responder.Then([](DialogDriver& d) {
    const auto lines = d.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The list holds Bob and zed in no assumed order, so the line that starts with zed is picked.
    d.ClickLine(lines[1].starts_with("zed") ? 1 : 0);
    d.Press("OK");
  });
  Details(responder, "Zed Zulu", "2/2/2000", "Female");
  Choose(responder, "Done");
  EXPECT_EQ(RunClientsProgram(interp(), Edict()), 0);
  const auto record = clients::ReadClientFile((temp_ / "Clients/zed/CLIENT").string());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->At("client.fullname"), "Zed Zulu");
  EXPECT_EQ(record->At("client.dateofbirth"), "2/2/2000");
  // The Female button is stored as "F"; the xguid is checked only for its length of 26 characters.
  EXPECT_EQ(record->At("client.biologicalsex"), "F");
  EXPECT_EQ(record->At("client.xguid").size(), 26u);
}

TEST_F(ClientsProgramTest, ClosingTheChoiceEnds) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) { d.Close(); });
  EXPECT_EQ(RunClientsProgram(interp(), Edict()), 0);
  // Closing at the first choice writes nothing, not even the Clients.index file.
  EXPECT_FALSE(platform::Exists((temp_ / "Clients/Clients.index").string()));
}

}  // namespace
}  // namespace vantrel::app
