// The native dialog provider: the seam, and Tk's own dialogs driven for real.

#include "tk/native_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/gui_harness.h"
#include "support/temp_dir.h"

namespace vantrel::tk {
namespace {

using testing::FakeNativeDialogs;
using testing::FindDescendants;
using testing::GuiTest;
using testing::Toplevels;

class NativeDialogsTest : public GuiTest {
 protected:
  // Polls every 50 ms for a shown top-level window of `window_class` and
  // hands it to `act` once.
  void WhenShown(const std::string& window_class, std::function<void(const std::string& top)> act) {
    // The command name is made unique so that arming the watch again in the same interpreter does
    // not collide with a name already in use. seen_ is cleared so that a window from an earlier
    // watch does not count as already seen once.
    act_ = std::move(act);
    window_class_ = window_class;
    seen_.clear();
    poll_ = interp().CreateCommand(interp().UniqueCommandName("poll"), [this](const CommandArgs&) { Poll(); });
    // The command name is wrapped in a one-element list so that Tcl runs it as a single word. The
    // returned `after` id is kept so that TearDown can cancel a poll that is still pending.
    timer_ = interp().Call({"after", 50, List{poll_.name()}}).String();
  }

  void TearDown() override {
    // A still-pending poll would fire after the test's locals captured by act_ are gone, so it is
    // cancelled here. An empty timer_ means nothing is pending, because the action already ran or
    // no watch was armed.
    if (!timer_.empty()) interp().Call({"after", "cancel", timer_});
    GuiTest::TearDown();
  }

  // Types into the file name field: the shown entry that holds no other
  // widget (the file list draws its frame with an entry widget too).
  void TypeFileName(const std::string& top, const std::string& name) {
    // Tk's file dialog uses ttk entries. The first one that is mapped and has no child widgets is
    // taken as the file name field.
    for (const std::string& entry : FindDescendants(top, "TEntry")) {
      if (!interp().Call({"winfo", "ismapped", entry}).Bool()) continue;
      if (!interp().Call({"winfo", "children", entry}).Strings().empty()) continue;
      interp().Call({"focus", "-force", entry});
      // Whatever text Tk placed in the field is cleared first, so the field ends up holding
      // exactly `name`.
      interp().Call({entry, "delete", 0, "end"});
      interp().Call({entry, "insert", 0, name});
      return;
    }
    ADD_FAILURE() << "no file name field in " << top;
  }

  std::string ButtonLabelled(const std::string& top, const std::string& label) {
    // ttk buttons are searched before classic Tk buttons, and the first exact match on -text wins.
    // If nothing matches, a non-fatal failure is recorded and an empty path is returned.
    for (const char* kind : {"TButton", "Button"}) {
      for (const std::string& button : FindDescendants(top, kind)) {
        if (interp().Call({button, "cget", "-text"}).String() == label) return button;
      }
    }
    ADD_FAILURE() << "no button \"" << label << "\" in " << top;
    return "";
  }

 private:
  // Acts on the second poll that finds the window shown, when Tk's dialog
  // has finished setting itself up and waits for the user.
  void Poll() {
    // The timer that called this has fired. timer_ stays empty unless a new poll is scheduled
    // below, which is how TearDown knows nothing is left to cancel.
    timer_.clear();
    for (const std::string& top : Toplevels()) {
      if (interp().Call({"winfo", "class", top}).String() == window_class_ &&
          interp().Call({"winfo", "viewable", top}).Bool()) {
        // The action runs on the second sighting of the same window. For example, the poll at 50
        // ms records it and the poll at 100 ms acts on it.
        if (seen_ == top) {
          // act_ is emptied before the call so the action runs only once and the reschedule below
          // stops. Moving it into a local keeps it alive even if the action arms a new watch.
          auto act = std::move(act_);
          act_ = nullptr;
          if (act) act(top);
          return;
        }
        seen_ = top;
      }
    }
    // Polling continues only while an action is still waiting.
    if (act_) timer_ = interp().Call({"after", 50, List{poll_.name()}}).String();
  }

