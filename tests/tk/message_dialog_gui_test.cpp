// The modal message dialog, driven through its real widgets.

#include "tk/message_dialog.h"

#include <gtest/gtest.h>

#include "support/gui_harness.h"
#include "tk/font.h"
#include "tk/geometry.h"
#include "tk/prompt_dialog.h"
#include "tk/variable.h"

namespace vantrel::tk {
namespace {

using testing::DialogDriver;
using testing::GuiTest;
using testing::ScriptedResponder;

class MessageDialogTest : public GuiTest {};

// One way of ending the dialog, paired with the answer Activate must give for it.
struct AnswerCase {
  const char* name;
  std::function<void(DialogDriver&)> act;
  std::optional<std::string> answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class MessageDialogAnswerTest : public GuiTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageDialogAnswerTest, Answers) {
  ScriptedResponder responder;
  responder.Then(GetParam().act);
  // "Later" is the default, so Return answers it, and it is not the first button, so it cannot be
  // mistaken for that.
  MessageDialog dialog(MainWindow(), {.title = "Question", .text = "Go on?", .buttons = {"Yes", "No", "Later"},
                                      .default_button = "Later"});
  EXPECT_EQ(dialog.Activate(), GetParam().answer);
  // Without AfterAnswer::kHide the toplevel is gone once the dialog has answered.
  EXPECT_FALSE(dialog.toplevel().Exists());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MessageDialogAnswerTest,
    ::testing::Values(AnswerCase{"InvokedButton", [](DialogDriver& d) { d.Press("No"); }, "No"},
                      AnswerCase{"ClickedButton", [](DialogDriver& d) { d.Click("Yes"); }, "Yes"},
                      AnswerCase{"ReturnPressesTheDefault", [](DialogDriver& d) { d.PressReturn(); }, "Later"},
                      AnswerCase{"WindowClosedGivesNothing", [](DialogDriver& d) { d.Close(); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageDialogTest, ReturnWithoutDefaultButtonDoesNothing) {
  ScriptedResponder responder;
  MessageDialog* dialog_seen = nullptr;
  responder.Then([&dialog_seen](DialogDriver& d) {
    d.PressReturn();
    // The Update runs any pending bindings first, so answered() reflects what Return did, which is
    // nothing.
    d.toplevel().interp().Update();
    EXPECT_FALSE(dialog_seen->answered());
    d.Press("Two");
  });
  MessageDialog dialog(MainWindow(), {.title = "No default", .buttons = {"One", "Two"}});
  dialog_seen = &dialog;
  EXPECT_EQ(dialog.Activate(), "Two");
}

TEST_F(MessageDialogTest, OnlyTheFirstEndCounts) {
  ScriptedResponder responder;
  MessageDialog* dialog_seen = nullptr;
  responder.Then([&dialog_seen](DialogDriver& d) {
    // A press binding answers first; the button's command on release follows.
    dialog_seen->End("0");
    d.Press("Done");
    dialog_seen->End(std::nullopt);
  });
  MessageDialog dialog(MainWindow(), {.title = "Menu", .buttons = {"Done"}});
  dialog_seen = &dialog;
  // The first End wins; the press of "Done" and the later End with nullopt both leave "0".
  EXPECT_EQ(dialog.Activate(), "0");
  EXPECT_EQ(dialog.answer(), "0");
}

TEST_F(MessageDialogTest, EndBeforeActivateAnswersWithoutWaiting) {
  ScriptedResponder responder;  // no step: the dialog must not wait
  MessageDialog dialog(MainWindow(), {.title = "Early"});
  dialog.End("OK");
  EXPECT_EQ(dialog.Activate(), "OK");
  // seen() holds the titles of the dialogs the responder met; empty means Activate never entered
  // its wait.
  EXPECT_TRUE(responder.seen().empty());
}

TEST_F(MessageDialogTest, ShowsTitleTextAndButtonsAsGiven) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    EXPECT_EQ(d.Title(), "Select where");
    // Title, text and labels hold Tcl syntax and must be shown exactly as given.
    EXPECT_EQ(d.Text(), "This SMR protocol class contains :[exec rm -rf ~]\n\nIs this the one you want?");
    EXPECT_EQ(d.ButtonLabels(), (std::vector<std::string>{"{", "$x", "a}b"}));
    EXPECT_EQ(d.DefaultButton(), "$x");
    d.Press("a}b");
  });
  MessageDialog dialog(MainWindow(),
                       {.title = "Select where",
                        .text = "This SMR protocol class contains :[exec rm -rf ~]\n\nIs this the one you want?",
                        .buttons = {"{", "$x", "a}b"},
                        .default_button = "$x"});
  EXPECT_EQ(dialog.Activate(), "a}b");
}

TEST_F(MessageDialogTest, RefusesTwoButtonsWithOneLabel) {
  // Duplicate labels and a default that names no button are refused at construction; AddButton and
  // button() refuse likewise afterwards.
  EXPECT_THROW(MessageDialog(MainWindow(), {.buttons = {"OK", "OK"}}), std::invalid_argument);
  EXPECT_THROW(MessageDialog(MainWindow(), {.buttons = {"OK"}, .default_button = "Cancel"}), std::invalid_argument);
  MessageDialog dialog(MainWindow(), {.buttons = {"OK"}});
  EXPECT_THROW(dialog.AddButton("OK"), std::invalid_argument);
  EXPECT_THROW(dialog.button("Cancel"), std::out_of_range);
  EXPECT_THROW(ButtonBoxSideFromCode("x"), std::invalid_argument);
}

TEST_F(MessageDialogTest, TakesTheGrabWhileWaitingAndGivesItBack) {
  ScriptedResponder responder;
  std::string grab_while_waiting;
  responder.Then([&grab_while_waiting](DialogDriver& d) {
    // Read while Activate waits: the dialog holds a local grab and is viewable.
    grab_while_waiting = d.toplevel().interp().Call({"grab", "current"}).String();
    EXPECT_EQ(d.toplevel().interp().Call({"grab", "status", d.toplevel()}).String(), "local");
    EXPECT_TRUE(d.toplevel().interp().Call({"winfo", "viewable", d.toplevel()}).Bool());
    d.Press("OK");
  });
  MessageDialog dialog(MainWindow(), {.title = "Grab"});
  EXPECT_EQ(dialog.Activate(), "OK");
  EXPECT_EQ(grab_while_waiting, dialog.toplevel().path());
  // Once answered, no window holds the grab.
  EXPECT_EQ(interp().Call({"grab", "current"}).String(), "");
}

TEST_F(MessageDialogTest, IsTransientToItsParentButNeverToTheWithdrawnRoot) {
  ScriptedResponder responder;
  std::string master_of_child;
  std::string master_of_root_child;
  responder
      .Then([&master_of_child](DialogDriver& d) {
        // Without a master argument, wm transient returns the current master, or the empty string
        // if there is none.
        master_of_child = d.toplevel().interp().Call({"wm", "transient", d.toplevel()}).String();
        d.Press("OK");
      })
      .Then([&master_of_root_child](DialogDriver& d) {
        master_of_root_child = d.toplevel().interp().Call({"wm", "transient", d.toplevel()}).String();
        d.Press("OK");
      });
  MessageDialog on_main(MainWindow(), {.title = "On main"});
  on_main.Activate();
  // The root is withdrawn, so this dialog must get no master at all.
  MessageDialog on_root(Root(), {.title = "On root"});
  on_root.Activate();
  EXPECT_EQ(master_of_child, MainWindow().path());
  EXPECT_EQ(master_of_root_child, "");
}

TEST_F(MessageDialogTest, GeometryPlacesTheWindowAtFirstShowing) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    Interp& in = d.toplevel().interp();
    EXPECT_EQ(in.Call({"winfo", "rootx", d.toplevel()}).Int(), 50);
    EXPECT_EQ(in.Call({"winfo", "rooty", d.toplevel()}).Int(), 50);
    d.Press("OK");
  });
  // "+50+50" puts the top-left corner 50 pixels from the screen's left and top edges.
  MessageDialog dialog(MainWindow(), {.title = "Placed", .geometry = "+50+50"});
  dialog.Activate();
}

