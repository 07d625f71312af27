// Creating and editing clients on the real dialogs, answered by the responder.

#include "clients/ui/client_creation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "client_folders_support.h"
#include "clients/client_index.h"
#include "clients/registry_environment.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "support/gui_harness.h"

namespace vantrel::clients {
namespace {

using testing::DialogDriver;
using testing::FakeNativeDialogs;
using testing::ScriptedResponder;
namespace fs = std::filesystem;

// The exact title of the id dialog; each of the three prefixes is followed by the client id, so
// the name dialog for "dave" reads "Entering full name for client ID dave".
constexpr const char* kIdTitle = "Creating a new client...";
constexpr const char* kNamePrefix = "Entering full name for client ID ";
constexpr const char* kDatePrefix = "Entering Client Date of Birth (MM/DD/YYYY) for ";
constexpr const char* kSexPrefix = "Entering Client Biological Sex for ";

// Counts the bells the entries sound instead of ringing them.
class BellCounter {
 public:
  // Moves Tcl's own bell aside under a saved name and puts a ::bell command in its place that only
  // counts, so the entries' refusals can be counted without sound.
  explicit BellCounter(tk::Interp& interp) : interp_(interp) {
    interp_.Call({"rename", "bell", "::vantrel_test_real_bell"});
    handle_ = interp_.CreateCommand("::bell", [this](const tk::CommandArgs&) { ++count_; });
  }
  // The handle is dropped before the saved bell is renamed back, because Tcl's rename fails when
  // the new name is still a command.
  ~BellCounter() {
    handle_ = {};
    interp_.Call({"rename", "::vantrel_test_real_bell", "bell"});
  }
  // Bells sounded since this counter was made; tests compare it before and after typing to tell
  // whether one input rang.
  int count() const { return count_; }

 private:
  // Held by reference, so the counter must not outlive the interpreter it renamed commands in.
  tk::Interp& interp_;
  tk::CommandHandle handle_;
  int count_ = 0;
};

// Every file below a folder with its bytes, to show that nothing changed.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // Keys are paths relative to the root; folders and other non-regular entries map to an empty
  // string, so a new empty folder such as "dave" still shows up as an extra key and makes two
  // snapshots differ.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string bytes;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    files[fs::relative(entry.path(), root).string()] = bytes;
  }
  return files;
}

class ClientCreationTest : public testing::GuiTest {
 protected:
  // Fixed sources for GUIDs and the clock make the written identity file predictable; the clock's
  // 2024-03-07 is what later reads back as origindate "20240307".
  void SetUp() override {
    GuiTest::SetUp();
    // The client folders need user extended attributes, so without such a file system every test
    // of this fixture is skipped.
    if (!folders_.usable()) GTEST_SKIP() << "no file system with user extended attributes";
    ResetRegistryEnvironment();
    platform::SetGuidSourceForTesting([] { return std::string("{01234567-89AB-CDEF-0123-456789ABCDEF}"); });
    platform::SetClockForTesting([] { return platform::LocalTime{.year = 2024, .month = 3, .day = 7}; });
    folders_.Client("Bob", "Bob", "Bob Brown", "CODEBOB");
    // Only Bob gets stages files for SMR; a client without them is left out of the protocol-mode
    // list checked below.
    folders_.Stages("Bob", "SMR");
    folders_.Client("alice", "alice", "Alice Lee", "CODEALICE");
    folders_.Client("carol", "carol", "Carol Hidden", "CODECAROL");
    // carol's attribute value marks the sham folder: the tests expect it to be missing from the
    // reference list yet still to block its id.
    folders_.Attribute("carol", "0x2");
    edict_ = folders_.Edict();
    edict_.SetFixFont({"Lucida Console", 10});
  }
  // Undoes SetUp in reverse order: the test sources are cleared with empty functions and the
  // registry environment reset before the GUI harness goes.
  void TearDown() override {
    platform::SetGuidSourceForTesting({});
    platform::SetClockForTesting({});
    ResetRegistryEnvironment();
    GuiTest::TearDown();
  }
  common::MainWindow Main() { return {MainWindow(), 800, 600}; }
  // A pink entry background is the hint that the current text would not be accepted.
  bool Pink(DialogDriver& dialog) {
    return interp().Call({dialog.parts().entry, "cget", "-background"}).String() == "pink";
  }
  // Answers the three detail prompts of `id`.
  void AnswerDetails(ScriptedResponder& responder, const std::string& id, const std::string& full,
                     const std::string& dob, const std::string& sex) {
    // The three answers are queued in the order the dialogs appear; ClearEntry comes first because
    // a dialog may already offer an old value.
    responder.Then([=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), kNamePrefix + id);
      dialog.ClearEntry();
      dialog.Type(full);
      dialog.Press("OK");
    });
    responder.Then([=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), kDatePrefix + id);
      dialog.ClearEntry();
      dialog.Type(dob);
      dialog.Press("OK");
    });
    responder.Then([=](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), kSexPrefix + id);
      dialog.Press(sex);
    });
  }

  testing::ClientFolders folders_;
  common::Edict edict_;
};