 private:
  // This is the last shown window of the wanted class, and it stays empty until the first
  // sighting.
  std::string seen_;
  std::function<void(const std::string&)> act_;
  std::string timer_;
  std::string window_class_;
  CommandHandle poll_;
};

// ScopedNativeDialogs installs the fake only for its own block. The fake hands out its queued
// answers in order and records every request it receives.
TEST_F(NativeDialogsTest, ReplacedProviderAnswersAndSeesTheRequest) {
  NativeDialogs* before = &CurrentNativeDialogs();
  {
    FakeNativeDialogs fake;
    ScopedNativeDialogs scoped(fake);
    fake.save_answers.push_back("/tmp/export/plan1.SPX");
    fake.message_answers.push_back("ok");
    // A nullopt colour answer stands for the chooser being dismissed without a choice.
    fake.color_answers.push_back(std::nullopt);
    EXPECT_EQ(AskSaveFile(Root(), {.title = "Select a filename to write SPX to",
                                   .file_types = {{"Installable Session Plan files", {".SPX"}}, {"All files", {"*"}}},
                                   .default_extension = ".SPX"}),
              "/tmp/export/plan1.SPX");
    EXPECT_EQ(ShowMessageBox(Root(), {.icon = MessageBoxIcon::kInfo, .title = "Creating Installable Session Plan",
                                      .message = "Success!\n(/tmp/export/plan1.SPX)"}),
              "ok");
    EXPECT_EQ(AskColor(Root(), {.initial_color = "#ff0000"}), std::nullopt);
    ASSERT_EQ(fake.save_requests.size(), 1u);
    EXPECT_EQ(fake.save_requests[0].default_extension, ".SPX");
    EXPECT_EQ(fake.save_requests[0].file_types[0].patterns, (std::vector<std::string>{".SPX"}));
    ASSERT_EQ(fake.message_requests.size(), 1u);
    EXPECT_EQ(fake.message_requests[0].message, "Success!\n(/tmp/export/plan1.SPX)");
    EXPECT_EQ(fake.color_requests.at(0).initial_color, "#ff0000");
    EXPECT_EQ(&CurrentNativeDialogs(), &fake);
  }
  // Once the scope ends, the provider is the very same object that was in place before.
  EXPECT_EQ(&CurrentNativeDialogs(), before);
}

TEST_F(NativeDialogsTest, TkOpenDialogFiltersByTypeAndReturnsTheChosenFile) {
  testing::TempDir folder;
  folder.Write("plan1.SPX", "x");
  folder.Write("notes.txt", "x");
  std::string type_shown;
  std::string title_shown;
  WhenShown("TkFDialog", [&](const std::string& top) {
    title_shown = interp().Call({"wm", "title", top}).String();
    // The file type filter is shown in a menubutton. The text of every menubutton is joined so the
    // check does not depend on which one carries the filter.
    for (const std::string& menubutton : FindDescendants(top, "TMenubutton")) {
      type_shown += interp().Call({menubutton, "cget", "-text"}).String();
    }
    TypeFileName(top, "plan1.SPX");
    testing::Screenshot("tk_open_file_dialog");
    interp().Call({ButtonLabelled(top, "Open"), "invoke"});
  });
  const std::optional<std::string> chosen =
      MakeTkNativeDialogs()->OpenFile(Root(), {.title = "Select a filename to read SPX from",
                                               .file_types = {{"Installable Stage Files", {".SPX"}},
                                                              {"All files", {"*"}}},
                                               .initial_dir = folder.path().string(),
                                               .default_extension = ".SPX"});
  // The answer is the initial folder joined with the typed name.
  EXPECT_EQ(chosen, (folder.path() / "plan1.SPX").string());
  EXPECT_EQ(title_shown, "Select a filename to read SPX from");
  EXPECT_NE(type_shown.find("Installable Stage Files"), std::string::npos) << type_shown;
}

TEST_F(NativeDialogsTest, TkSaveDialogAddsTheDefaultExtension) {
  testing::TempDir folder;
  WhenShown("TkFDialog", [&](const std::string& top) {
    // The name is typed without an extension, so ".SPX" has to come from default_extension.
    TypeFileName(top, "plan2");
    interp().Call({ButtonLabelled(top, "Save"), "invoke"});
  });
  const std::optional<std::string> chosen = MakeTkNativeDialogs()->SaveFile(
      Root(), {.title = "Select a filename to write SPX to",
               .file_types = {{"Installable Session Plan files", {".SPX"}}, {"All files", {"*"}}},
               .initial_dir = folder.path().string(),
               .default_extension = ".SPX"});
  EXPECT_EQ(chosen, (folder.path() / "plan2.SPX").string());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "plan2.SPX"));  // choosing writes nothing
}

