// The prompt and selection dialogs, driven through their real widgets.

#include <gtest/gtest.h>

#include "support/gui_harness.h"
#include "tk/font.h"
#include "tk/prompt_dialog.h"
#include "tk/selection_dialog.h"

namespace vantrel::tk {
namespace {

using testing::DialogDriver;
using testing::GuiTest;
using testing::ScriptedResponder;

// Counts the bell instead of ringing it.
class BellCounter {
 public:
  // Tcl's bell is renamed out of the way and a counting ::bell put in its place. From then on,
  // anything that rings the bell during the test increments rings_ instead of making a sound.
  explicit BellCounter(Interp& interp) : interp_(interp) {
    interp_.Call({"rename", "bell", "::vantrel_saved_bell"});
    command_ = interp_.CreateCommand("::bell", [this](const CommandArgs&) { ++rings_; });
  }
  ~BellCounter() {
    // The counting command is let go first, because Tcl's rename refuses a target name that still
    // exists.
    command_.reset();
    interp_.Call({"rename", "::vantrel_saved_bell", "bell"});
  }
  int rings() const { return rings_; }

 private:
  // This interpreter has to outlive the counter, because the destructor renames the bell back
  // through it.
  Interp& interp_;
  CommandHandle command_;
  int rings_ = 0;
};

class PromptDialogTest : public GuiTest {};

TEST_F(PromptDialogTest, AnswersTheButtonAndTheTypedText) {
  ScriptedResponder responder;
  // Each Then step handles one dialog, in the order the dialogs appear. The step runs while Ask is
  // waiting for an answer.
  responder.Then([](DialogDriver& d) {
    EXPECT_EQ(d.Title(), "Title");
    EXPECT_EQ(d.Text(), "Title of session plan (for SMR layout 8)");
    EXPECT_EQ(d.EntryText(), "");
    // Focus starts in the entry, so typing goes straight into it without a click.
    EXPECT_EQ(d.toplevel().interp().Call({"focus"}).String(), d.parts().entry);
    d.Type("  Beta plan 2  ");
    d.Press("OK");
  });
  PromptDialog prompt(MainWindow(), {.title = "Title",
                                     .label = "Title of session plan (for SMR layout 8)",
                                     .entry_width = 60,
                                     .default_button = "OK"});
  // entry_width becomes the entry's -width option, which Cget reads back as the string "60".
  EXPECT_EQ(prompt.entry().Cget("-width"), "60");
  const PromptAnswer answer = prompt.Ask();
  EXPECT_EQ(answer.button, "OK");
  EXPECT_EQ(answer.text, "  Beta plan 2  ");  // unchanged, not trimmed
}

TEST_F(PromptDialogTest, ReturnPressesTheDefaultButton) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    d.Type("abc");
    // PressReturn clicks no button itself, so an "OK" answer shows that Return was bound to the
    // default button.
    d.PressReturn();
  });
  PromptDialog prompt(MainWindow(), {.title = "Title", .default_button = "OK"});
  const PromptAnswer answer = prompt.Ask();
  EXPECT_EQ(answer.button, "OK");
  EXPECT_EQ(answer.text, "abc");
}

TEST_F(PromptDialogTest, ClosingGivesNoButtonButKeepsTheText) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    // The initial text is full of Tcl braces, a variable and brackets. It has to reach the entry
    // unchanged, with no substitution.
    EXPECT_EQ(d.EntryText(), "{Plan} $x [exec rm -rf ~]");
    d.Type("!");
    d.Close();
  });
  PromptDialog prompt(MainWindow(), {.initial_text = "{Plan} $x [exec rm -rf ~]",
                                     .buttons = {"Use this title", "Default"}});
  const PromptAnswer answer = prompt.Ask();
  // Closing through the window manager answers no button, yet the text typed so far is still
  // returned.
  EXPECT_EQ(answer.button, std::nullopt);
  EXPECT_EQ(answer.text, "{Plan} $x [exec rm -rf ~]!");
}