// One id typed into the first dialog, with the hint expected after typing and the id that "OK"
// should pass on.
struct IdRow {
  const char* name;
  const char* typed;
  bool pink;         // the hint while typing
  const char* accepted;  // the id "OK" takes, or nullptr when "OK" does nothing
};

// Per these rows, 31 characters pass and 32 fail; an id must not start with a digit, underscore or
// hyphen, though both may appear inside; device names are refused in any case and with an
// extension, while com10 is allowed; an existing client is matched without regard to case; a sham
// folder shows no hint but still blocks "OK"; blanks around an id give the hint yet "OK" trims
// them, so "  erin " goes on as "erin".
const IdRow kIdRows[] = {
    {"Valid", "dave", false, "dave"},
    {"ThirtyOneCharacters", "abcdefghijklmnopqrstuvwxyz01234", false, "abcdefghijklmnopqrstuvwxyz01234"},
    {"ThirtyTwoCharacters", "abcdefghijklmnopqrstuvwxyz012345", true, nullptr},
    {"LeadingDigit", "1abc", true, nullptr},
    {"LeadingUnderscore", "_abc", true, nullptr},
    {"LeadingHyphen", "-abc", true, nullptr},
    {"FullStop", "ab.c", true, nullptr},
    {"BlankInside", "ab c", true, nullptr},
    {"DeviceName", "con", true, nullptr},
    {"DeviceNameUpperCase", "LPT1", true, nullptr},
    {"DeviceNameWithExtension", "nul.txt", true, nullptr},
    {"NotADevice", "com10", false, "com10"},
    {"ExistingClientOtherCase", "bob", true, nullptr},
    {"ExistingClientUpperCase", "ALICE", true, nullptr},
    {"HiddenExistingFolder", "carol", false, nullptr},
    {"HiddenExistingFolderOtherCase", "Carol", false, nullptr},
    {"BlanksAroundValidId", "  erin ", true, "erin"},
    {"MixedCaseKept", "Frank_2-x", false, "Frank_2-x"},
};

// Rows print as their names in test output.
void PrintTo(const IdRow& row, std::ostream* out) { *out << row.name; }

class ClientIdTest : public ClientCreationTest, public ::testing::WithParamInterface<IdRow> {};

