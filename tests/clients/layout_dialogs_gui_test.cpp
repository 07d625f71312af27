// The protocol class and layout questions on real widgets.

#include "clients/ui/layout_dialogs.h"

#include <gtest/gtest.h>

#include "clients/layouts.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"
#include "tk/font.h"
#include "tk/geometry.h"

namespace vantrel::clients {
namespace {

using testing::DialogDriver;
using testing::ScriptedResponder;

// Both setup and teardown reset the layout catalogue, so a catalogue built by MakeLayoutLists in
// one test never reaches the next. PROGRAMPATH points at a fresh temporary directory, so only the
// plan files a test writes there can be found.
class LayoutSelectionTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ResetLayoutCatalogue();
    edict_.SetText("PROGRAMPATH", dir_.path().string());
  }
  void TearDown() override {
    ResetLayoutCatalogue();
    GuiTest::TearDown();
  }
  // Writes Preferences/<pclass>/stages.<code> with one plan line for each code. A layout counts as
  // having a default plan only if such a file exists, as the test below shows.
  void DefaultPlans(const std::string& pclass, std::initializer_list<const char*> codes) {
    for (const char* code : codes) dir_.Write("Preferences/" + pclass + "/stages." + code, "1\tplan\n");
  }
  // Screen coordinates come from winfo rootx and rooty, so the checks cover where the window
  // manager actually placed each widget.
  int RootX(const std::string& path) { return static_cast<int>(interp().Call({"winfo", "rootx", path}).Int()); }
  int RootY(const std::string& path) { return static_cast<int>(interp().Call({"winfo", "rooty", path}).Int()); }

  testing::TempDir dir_;
  common::Edict edict_;
};

TEST_F(LayoutSelectionTest, OffersOnlyLayoutsWithADefaultPlanInCatalogueOrder) {
  DefaultPlans("SMR", {"5r", "8"});
  dir_.Write("Preferences/AT/stages.5", "other class\n");
  dir_.Write("Preferences/SMR/stages.6i/readme", "a folder is no plan\n");
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), "Choose layout");
    EXPECT_EQ(dialog.Text(), "Select layout");
    EXPECT_EQ(dialog.ButtonLabels(),
              (std::vector<std::string>{"(  8) 8-trace" + std::string(16, ' '),
                                        "( 5r) Reward-only" + std::string(12, ' '), "Cancel"}));
    EXPECT_EQ(dialog.DefaultButton(), "");
    for (const auto& [label, path] : dialog.parts().buttons) {
      const std::string font = interp().Call({path, "cget", "-font"}).String();
      EXPECT_TRUE(tk::IsFixedWidth(interp(), tk::Arg(font))) << label;
      const auto actual = interp().Call({"font", "actual", font}).Strings();
      EXPECT_NE(std::find(actual.begin(), actual.end(), "12"), actual.end()) << label;
    }
    // One below the other, under the message.
    EXPECT_LT(RootY(dialog.parts().message), RootY(dialog.parts().buttons[0].second));
    EXPECT_LT(RootY(dialog.parts().buttons[0].second), RootY(dialog.parts().buttons[1].second));
    EXPECT_LT(RootY(dialog.parts().buttons[1].second), RootY(dialog.parts().buttons[2].second));
    // The dialog opens at screen position 50,50.
    EXPECT_EQ(RootX(dialog.parts().toplevel), 50);
    EXPECT_EQ(RootY(dialog.parts().toplevel), 50);
    testing::Screenshot("layout-selection");
    dialog.Press("( 5r) Reward-only" + std::string(12, ' '));
  });
  // The answer is the code of the pressed row, 5r, not its label.
  EXPECT_EQ(GetLayoutSelection(MainWindow(), "SMR", edict_, "Cancel"), "5r");
}