TEST_F(PromptDialogTest, EntryRefusesCharactersOutsideTheHostCodePageWithTheBell) {
  BellCounter bell(interp());
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    d.Type("Caf\xC3\xA9 \xCE\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80!");  // é fits, Ω does not, € fits, 😀 does not
    d.Press("OK");
  });
  PromptDialog prompt(MainWindow(), {.title = "Name"});
  const PromptAnswer answer = prompt.Ask();
  // Each refused character leaves nothing behind, so the spaces on either side of it meet. That
  // gives two spaces after "Café" and " !" at the end.
  EXPECT_EQ(answer.text, "Caf\xC3\xA9  \xE2\x82\xAC !");
  // Two refused characters give two rings.
  EXPECT_EQ(bell.rings(), 2);
}

TEST_F(PromptDialogTest, EntryMayTakeAnyTextWhenAsked) {
  BellCounter bell(interp());
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    d.Type("\xCE\xA9");
    d.Press("OK");
  });
  // With the code page filter turned off, the same character is accepted and the bell stays
  // silent.
  PromptDialog prompt(MainWindow(), {.title = "Free", .host_code_page_only = false});
  EXPECT_EQ(prompt.Ask().text, "\xCE\xA9");
  EXPECT_EQ(bell.rings(), 0);
}

TEST_F(PromptDialogTest, PasswordEntryHidesTheCharacters) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    d.Type("secret");
    d.Press("OK");
  });
  PromptDialog prompt(MainWindow(), {.title = "Password", .show = "*"});
  // -show only masks what is drawn, so Ask still returns the real typed text.
  EXPECT_EQ(prompt.entry().Cget("-show"), "*");
  EXPECT_EQ(prompt.Ask().text, "secret");
}

// name labels the test instance and its screenshot, and an empty label means the dialog has no
// label.
struct PromptLayoutRow {
  const char* name;
  std::string label;
};

// gtest calls this to print a parameter, so failure messages show the row's name instead of raw
// bytes.
void PrintTo(const PromptLayoutRow& row, std::ostream* out) { *out << row.name; }

class PromptLayoutTest : public GuiTest, public ::testing::WithParamInterface<PromptLayoutRow> {};

// No blank band above the entry: without a label the entry starts at the
// window's margin; with one, the entry follows the label's last line closely.
TEST_P(PromptLayoutTest, NoBlankBandAboveTheEntry) {
  const PromptLayoutRow& row = GetParam();
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& d) {
    Interp& in = d.toplevel().interp();
    // This helper runs a Tcl command and reads its result as an integer.
    const auto number = [&](std::initializer_list<Arg> words) { return in.Call(words).Int(); };
    const std::string entry = d.parts().entry;
    const std::string label = d.parts().message;
    // The entry's top edge in the window (its main area starts at the top).
    const long entry_top = number({"winfo", "y", entry}) + number({"winfo", "y", d.parts().main_area});
    if (row.label.empty()) {
      EXPECT_EQ(number({"winfo", "ismapped", label}), 0);
      // With no label, the label widget is unmapped and the entry has to start within 10 pixels of
      // the top.
      EXPECT_LE(entry_top, 10);
    } else {
      // Where the label's text starts and ends, inside its padding and border.
      const long inset = number({label, "cget", "-pady"}) + number({label, "cget", "-borderwidth"}) +
                         number({label, "cget", "-highlightthickness"});
      const long text_top = number({"winfo", "y", label}) + inset;
      const long text_bottom = number({"winfo", "y", label}) + number({"winfo", "height", label}) - inset;
      EXPECT_LE(text_top, 12);
      // At most 6 pixels may separate the end of the label's text from the entry.
      EXPECT_LE(number({"winfo", "y", entry}) - text_bottom, 6);
    }
    testing::Screenshot(std::string("prompt_layout_") + row.name);
    d.Press("OK");
  });
  PromptDialog prompt(MainWindow(), {.title = "Title", .label = row.label, .entry_width = 60, .default_button = "OK"});
  prompt.Ask();
}