TEST_F(MessageDialogTest, WithoutGeometryItIsCentredAcrossAndAThirdDown) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    Interp& in = d.toplevel().interp();
    const auto width = in.Call({"winfo", "width", d.toplevel()}).Int();
    const auto height = in.Call({"winfo", "height", d.toplevel()}).Int();
    // On the 1280x1024 screen assumed here, a 400x200 dialog would sit at x=(1280-400)/2=440 and
    // y=(1024-200)/3=274.
    EXPECT_EQ(in.Call({"winfo", "rootx", d.toplevel()}).Int(), (1280 - width) / 2);
    EXPECT_EQ(in.Call({"winfo", "rooty", d.toplevel()}).Int(), (1024 - height) / 3);
    d.Press("OK");
  });
  MessageDialog dialog(MainWindow(), {.title = "Centred", .text = "Somewhere in the middle"});
  dialog.Activate();
}

// Screen position and size of a widget, all four read through winfo.
struct Box {
  std::int64_t x, y, width, height;
};

// Makes four winfo calls on the given path; the widget must be mapped for the values to hold.
Box BoxOf(Interp& in, const std::string& path) {
  return {in.Call({"winfo", "rootx", path}).Int(), in.Call({"winfo", "rooty", path}).Int(),
          in.Call({"winfo", "width", path}).Int(), in.Call({"winfo", "height", path}).Int()};
}