TEST_P(ClientIdTest, HintAndDecision) {
  const IdRow& row = GetParam();
  // The index is built before the snapshot so that it is part of it; since a finished creation
  // deletes the index, an unchanged snapshot also shows it was left in place.
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  const auto before = Snapshot(folders_.data());
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), kIdTitle);
    // The dialog opens with an empty entry, already pink before anything is typed.
    EXPECT_TRUE(Pink(dialog)) << "an empty id is invalid";
    dialog.Type(row.typed);
    EXPECT_EQ(Pink(dialog), row.pink);
    dialog.Press("OK");
    // Only reaches the dialog when "OK" did nothing.
    dialog.Press("Cancel");
  });
  if (row.accepted != nullptr) {
    // When "OK" took the id, the next dialog names the trimmed id; cancelling it there ends the
    // creation.
    responder.Then([&](DialogDriver& dialog) {
      EXPECT_EQ(dialog.Title(), std::string(kNamePrefix) + row.accepted);
      dialog.Press("Cancel");
    });
  }
  EXPECT_FALSE(CreateNewClient(Main(), edict_).has_value());
  // Whatever the row, nothing is created: no folder, no file, no change to the index.
  EXPECT_EQ(Snapshot(folders_.data()), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, ClientIdTest, ::testing::ValuesIn(kIdRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct DateRow {
  const char* name;
  const char* typed;
  const char* shown;  // the entry's text after typing
  bool bell;
  bool pink;
  bool accepted;
};

// These rows show the Julian calendar before the Gregorian switch: 10/5 to 10/14/1582 do not
// exist, and 1500 has a leap day while 1900 does not; a letter is refused keystroke by keystroke,
// leaving "1/" and a bell; two fields or an empty field give the hint.
const DateRow kDateRows[] = {
    {"LeapDay2000", "2/29/2000", "2/29/2000", false, false, true},
    {"TwoDigitYear", "1/2/51", "1/2/51", false, false, true},
    {"NoLeapDay1900", "2/29/1900", "2/29/1900", false, true, false},
    {"February30", "2/30/1990", "2/30/1990", false, true, false},
    {"Month13", "13/1/1990", "13/1/1990", false, true, false},
    {"TwoFields", "1/2", "1/2", false, true, false},
    {"LetterRefused", "1/a", "1/", true, true, false},
    {"InTheJulianGap", "10/10/1582", "10/10/1582", false, true, false},
    {"LastJulianDay", "10/4/1582", "10/4/1582", false, false, true},
    {"FirstGregorianDay", "10/15/1582", "10/15/1582", false, false, true},
    {"JulianLeapDay1500", "2/29/1500", "2/29/1500", false, false, true},
    {"EmptyField", "1//2000", "1//2000", false, true, false},
};

// Rows print as their names in test output.
void PrintTo(const DateRow& row, std::ostream* out) { *out << row.name; }

class BirthDateTest : public ClientCreationTest, public ::testing::WithParamInterface<DateRow> {};

TEST_P(BirthDateTest, EntryAndDecision) {
  const DateRow& row = GetParam();
  BellCounter bells(interp());
  ScriptedResponder responder;
  // The first dialog is the full-name one; "OK" on it moves on to the date.
  responder.Then([](DialogDriver& dialog) { dialog.Press("OK"); });
  responder.Then([&](DialogDriver& dialog) {
    dialog.Type(row.typed);
    EXPECT_EQ(dialog.EntryText(), row.shown);
    EXPECT_EQ(bells.count() > 0, row.bell);
    EXPECT_EQ(Pink(dialog), row.pink);
    // "Cancel" only reaches the date dialog when "OK" refused the date, so a refused row ends here
    // with no details.
    dialog.Press("OK");
    dialog.Press("Cancel");
  });
  std::optional<ClientDetails> details;
  if (row.accepted) {
    // Only an accepted date leads on to the sex dialog.
    responder.Then([](DialogDriver& dialog) { dialog.Press("Male"); });
  }
  details = _getfulldob(Main().window, "dave");
  EXPECT_EQ(details.has_value(), row.accepted);
  if (details) {
    // The date is kept exactly as typed, so "1/2/51" stays a two-digit year.
    EXPECT_EQ(details->dob, row.typed);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BirthDateTest, ::testing::ValuesIn(kDateRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct SexRow {
  const char* name;
  std::optional<std::string> old;
  const char* default_button;
};

// Rows print as their names in test output.
void PrintTo(const SexRow& row, std::ostream* out) { *out << row.name; }

class SexDialogTest : public ClientCreationTest, public ::testing::WithParamInterface<SexRow> {};

TEST_P(SexDialogTest, DefaultButtonFollowsCurrentSetting) {
  const SexRow& row = GetParam();
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) { dialog.Press("OK"); });
  responder.Then([](DialogDriver& dialog) {
    dialog.Type("3/4/1970");
    dialog.Press("OK");
  });
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.ButtonLabels(), (std::vector<std::string>{"Male", "Female", "Unspecified", "Cancel"}));
    // With no old setting, or one other than "M" or "F" such as "X", the default is "Unspecified".
    EXPECT_EQ(dialog.DefaultButton(), row.default_button);
    EXPECT_EQ(dialog.Text(), std::string("Current setting is ") + row.default_button);
    // Return presses the default button, so the result follows the old setting alone.
    dialog.PressReturn();
  });
  const auto details = _getfulldob(Main().window, "dave", std::nullopt, std::nullopt, row.old);
  ASSERT_TRUE(details.has_value());
  // The stored value is the button label's first letter: "Unspecified" gives "U", "Female" gives
  // "F".
  EXPECT_EQ(details->bsex, std::string(row.default_button).substr(0, 1));
}

