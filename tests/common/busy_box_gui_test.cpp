// The busy notice: its window, text, font, padding, status line and grab.

#include "common/ui/busy_box.h"

#include <gtest/gtest.h>

#include "support/gui_harness.h"
#include "tk/geometry.h"
#include "tk/message_dialog.h"

namespace vantrel::common {
namespace {

using testing::DialogDriver;
using testing::GuiTest;
using testing::ScriptedResponder;

// Reads one integer winfo property, such as width or rooty, of a window.
class BusyBoxTest : public GuiTest {
 protected:
  std::int64_t Info(const char* what, const tk::Window& w) { return interp().Call({"winfo", what, w}).Int(); }
};

// The window is viewable straight after construction, with no event processing, so the constructor
// must draw it itself. It takes the parent's geometry, 800x600 here.
TEST_F(BusyBoxTest, CoversTheParentAndIsDrawnAtOnce) {
  const tk::Window main = MainWindow();
  BusyBox busy(main, "Busy examining client files...");
  // No event processing between the constructor and these checks.
  EXPECT_TRUE(interp().Call({"winfo", "viewable", busy.toplevel()}).Bool());
  EXPECT_EQ(interp().Call({"wm", "title", busy.toplevel()}).String(), "Busy...");
  EXPECT_EQ(tk::Geometry(busy.toplevel()), tk::Geometry(main));
  EXPECT_EQ(Info("width", busy.toplevel()), 800);
  EXPECT_EQ(Info("height", busy.toplevel()), 600);
  testing::Screenshot("busy_box");
}

// The text goes in through -text unchanged, so Tcl syntax in it is not evaluated. The font is
// Helvetica 32, and pack leaves 100 pixels on every side.
TEST_F(BusyBoxTest, ShowsTheTextLargeWithRoomAroundIt) {
  BusyBox busy(MainWindow(), "Busy [exec rm -rf ~] {examining} $x");
  EXPECT_EQ(busy.text_label().Cget("-text"), "Busy [exec rm -rf ~] {examining} $x");
  const tk::Obj font = busy.text_label().Call({"cget", "-font"});
  EXPECT_EQ(font.Strings(), (std::vector<std::string>{"Helvetica", "32"}));
  EXPECT_EQ(interp().Call({"font", "actual", font, "-size"}).Int(), 32);
  const std::vector<std::string> pack = interp().Call({"pack", "info", busy.text_label()}).Strings();
  const auto option = [&pack](const std::string& name) {
    for (std::size_t i = 0; i + 1 < pack.size(); ++i) {
      if (pack[i] == name) return pack[i + 1];
    }
    return std::string();
  };
  EXPECT_EQ(option("-padx"), "100");
  EXPECT_EQ(option("-pady"), "100");
}

// The label's requested width stays within 600, which is the 800-pixel window minus 100 of padding
// on each side. It also starts at least 100 pixels from the left edge.
TEST_F(BusyBoxTest, LongTextWrapsInsteadOfBeingCutOff) {
  BusyBox busy(MainWindow(), "Busy examining client files... and a good deal more than fits on one line");
  interp().Update();
  const tk::Window label = busy.text_label();
  EXPECT_LE(Info("reqwidth", label), 800 - 200);
  EXPECT_GE(Info("rootx", label), 100);
}

// The empty status line spans the full width, sits at the very bottom and lies below the text.
TEST_F(BusyBoxTest, StatusLineIsEmptyAlongTheBottomEdge) {
  BusyBox busy(MainWindow(), "Busy...");
  EXPECT_EQ(busy.status_line().Cget("-text"), "");
  const tk::Window top = busy.toplevel();
  const tk::Window status = busy.status_line();
  EXPECT_EQ(Info("rooty", status) + Info("height", status), Info("rooty", top) + Info("height", top));
  EXPECT_EQ(Info("width", status), Info("width", top));
  EXPECT_GT(Info("rooty", status), Info("rooty", busy.text_label()));
}

TEST_F(BusyBoxTest, HoldsTheGrabAndGivesItBack) {
  // Shown from inside a dialog, as the client selection shows it.
  ScriptedResponder responder;
  std::string grab_during;
  std::string grab_after;
  std::string busy_path;
  responder.Then([&](DialogDriver& d) {
    {
      BusyBox busy(d.toplevel(), "Busy examining client files...");
      busy_path = busy.toplevel().path();
      grab_during = interp().Call({"grab", "current"}).String();
    }
    grab_after = interp().Call({"grab", "current"}).String();
    d.Press("OK");
  });
  tk::MessageDialog dialog(MainWindow(), {.title = "Select client"});
  const std::string dialog_path = dialog.toplevel().path();
  dialog.Activate();
  EXPECT_EQ(grab_during, busy_path);
  EXPECT_EQ(grab_after, dialog_path);
  EXPECT_FALSE(tk::Window(interp(), busy_path).Exists());
}

// When the parent is the root, which is not shown, the box keeps its requested size and is not
// transient for any window.
TEST_F(BusyBoxTest, WithoutAShownParentItTakesItsNaturalSize) {
  BusyBox busy(Root(), "Busy...");
  EXPECT_TRUE(interp().Call({"winfo", "viewable", busy.toplevel()}).Bool());
  EXPECT_EQ(Info("width", busy.toplevel()), Info("reqwidth", busy.toplevel()));
  EXPECT_GT(Info("width", busy.toplevel()), 200);  // the text and 100 pixels each side
  EXPECT_EQ(interp().Call({"wm", "transient", busy.toplevel()}).String(), "");
}

}  // namespace
}  // namespace vantrel::common