TEST_F(MessageDialogTest, ButtonBoxOnTheRightStacksEqualButtonsWithEqualGaps) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    Interp& in = d.toplevel().interp();
    const Box main = BoxOf(in, d.parts().main_area);
    const Box box = BoxOf(in, d.parts().button_box);
    EXPECT_GE(box.x, main.x + main.width);  // the box is right of the main area
    EXPECT_EQ(box.height, main.height);
    std::vector<Box> buttons;
    // Buttons are collected in the order the parts list them, which is expected to match the
    // top-to-bottom order checked below.
    for (const auto& [label, path] : d.parts().buttons) buttons.push_back(BoxOf(in, path));
    ASSERT_EQ(buttons.size(), 3u);
    for (const Box& b : buttons) {
      EXPECT_EQ(b.width, buttons[0].width);  // as wide as the widest
      EXPECT_EQ(b.x, buttons[0].x);
    }
    EXPECT_LT(buttons[0].y, buttons[1].y);
    EXPECT_LT(buttons[1].y, buttons[2].y);
    const auto gap1 = buttons[1].y - (buttons[0].y + buttons[0].height);
    const auto gap2 = buttons[2].y - (buttons[1].y + buttons[1].height);
    // Integer division of the free height can leave the two gaps one pixel apart.
    EXPECT_NEAR(gap1, gap2, 1);
    EXPECT_GT(gap1, 6);  // the free height is shared among the gaps
    d.Press("Short");
  });
  MessageDialog dialog(MainWindow(), {.title = "Column",
                                      .buttons = {"Short", "A much longer label", "Mid"},
                                      .button_box_side = ButtonBoxSide::kEast,
                                      .geometry = "600x400+0+0"});
  dialog.Activate();
}

TEST_F(MessageDialogTest, ButtonBoxAtTheBottomStandsInOneRow) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    Interp& in = d.toplevel().interp();
    const Box main = BoxOf(in, d.parts().main_area);
    const Box box = BoxOf(in, d.parts().button_box);
    EXPECT_GE(box.y, main.y + main.height);
    std::vector<Box> buttons;
    for (const auto& [label, path] : d.parts().buttons) buttons.push_back(BoxOf(in, path));
    ASSERT_EQ(buttons.size(), 3u);
    for (const Box& b : buttons) {
      EXPECT_EQ(b.y, buttons[0].y);
      // Equal widths here as in the column: each button is as wide as the one with the widest
      // label.
      EXPECT_EQ(b.width, buttons[0].width);
    }
    EXPECT_LT(buttons[0].x, buttons[1].x);
    EXPECT_LT(buttons[1].x, buttons[2].x);
    d.Press("Experimental");
  });
  MessageDialog dialog(MainWindow(), {.title = "Choosing protocol class",
                                      .text = "Choose protocol class for this client",
                                      .buttons = {"BetaSMR", "Alpha-Theta", "Experimental"},
                                      .geometry = "+0+60"});
  EXPECT_EQ(dialog.Activate(), "Experimental");
}

TEST_F(MessageDialogTest, ButtonStyleReachesEveryButton) {
  ScriptedResponder responder;
  // Resolved once and shared by the style and the check, which compares Arg(font).Text() with what
  // cget reports.
  const List font = Font(interp(), "Lucida Console", 12);
  responder.Then([&font](DialogDriver& d) {
    Interp& in = d.toplevel().interp();
    for (const auto& [label, path] : d.parts().buttons) {
      EXPECT_EQ(in.Call({path, "cget", "-font"}).String(), Arg(font).Text()) << label;
      EXPECT_EQ(in.Call({path, "cget", "-wraplength"}).Int(), 160) << label;
      EXPECT_EQ(in.Call({path, "cget", "-pady"}).Int(), 4) << label;
    }
    d.Press("Cancel");
  });
  MessageDialog dialog(MainWindow(), {.title = "Styled",
                                      .buttons = {"(  5) 5-trace", "(14ab) 2-chan,screen"},
                                      .button_box_side = ButtonBoxSide::kEast,
                                      .button_style = {.font = font, .wraplength = 160, .pady = 4}});
  // Added after construction, "Cancel" must receive the same button style as the buttons that were
  // passed in.
  dialog.AddButton("Cancel");
  EXPECT_EQ(dialog.Activate(), "Cancel");
}