INSTANTIATE_TEST_SUITE_P(Rows, SexDialogTest,
                         ::testing::Values(SexRow{"None", std::nullopt, "Unspecified"}, SexRow{"Male", "M", "Male"},
                                           SexRow{"Female", "F", "Female"}, SexRow{"Other", "X", "Unspecified"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientCreationTest, CreationWritesTheIdentityFileAndDeletesTheIndex) {
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  // The index must exist beforehand so that its deletion by the creation can be seen.
  ASSERT_TRUE(folders_.Exists("Clients.index"));
  const std::string long_name(70, 'n');
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) {
    const std::string list = testing::FindDescendants(dialog.parts().main_area, "Listbox").at(0);
    // alice and Bob; the hidden carol is not listed
    EXPECT_EQ(dialog.parts().interp->Call({list, "size"}).Int(), 2);
    // Blanks around the id are trimmed on Return, so the folder is named "dave".
    dialog.Type(" dave ");
    dialog.PressReturn();
  });
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.EntryText(), "");
    // 70 characters typed; the stored name is cut to 63, as the checks below show.
    dialog.Type(long_name);
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) {
    EXPECT_EQ(dialog.EntryText(), "5/6/1999");  // the old client's date is offered
    dialog.ClearEntry();
    dialog.Type("1/2/51");
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) {
    // The default comes from the old record's biologicalsex "F" passed in below.
    EXPECT_EQ(dialog.DefaultButton(), "Female");
    EXPECT_EQ(dialog.Text(), "Current setting is Female");
    dialog.Press("Female");
  });
  // The record given to CreateNewClient supplies the date and sex offered as defaults.
  const ConfigDict old{{"client.dateofbirth", "5/6/1999"}, {"client.biologicalsex", "F"}};
  const auto written = CreateNewClient(Main(), edict_, kIdTitle, old);
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(folders_.Exists("Clients.index"));
  ASSERT_TRUE(fs::is_directory(folders_.path("dave")));
  const auto record = ReadClientFile(folders_.path("dave/CLIENT").string());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->At("client.clientid"), "dave");
  EXPECT_EQ(record->At("client.fullname"), std::string(63, 'n'));
  EXPECT_EQ(record->At("client.dateofbirth"), "1/2/51");
  EXPECT_EQ(record->At("client.biologicalsex"), "F");
  // The value follows from the fixed GUID source set in SetUp.
  EXPECT_EQ(record->At("client.xguid"), "04HLARU9MF6WW0938MKQKAWDVU");
  EXPECT_EQ(record->At("info.origindate"), "20240307");
  EXPECT_FALSE(record->Contains("info.remark"));
  EXPECT_EQ(written->At("client.fullname"), std::string(63, 'n'));

  // The next list rebuilds the index; the client has no stages files yet.
  const auto plain = makeClist(nullptr, ProtocolMode::kPlain);
  EXPECT_EQ(plain.size(), 3u);
  EXPECT_TRUE(folders_.Exists("Clients.index"));
  // dave has no stages files, so no line of the protocol list names him.
  for (const std::string& line : makeClist(nullptr, ProtocolMode::kProtocol)) {
    EXPECT_EQ(line.find("dave"), std::string::npos) << line;
  }
}