// Two calls consume the two scripted steps in order. The first has a Cancel label and presses it.
// The second has none and closes the window. Both give no value.
TEST_F(LayoutSelectionTest, CancelAndCloseGiveNoValue) {
  DefaultPlans("AT", {"5"});
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) { dialog.Press("Cancel"); });
  responder.Then([](DialogDriver& dialog) {
    EXPECT_EQ(dialog.ButtonLabels().size(), 1u);  // no cancel button without canx
    dialog.Close();
  });
  EXPECT_EQ(GetLayoutSelection(MainWindow(), "AT", edict_, "Cancel"), std::nullopt);
  EXPECT_EQ(GetLayoutSelection(MainWindow(), "AT", edict_), std::nullopt);
}

// With no plan file for EXP, the call gives the first catalogue code, 5, and shows no dialog.
TEST_F(LayoutSelectionTest, WithoutAnyDefaultPlanAnswersTheFirstLayoutWithoutAsking) {
  ScriptedResponder responder;  // no step: any dialog would fail the test
  EXPECT_EQ(GetLayoutSelection(MainWindow(), "EXP", edict_, "Cancel"), "5");
  EXPECT_TRUE(responder.seen().empty());
}

// The codes 7) and 9 x contain a parenthesis and a blank, which could be confused with label text.
// Only 5 and 7) have plans, giving two buttons. Pressing the second gives 7), so the answer comes
// from the button's position rather than from parsing its label.
TEST_F(LayoutSelectionTest, CodesThatLookLikeLabelPunctuationAreAnsweredByPosition) {
  MakeLayoutLists({{"5", "five"}, {"7)", "odd_one"}, {"9 x", "blank"}});
  DefaultPlans("SMR", {"7)", "5"});
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) {
    ASSERT_EQ(dialog.ButtonLabels().size(), 2u);
    dialog.Press(dialog.ButtonLabels()[1]);
  });
  EXPECT_EQ(GetLayoutSelection(MainWindow(), "SMR", edict_), "7)");
}

class SelectProtocolTest : public testing::GuiTest {};

// Buttons show protocol names, and the answer is the code. Here Alpha-Theta gives AT. All four
// buttons share one row below the message, and the dialog opens at 0,60.
TEST_F(SelectProtocolTest, AnswersTheCodeOfThePressedName) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Title(), "Choosing protocol class");
    EXPECT_EQ(dialog.Text(), "Choose protocol class for this client");
    EXPECT_EQ(dialog.ButtonLabels(),
              (std::vector<std::string>{"BetaSMR", "Alpha-Theta", "Experimental", "Cancel"}));
    EXPECT_EQ(dialog.DefaultButton(), "");
    // One row along the bottom edge.
    const auto y = [&](size_t i) { return interp().Call({"winfo", "rooty", dialog.parts().buttons[i].second}).Int(); };
    EXPECT_EQ(y(0), y(3));
    EXPECT_GT(y(0), interp().Call({"winfo", "rooty", dialog.parts().message}).Int());
    EXPECT_EQ(interp().Call({"winfo", "rootx", dialog.parts().toplevel}).Int(), 0);
    EXPECT_EQ(interp().Call({"winfo", "rooty", dialog.parts().toplevel}).Int(), 60);
    testing::Screenshot("select-protocol");
    dialog.Press("Alpha-Theta");
  });
  EXPECT_EQ(SelectProtocol(MainWindow(), "Choose protocol class for this client", "Cancel"), "AT");
}

// The first call supplies a cancel label. The second uses only the defaults and is ended by
// closing its window.
TEST_F(SelectProtocolTest, CancelAndCloseGiveNoValue) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& dialog) { dialog.Press("Cancel"); });
  responder.Then([](DialogDriver& dialog) { dialog.Close(); });
  EXPECT_EQ(SelectProtocol(MainWindow(), "Select Protocol Class of Presets to Export", "Cancel"), std::nullopt);
  EXPECT_EQ(SelectProtocol(MainWindow()), std::nullopt);
}

// Brackets, a dollar sign and an unbalanced brace appear unchanged as the message, so the text is
// not evaluated as Tcl.
TEST_F(SelectProtocolTest, TclLookingTextIsShownLiterally) {
  const std::string text = "[exec rm -rf ~] $x {unbalanced";
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text(), text);
    dialog.Press("Experimental");
  });
  EXPECT_EQ(SelectProtocol(MainWindow(), text), "EXP");
}

}  // namespace
}  // namespace vantrel::clients