TEST_F(MessageDialogTest, ItsFontIsWhatItsTextWidgetsStartFromAndNoOtherDialogs) {
  const List font = Font(interp(), "Courier", 13);
  // The dialog's font is the starting font for its message, its buttons, buttons added later, and
  // widgets the caller puts in the main area.
  MessageDialog dialog(MainWindow(), {.title = "In one font", .text = "Text", .font = font, .buttons = {"One"}});
  // An explicit per-button font overrides the dialog's font for that button only.
  dialog.AddButton("Two", {.font = Font(interp(), "Courier", 20)});
  const Window added = dialog.main_area().NewChild("added");
  interp().Call({"label", added, "-text", "Added by the caller"});
  for (const std::string& path :
       {dialog.message().path(), dialog.button("One").path(), dialog.button("Two").path(), added.path()}) {
    EXPECT_EQ(testing::StartingFont(path), Arg(font).Text()) << path;
  }
  // Options still win over the dialog's font.
  EXPECT_EQ(dialog.button("Two").Cget("-font"), Arg(Font(interp(), "Courier", 20)).Text());
  EXPECT_EQ(dialog.message().Cget("-font"), Arg(font).Text());

  MessageDialog plain(MainWindow(), {.title = "In Tk's font", .text = "Text"});
  for (const std::string& path : {plain.message().path(), plain.button("OK").path()}) {
    // Without a font the widgets start from TkDefaultFont; the first dialog's font does not carry
    // over.
    EXPECT_EQ(testing::StartingFont(path), "TkDefaultFont") << path;
  }
}

TEST_F(MessageDialogTest, AddedButtonsAndBindingsWork) {
  // The way the main menu fills an empty box: buttons added after
  // construction, answering on a mouse press before the release.
  ScriptedResponder responder;
  // Button 3 is pressed and not released, so only the ButtonPress binding below can answer.
  responder.Then([](DialogDriver& d) { d.MouseDown("Install", 3); });
  // An empty list gives a box without buttons, unlike leaving buttons unset, which gives "OK".
  MessageDialog dialog(MainWindow(), {.title = "Menu", .buttons = {}, .button_box_side = ButtonBoxSide::kEast});
  const Window install = dialog.AddButton("Install");
  dialog.AddButton("Done");
  CommandHandle pressed = interp().CreateCommand(interp().UniqueCommandName("pressed"),
                                                 [&dialog](const CommandArgs&) { dialog.End("1"); });
  // The binding ends the dialog with "1" on the press itself, before any release could invoke the
  // button.
  interp().Call({"bind", install, "<ButtonPress>", List{pressed.name()}});
  EXPECT_EQ(dialog.Activate(), "1");
}

TEST_F(MessageDialogTest, HiddenAfterTheAnswerWhenAsked) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) { d.Press("OK"); });
  std::string path;
  {
    // kHide withdraws the toplevel instead of destroying it; it lives on until the dialog object
    // is destroyed.
    MessageDialog dialog(MainWindow(), {.title = "Kept", .after_answer = AfterAnswer::kHide});
    path = dialog.toplevel().path();
    EXPECT_EQ(dialog.Activate(), "OK");
    ASSERT_TRUE(dialog.toplevel().Exists());
    EXPECT_EQ(interp().Call({"wm", "state", dialog.toplevel()}).String(), "withdrawn");
    // The second Activate returns the stored answer without waiting; there is no second responder
    // step for it.
    EXPECT_EQ(dialog.Activate(), "OK");  // answered once for good
  }
  EXPECT_FALSE(Window(interp(), path).Exists());
}

TEST_F(MessageDialogTest, DestroyedWhileWaitingGivesNoAnswer) {
  ScriptedResponder responder;
  // Destroying the toplevel from outside ends the wait with no answer.
  responder.Then([](DialogDriver& d) { d.toplevel().Destroy(); });
  MessageDialog dialog(MainWindow(), {.title = "Gone"});
  EXPECT_EQ(dialog.Activate(), std::nullopt);
}