TEST_F(ClientCreationTest, TypingScrollsTheReferenceListToTheNearestId) {
  for (int n = 0; n < 60; ++n) {
    // Ids below ten get a leading zero, "m05" rather than "m5", so sorted order matches numeric
    // order.
    const std::string id = "m" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    folders_.Client(id, id, "Someone", "CODE");
  }
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    const std::string list = testing::FindDescendants(dialog.parts().main_area, "Listbox").at(0);
    // Tk's bbox returns an empty result for a line scrolled out of view.
    const auto visible = [&](int line) { return !interp().Call({list, "bbox", line}).String().empty(); };
    const auto line_of = [&](const std::string& prefix) {
      const auto lines = interp().Call({list, "get", 0, "end"}).Strings();
      for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix)) return static_cast<int>(i);
      }
      return -1;
    };
    EXPECT_FALSE(visible(line_of("m45")));
    // The list follows the typed text without regard to case, and the entry turns pink because the
    // id m45 already exists.
    dialog.Type("M45");
    EXPECT_TRUE(visible(line_of("m45")));
    EXPECT_TRUE(Pink(dialog));  // matches m45
    dialog.ClearEntry();
    dialog.Type("zz");
    // "zz" sorts after every id, so the list scrolls to its last line; as no client is named zz,
    // the hint clears.
    EXPECT_TRUE(visible(line_of("m59")));  // nothing follows: the last line
    EXPECT_FALSE(Pink(dialog));
    dialog.Press("Cancel");
  });
  EXPECT_FALSE(CreateNewClient(Main(), edict_).has_value());
}

// How a creation is left: by "Cancel" or by the window's close control, at
// each of the four dialogs.
struct CancelRow {
  const char* name;
  // With step 3 the sex dialog is left; its earlier dialogs were answered.
  int step;  // 0 id, 1 full name, 2 date, 3 sex
  bool close;
};

// Rows print as their names in test output.
void PrintTo(const CancelRow& row, std::ostream* out) { *out << row.name; }

class CreationCancelTest : public ClientCreationTest, public ::testing::WithParamInterface<CancelRow> {};

TEST_P(CreationCancelTest, LeavesNothingBehind) {
  const CancelRow& row = GetParam();
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  const auto before = Snapshot(folders_.data());
  ScriptedResponder responder;
  // Only three answers are needed: the fourth dialog, for sex, is the last one a row can leave.
  const std::vector<std::function<void(DialogDriver&)>> answers = {
      [](DialogDriver& d) { d.Type("dave"); d.Press("OK"); },
      [](DialogDriver& d) { d.Type("Dave Doe"); d.Press("OK"); },
      [](DialogDriver& d) { d.Type("1/2/1990"); d.Press("OK"); },
  };
  // Answers every dialog before the row's step, then leaves at that step.
  for (int step = 0; step < row.step; ++step) responder.Then(answers[static_cast<size_t>(step)]);
  responder.Then([&](DialogDriver& d) {
    if (row.close) {
      d.Close();
    } else {
      d.Press("Cancel");
    }
  });
  EXPECT_FALSE(CreateNewClient(Main(), edict_).has_value());
  EXPECT_EQ(Snapshot(folders_.data()), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, CreationCancelTest,
                         ::testing::Values(CancelRow{"IdCancel", 0, false}, CancelRow{"IdClose", 0, true},
                                           CancelRow{"NameCancel", 1, false}, CancelRow{"NameClose", 1, true},
                                           CancelRow{"DateCancel", 2, false}, CancelRow{"DateClose", 2, true},
                                           CancelRow{"SexCancel", 3, false}, CancelRow{"SexClose", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientCreationTest, FullNameEntryRefusesWhatTheFileCannotHold) {
  BellCounter bells(interp());
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    // Each refused text must ring at least once; the last one keeps the euro sign and rings at
    // U+0100.
    for (const char* refused : {"a ;b", "50%(x)s", "\xE2\x82\xAC\xC4\x80"}) {  // the euro fits, U+0100 does not
      dialog.ClearEntry();
      const int rung = bells.count();
      dialog.Type(refused);
      EXPECT_GT(bells.count(), rung) << refused;
    }
    EXPECT_EQ(dialog.EntryText(), "\xE2\x82\xAC");
    dialog.ClearEntry();
    // Semicolon, percent and brackets on their own are allowed, and the name comes back exactly as
    // typed.
    dialog.Type("Ann;Lee 50% [exec rm]");
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& d) { d.Type("1/2/1990"); d.Press("OK"); });
  responder.Then([](DialogDriver& d) { d.Press("Male"); });
  const auto details = _getfulldob(Main().window, "dave");
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->full, "Ann;Lee 50% [exec rm]");
}