// The three rows cover no label, a one-line label and a label split by "\n" into two lines.
INSTANTIATE_TEST_SUITE_P(Rows, PromptLayoutTest,
                         ::testing::Values(PromptLayoutRow{"NoLabel", ""},
                                           PromptLayoutRow{"OneLine", "Title of session plan (for SMR layout 8)"},
                                           PromptLayoutRow{"TwoLines", "Purpose for presets\nsecond line"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SelectionDialogTest : public GuiTest {};

// The last three items are Tcl special text, a bracketed command, a lone brace and a variable, and
// each has to show as one literal line. For example, index 6 is "{".
const std::vector<std::string> kNames = {"5-trace", "6-trace,inhibit", "6-trace,reward", "8-trace",
                                         "14-trace", "[exec rm -rf ~]", "{", "$x"};

struct SelectionCase {
  const char* name;
  SelectMode mode;
  // act is the step that drives the dialog, and button and selected are the answer it must
  // produce.
  std::function<void(DialogDriver&)> act;
  std::optional<std::string> button;
  std::vector<int> selected;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionAnswerTest : public GuiTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionAnswerTest, Answers) {
  ScriptedResponder responder;
  responder.Then(GetParam().act);
  SelectionDialog dialog(MainWindow(), {.title = "Selecting layouts",
                                        .label = "Select layouts desired in output file",
                                        .items = kNames,
                                        .mode = GetParam().mode});
  const SelectionAnswer answer = dialog.Ask();
  EXPECT_EQ(answer.button, GetParam().button);
  EXPECT_EQ(answer.selected, GetParam().selected);
  // Ask destroys the dialog's window before it returns.
  EXPECT_FALSE(dialog.toplevel().Exists());
}

using Mod = DialogDriver::Modifier;

INSTANTIATE_TEST_SUITE_P(
    Ways, SelectionAnswerTest,
    ::testing::Values(
        SelectionCase{"ClickThenOk", SelectMode::kSingle,
                      [](DialogDriver& d) {
                        d.ClickLine(2);
                        d.Press("OK");
                      },
                      "OK", {2}},
        SelectionCase{"SecondClickReplacesInSingleMode", SelectMode::kSingle,
                      [](DialogDriver& d) {
                        d.ClickLine(1);
                        d.ClickLine(3);
                        d.Press("OK");
                      },
                      "OK", {3}},
        SelectionCase{"ShiftCannotExtendInSingleMode", SelectMode::kSingle,
                      [](DialogDriver& d) {
                        d.ClickLine(1);
                        d.ClickLine(3, Mod::kShift);
                        d.Press("OK");
                      },
                      "OK", {1}},
        SelectionCase{"ShiftExtendsToARange", SelectMode::kExtended,
                      [](DialogDriver& d) {
                        d.ClickLine(1);
                        d.ClickLine(3, Mod::kShift);
                        d.Press("OK");
                      },
                      "OK", {1, 2, 3}},
        SelectionCase{"ControlAddsAndRemovesOne", SelectMode::kExtended,
                      [](DialogDriver& d) {
                        // Control-click toggles a line. The steps go 0, then 0 and 4, then 0, 4
                        // and 6, and removing 4 leaves {0, 6}.
                        d.ClickLine(0);
                        d.ClickLine(4, Mod::kControl);
                        d.ClickLine(6, Mod::kControl);
                        d.ClickLine(4, Mod::kControl);
                        d.Press("OK");
                      },
                      "OK", {0, 6}},
        SelectionCase{"DoubleClickIsOkWithThatLineAlone", SelectMode::kExtended,
                      [](DialogDriver& d) {
                        d.ClickLine(0);
                        d.ClickLine(2, Mod::kShift);
                        d.DoubleClickLine(5);
                      },
                      "OK", {5}},
        SelectionCase{"CancelKeepsTheSelectionForTheCaller", SelectMode::kSingle,
                      [](DialogDriver& d) {
                        // Cancel still hands back the line that was selected, and the caller
                        // decides what to do with it.
                        d.ClickLine(4);
                        d.Press("Cancel");
                      },
                      "Cancel", {4}},
        SelectionCase{"ClosedGivesNoButton", SelectMode::kSingle, [](DialogDriver& d) { d.Close(); }, std::nullopt,
                      {}},
        SelectionCase{"OkWithNothingSelected", SelectMode::kExtended, [](DialogDriver& d) { d.Press("OK"); }, "OK",
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionDialogTest, ShowsLinesLiterallyAndStartsWithTheInitialSelection) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    EXPECT_EQ(d.Lines(), kNames);
    // The initial selection of 6 is the "{" item. The label's braces also have to show as typed.
    EXPECT_EQ(d.SelectedLines(), (std::vector<int>{6}));
    EXPECT_EQ(d.Text(), "Pick {one}");
    EXPECT_EQ(d.toplevel().interp().Call({"focus"}).String(), d.parts().listbox);
    d.Press("OK");
  });
  SelectionDialog dialog(MainWindow(), {.title = "Select client", .label = "Pick {one}", .items = kNames,
                                        .initial_selection = {6}});
  EXPECT_EQ(dialog.Ask().selected, (std::vector<int>{6}));
}

TEST_F(SelectionDialogTest, ListUsesTheGivenFontAndSize) {
  const List font = Font(interp(), "Lucida Console", 10);
  SelectionDialog dialog(MainWindow(), {.title = "Fixed", .items = kNames, .width = 80, .height = 20,
                                        .font = font});
  EXPECT_EQ(dialog.listbox().Cget("-width"), "80");
  EXPECT_EQ(dialog.listbox().Cget("-height"), "20");
  // The list's -font is checked to be fixed width, whatever exact description Tk reports for the
  // font.
  EXPECT_TRUE(IsFixedWidth(interp(), dialog.listbox().Call({"cget", "-font"})));
}

TEST_F(SelectionDialogTest, DoubleClickButtonMustBeAButton) {
  // With the default double-click button, a button list that lacks it is refused. Turning
  // double-click off lets the same list through.
  EXPECT_THROW(SelectionDialog(MainWindow(), {.buttons = {"Go"}}), std::invalid_argument);
  SelectionDialog without(MainWindow(), {.buttons = {"Go"}, .double_click_button = std::nullopt});
  EXPECT_EQ(without.button_labels(), (std::vector<std::string>{"Go"}));
}

TEST_F(SelectionDialogTest, DoubleClickWithoutItsButtonOnlySelects) {
  ScriptedResponder responder;
  SelectionDialog* seen = nullptr;
  // The step reads the dialog through seen, which is set after construction but before Ask runs
  // the step.
  responder.Then([&seen](DialogDriver& d) {
    d.DoubleClickLine(1);
    // Double-clicking with no double-click button only selects the line and does not answer the
    // dialog.
    EXPECT_FALSE(seen->answered());
    d.Press("Done");
  });
  SelectionDialog dialog(MainWindow(), {.items = kNames, .buttons = {"Done"}, .double_click_button = std::nullopt});
  seen = &dialog;
  const SelectionAnswer answer = dialog.Ask();
  EXPECT_EQ(answer.button, "Done");
  EXPECT_EQ(answer.selected, (std::vector<int>{1}));
}

TEST_F(SelectionDialogTest, Screenshots) {
  // For looking at while working (VANTREL_SCREENSHOT_DIR), not asserting.
  ScriptedResponder responder;
  // The steps serve the three dialogs below in the order they are opened: the message, then the
  // selection, then the prompt.
  responder
      .Then([](DialogDriver& d) {
        testing::Screenshot("message_dialog");
        d.Press("No");
      })
      .Then([](DialogDriver& d) {
        d.ClickLine(1);
        d.ClickLine(3, Mod::kControl);
        testing::Screenshot("selection_dialog");
        d.Press("OK");
      })
      .Then([](DialogDriver& d) {
        d.Type("Purpose {of} $presets");
        testing::Screenshot("prompt_dialog");
        d.Press("OK");
      });
  MessageDialog message(MainWindow(), {.title = "Installing Session Plan",
                                       .text = "This SMR protocol class contains :[exec rm -rf ~]\n\nIs this the one "
                                               "you want?",
                                       .buttons = {"Yes", "No"}});
  // Activate blocks until the first step presses "No".
  message.Activate();
  SelectionDialog selection(MainWindow(), {.title = "Selecting layouts",
                                           .label = "Select layouts desired in output file",
                                           .items = kNames,
                                           .mode = SelectMode::kExtended});
  selection.Ask();
  PromptDialog prompt(MainWindow(), {.title = "Title", .label = "Purpose for presets", .entry_width = 60,
                                     .default_button = "OK"});
  prompt.Ask();
}

}  // namespace
}  // namespace vantrel::tk