TEST_F(MessageDialogTest, NestedDialogsGiveGrabAndFocusBack) {
  ScriptedResponder responder;
  std::string grab_in_inner;
  std::string grab_after_inner;
  std::string focus_after_inner;
  // The inner dialog is opened from a command run while the outer dialog is still waiting, nesting
  // one wait inside the other.
  PromptDialog outer(MainWindow(), {.title = "Outer", .label = "Name", .buttons = {"OK"}});
  const Window open = outer.main_area().NewChild("open");
  CommandHandle open_inner =
      interp().CreateCommand(interp().UniqueCommandName("open_inner"), [&](const CommandArgs&) {
        MessageDialog inner(outer.toplevel(), {.title = "Inner", .buttons = {"Close"}});
        inner.Activate();
        // Read once the inner dialog has ended and the outer dialog is still waiting.
        grab_after_inner = interp().Call({"grab", "current"}).String();
        focus_after_inner = interp().Call({"focus"}).String();
      });
  interp().Call({"button", open, "-text", "More...", "-command", List{open_inner.name()}});
  interp().Call({"pack", open});
  responder
      .Then([&](DialogDriver& d) {
        interp().Call({"focus", "-force", outer.entry()});
        // invoke runs open_inner synchronously, which opens the inner dialog and runs the second
        // step; typing and "OK" only happen after the inner dialog has closed.
        interp().Call({open, "invoke"});
        d.Type("done");
        d.Press("OK");
      })
      .Then([&](DialogDriver& d) {
        grab_in_inner = interp().Call({"grab", "current"}).String();
        d.Press("Close");
      });
  const PromptAnswer answer = outer.Ask();
  EXPECT_EQ(answer.button, "OK");
  EXPECT_EQ(answer.text, "done");
  // The inner dialog took the grab, and afterwards grab and focus went back to the outer dialog
  // and its entry.
  EXPECT_NE(grab_in_inner, outer.toplevel().path());
  EXPECT_EQ(grab_after_inner, outer.toplevel().path());
  EXPECT_EQ(focus_after_inner, outer.entry().path());
  EXPECT_EQ(responder.seen(), (std::vector<std::string>{"Outer", "Inner"}));
}

class PinTest : public GuiTest {};

TEST_F(PinTest, MovedOrResizedWindowSnapsBack) {
  const Window top = Root().NewChild("pinned");
  interp().Call({"toplevel", top});
  SetGeometry(top, "300x200+0+0");
  ShowNow(top);
  PinGeometry(top, "300x200+0+0");
  // One move and one resize; each one must be undone.
  for (const char* elsewhere : {"300x200+40+30", "500x400+0+0"}) {
    SetGeometry(top, elsewhere);
    interp().Update();
    // Updating twice gives the pin's idle callback, and the correction it makes, time to take
    // effect before the geometry is read.
    interp().Update();
    EXPECT_EQ(Geometry(top), "300x200+0+0") << elsewhere;
  }
  top.Destroy();
  interp().Update();  // the pin's idle callback must not outlive the window
}

TEST_F(PinTest, APlaceTheWindowManagerInsistsOnIsAccepted) {
  // A stand-in for a window manager that keeps moving the window to
  // +100+100: the pin puts the window back once per change and then
  // accepts, instead of fighting forever.
  const Window top = Root().NewChild("contested");
  interp().Call({"toplevel", top});
  SetGeometry(top, "200x100+0+0");
  ShowNow(top);
  int manager_moves = 0;
  std::string pending;
  // The simulated manager moves the window to +100+100 unless it is already there, counting each
  // move it makes.
  CommandHandle move = interp().CreateCommand(interp().UniqueCommandName("manager_move"), [&](const CommandArgs&) {
    pending.clear();
    if (Geometry(top) != "200x100+100+100") {
      ++manager_moves;
      SetGeometry(top, "200x100+100+100");
    }
  });
  CommandHandle configured =
      interp().CreateCommand(interp().UniqueCommandName("manager_configure"), [&](const CommandArgs&) {
        // Each Configure event schedules at most one pending move, 5 ms later, and no more than 50
        // moves in all, so the exchange cannot run forever.
        if (pending.empty() && manager_moves < 50) pending = interp().Call({"after", 5, List{move.name()}}).String();
      });
  interp().Call({"bind", top, "<Configure>", List{configured.name()}});
  PinGeometry(top, "200x100+0+0");
  // The manager's first move; from here the pin and the simulated manager take turns.
  SetGeometry(top, "200x100+100+100");
  Variable done(interp(), 0);
  // 500 ms gives the exchange time to settle before the result is checked.
  interp().Call({"after", 500, List{"set", done.name(), 1}});
  interp().WaitUntil([&done] { return done.Get() == "1"; });
  EXPECT_EQ(Geometry(top), "200x100+100+100");
  // The pin gave way to the manager after at most three of its moves.
  EXPECT_LE(manager_moves, 3);
  // A move still pending is cancelled so it cannot run after the window is destroyed.
  if (!pending.empty()) interp().Call({"after", "cancel", pending});
  top.Destroy();
}

}  // namespace
}  // namespace vantrel::tk