TEST_F(ClientCreationTest, FolderThatCannotBeCreatedIsReportedAndNothingChanges) {
  // A data path below a plain file: no folder can be made there.
  folders_.Raw("plain", "x");
  // A copy, so the fixture's edict keeps its data path.
  common::Edict edict = edict_;
  edict.SetText("DATAPATH", folders_.path("plain").string() + "/Clients");
  FakeNativeDialogs native;
  tk::ScopedNativeDialogs scoped(native);
  // The single queued answer closes the expected error message box.
  native.message_answers.push_back("ok");
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) { d.Type("dave"); d.Press("OK"); });
  // All four dialogs are answered; the failure only shows when the folder is made.
  AnswerDetails(responder, "dave", "Dave", "1/2/1990", "Male");
  EXPECT_FALSE(CreateNewClient(Main(), edict).has_value());
  // One error box, titled like the id dialog and naming the id.
  ASSERT_EQ(native.message_requests.size(), 1u);
  EXPECT_EQ(native.message_requests[0].title, kIdTitle);
  EXPECT_NE(native.message_requests[0].message.find("dave"), std::string::npos);
  EXPECT_EQ(native.message_requests[0].icon, tk::MessageBoxIcon::kError);
}

TEST_F(ClientCreationTest, EditRewritesTheFileInLowerCaseAndRebuildsTheIndex) {
  // Mixed-case keys, blanks around "=" and bare line feeds; the rewrite must lower-case keys and
  // section names, drop the blanks, end lines with carriage return and line feed, keep values'
  // case and keep the remark.
  folders_.Identity("Bob",
                    "[Client]\nClientID = Bob\nFullName = Bob Brown\nDateOfBirth = 3/4/1970\n"
                    "BiologicalSex = M\nxguid = CODEBOB\n[Info]\nOriginDate = 20200101\nRemark = keep me\n");
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) {
    const auto lines = dialog.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      // Selects Bob's line in the reference list before confirming.
      if (lines[i].starts_with("Bob")) dialog.ClickLine(static_cast<int>(i));
    }
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) {
    EXPECT_EQ(dialog.EntryText(), "Bob Brown");
    dialog.ClearEntry();
    dialog.Type("Robert Brown");
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) {
    EXPECT_EQ(dialog.EntryText(), "3/4/1970");
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) {
    EXPECT_EQ(dialog.DefaultButton(), "Male");
    // Changing the sex is written as "U", as the checks below expect.
    dialog.Press("Unspecified");
  });
  EditClient(Main(), edict_);
  const std::string text = folders_.Read("Bob/CLIENT");
  for (const char* line : {"[client]", "clientid=Bob", "fullname=Robert Brown", "dateofbirth=3/4/1970",
                           "biologicalsex=U", "xguid=CODEBOB", "[info]", "origindate=20200101", "remark=keep me"}) {
    EXPECT_NE(text.find(std::string(line) + "\r\n"), std::string::npos) << line << " in\n" << text;
  }
  // No section name keeps its capital letter.
  EXPECT_EQ(text.find("Client]"), std::string::npos);
  // The index was rebuilt at once: read as it stands, it holds the new name.
  ASSERT_TRUE(folders_.Exists("Clients.index"));
  bool listed = false;
  for (const std::string& line : makeClist(nullptr, ProtocolMode::kPlain)) {
    listed = listed || line.find("Robert Brown") != std::string::npos;
  }
  EXPECT_TRUE(listed);
}

TEST_F(ClientCreationTest, EditCancelledWritesNothing) {
  NewClientIndexNeeded(nullptr, edict_, IndexUpdate::kRebuild);
  const auto before = Snapshot(folders_.data());
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) {
    // Picks the first listed client, then confirms the name unchanged and closes the date dialog.
    dialog.ClickLine(0);
    dialog.Press("OK");
  });
  responder.Then([](DialogDriver& dialog) { dialog.Press("OK"); });
  responder.Then([](DialogDriver& dialog) { dialog.Close(); });
  EditClient(Main(), edict_);
  // The index, built beforehand, is also left as it was.
  EXPECT_EQ(Snapshot(folders_.data()), before);
}

}  // namespace
}  // namespace vantrel::clients