TEST_F(NativeDialogsTest, TkCancelGivesNoPath) {
  // An existing folder: Tk would otherwise start in the folder of the last
  // use, which an earlier test has removed, and stop to say so.
  testing::TempDir folder;
  // The action clicks Cancel as soon as the dialog is waiting, and the open call then answers
  // nullopt.
  WhenShown("TkFDialog", [&](const std::string& top) { interp().Call({ButtonLabelled(top, "Cancel"), "invoke"}); });
  EXPECT_EQ(MakeTkNativeDialogs()->OpenFile(Root(), {.title = "Cancelled", .initial_dir = folder.path().string()}),
            std::nullopt);
}

TEST_F(NativeDialogsTest, TkMessageBoxShowsTheTextLiterallyAndAnswersThePressedButton) {
  std::string title_shown;
  std::vector<std::string> texts;
  WhenShown("Dialog", [&](const std::string& top) {
    title_shown = interp().Call({"wm", "title", top}).String();
    // The message text is collected from every label-like widget class, because the check should
    // not depend on which one Tk's dialog uses.
    for (const char* kind : {"Label", "TLabel", "Message"}) {
      for (const std::string& label : FindDescendants(top, kind)) {
        texts.push_back(interp().Call({label, "cget", "-text"}).String());
      }
    }
    interp().Call({ButtonLabelled(top, "No"), "invoke"});
  });
  const std::string answer =
      MakeTkNativeDialogs()->ShowMessageBox(Root(), {.type = MessageBoxType::kYesNo,
                                                     .icon = MessageBoxIcon::kQuestion,
                                                     .title = "Error ",
                                                     .message = "Arvel [exec rm -rf ~] appears to be running!"});
  // The answer is Tk's lowercase button word, not the label that was shown.
  EXPECT_EQ(answer, "no");
  EXPECT_EQ(title_shown, "Error ");
  // The bracketed text has to appear unchanged, so it must not have been run as a Tcl command on
  // the way into the dialog.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Arvel [exec rm -rf ~] appears to be running!"), texts.end());
}

TEST_F(NativeDialogsTest, TkColourChooserRefusesAnUnknownInitialColour) {
  // Tk rejects "0x00FF00" as a colour, and its Tcl error arrives as a TclError thrown from
  // ChooseColor.
  EXPECT_THROW(MakeTkNativeDialogs()->ChooseColor(Root(), {.initial_color = "0x00FF00"}), TclError);
}

TEST(NativeDialogNames, AreTksWords) {
  // TkName gives the exact lowercase words that Tk's tk_messageBox takes for its -type and -icon
  // options.
  EXPECT_STREQ(TkName(MessageBoxType::kYesNoCancel), "yesnocancel");
  EXPECT_STREQ(TkName(MessageBoxType::kAbortRetryIgnore), "abortretryignore");
  EXPECT_STREQ(TkName(MessageBoxIcon::kWarning), "warning");
  EXPECT_STREQ(TkName(MessageBoxIcon::kError), "error");
}

}  // namespace
}  // namespace vantrel::tk
