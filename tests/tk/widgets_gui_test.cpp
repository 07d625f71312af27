// Labelled widgets, scrolled frame, notebook, option menu and counter.

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/gui_harness.h"
#include "tk/counter.h"
#include "tk/labeled_widget.h"
#include "tk/modal.h"
#include "tk/notebook.h"
#include "tk/option_menu.h"
#include "tk/report.h"
#include "tk/scrolled_frame.h"

namespace vantrel::tk {
namespace {

using testing::GuiTest;

// Builds one shown 600x500 top-level on the first Canvas() call and destroys it in TearDown, so
// every widget a test makes lives under it and goes with it.
class WidgetTest : public GuiTest {
 protected:
  // A shown top-level window to build in.
  Window Canvas() {
    // canvas_ keeps only the Tk path; a Window is rebuilt from it on each call.
    if (!canvas_) {
      const Window top = Root().NewChild("canvas");
      interp().Call({"toplevel", top});
      interp().Call({"wm", "geometry", top, "600x500+0+0"});
      canvas_ = top.path();
      ShowNow(top);
    }
    return Window(interp(), *canvas_);
  }
  void TearDown() override {
    // Destroyed only if the test asked for a canvas, and before the base fixture's TearDown.
    if (canvas_) Window(interp(), *canvas_).Destroy();
    GuiTest::TearDown();
  }
  // Screen coordinates, so widgets in different parents can be compared directly.
  std::int64_t RootX(const Window& w) { return interp().Call({"winfo", "rootx", w}).Int(); }
  std::int64_t RootY(const Window& w) { return interp().Call({"winfo", "rooty", w}).Int(); }

 private:
  std::optional<std::string> canvas_;
};

TEST_F(WidgetTest, LabelsAlignToTheWidest) {
  std::vector<LabeledWidget> rows;
  // The third label holds Tcl braces and a dollar, which must reach the label unchanged.
  for (const char* text : {"Id", "A much longer comment", "{braces} $x"}) {
    rows.emplace_back(Canvas(), text);
    interp().Call({"entry", rows.back().interior().NewChild("entry")});
    interp().Call({"pack", interp().Call({"winfo", "children", rows.back().interior()}).Elements().at(0)});
    interp().Call({"pack", rows.back().frame(), "-side", "top", "-fill", "x"});
  }
  // Aligned once all rows exist; Update then computes geometry before any winfo read.
  AlignLabels(rows);
  interp().Update();
  EXPECT_EQ(rows[2].label().Cget("-text"), "{braces} $x");
  // Equal screen x for all interiors means every label was widened to the widest.
  EXPECT_EQ(RootX(rows[0].interior()), RootX(rows[1].interior()));
  EXPECT_EQ(RootX(rows[1].interior()), RootX(rows[2].interior()));
  // That common width comes from the long label, hence more than 100 pixels.
  EXPECT_GT(RootX(rows[0].interior()), RootX(rows[0].label()) + 100);
}

TEST_F(WidgetTest, NorthLabelStandsAboveTheInterior) {
  LabeledWidget row(Canvas(), "Above", LabelSide::kNorth);
  interp().Call({"frame", row.interior().NewChild("x"), "-width", 50, "-height", 20});
  interp().Call({"pack", row.frame()});
  interp().Update();
  // A larger screen y for the interior means the label sits above it.
  EXPECT_GT(RootY(row.interior()), RootY(row.label()));
}

// Whether the scrolled frame's vertical scroll bar is placed now.
bool VerticalBarShown(Interp& interp, const ScrolledFrame& scrolled) {
  // The bar counts as shown when any grid slave of the outer frame has "yscroll" in its path.
  for (const std::string& slave : interp.Call({"grid", "slaves", scrolled.frame()}).Strings()) {
    if (slave.find("yscroll") != std::string::npos) return true;
  }
  return false;
}

// Dynamic mode: no bar while the interior is empty, a bar once 40 rows overflow the 200-pixel
// view.
TEST_F(WidgetTest, ScrolledFrameShowsTheScrollBarOnlyWhenNeeded) {
  ScrolledFrame scrolled(Canvas(), {.vertical = ScrollbarMode::kDynamic, .horizontal = ScrollbarMode::kNone,
                                    .width = 300, .height = 200});
  interp().Call({"pack", scrolled.frame(), "-fill", "both", "-expand", 1});
  interp().Update();
  EXPECT_FALSE(VerticalBarShown(interp(), scrolled));
  for (int i = 0; i < 40; ++i) {
    const Window line = scrolled.interior().NewChild("line");
    interp().Call({"label", line, "-text", "row " + std::to_string(i)});
    interp().Call({"pack", line, "-side", "top"});
  }
  interp().Update();
  // Refresh comes after Update so the interior's requested height is known when the bar and region
  // are worked out.
  scrolled.Refresh();
  EXPECT_TRUE(VerticalBarShown(interp(), scrolled));
  // The scroll region is x1 y1 x2 y2; y2 must equal the interior's requested height.
  const std::vector<Obj> region = scrolled.canvas().Call({"cget", "-scrollregion"}).Elements();
  ASSERT_EQ(region.size(), 4u);
  EXPECT_EQ(region[3].Int(), interp().Call({"winfo", "reqheight", scrolled.interior()}).Int());
  scrolled.canvas().Call({"yview", "moveto", 1.0});
  interp().Update();
  // After moving to the end, canvas y of the top edge above 0 shows the view really scrolled.
  EXPECT_GT(scrolled.canvas().Call({"canvasy", 0}).Double(), 0.0);
}

TEST_F(WidgetTest, ScrolledFrameStaticBarIsAlwaysThere) {
  // With the interior empty, only switching to static mode brings the bar in; no content changes.
  ScrolledFrame scrolled(Canvas(), {.vertical = ScrollbarMode::kDynamic});
  interp().Call({"pack", scrolled.frame(), "-fill", "both", "-expand", 1});
  interp().Update();
  EXPECT_FALSE(VerticalBarShown(interp(), scrolled));
  scrolled.SetVerticalMode(ScrollbarMode::kStatic);
  interp().Update();
  EXPECT_TRUE(VerticalBarShown(interp(), scrolled));
}

TEST_F(WidgetTest, ScrolledFrameInteriorKeepsItsNaturalWidthUnlessStretched) {
  // Without fill_width the label keeps its natural width, under 200 in a 400-wide view; with it
  // the interior is stretched to at least 400.
  ScrolledFrame natural(Canvas(), {.width = 400, .height = 100});
  interp().Call({"label", natural.interior().NewChild("l"), "-text", "narrow"});
  interp().Call({"pack", interp().Call({"winfo", "children", natural.interior()}).Elements().at(0)});
  interp().Call({"pack", natural.frame(), "-fill", "x"});
  ScrolledFrame stretched(Canvas(), {.fill_width = true, .width = 400, .height = 100});
  interp().Call({"label", stretched.interior().NewChild("l"), "-text", "narrow"});
  interp().Call({"pack", interp().Call({"winfo", "children", stretched.interior()}).Elements().at(0)});
  interp().Call({"pack", stretched.frame(), "-fill", "x"});
  interp().Update();
  // Both are refreshed and Tk updated again before widths are read.
  natural.Refresh();
  stretched.Refresh();
  interp().Update();
  EXPECT_LT(interp().Call({"winfo", "width", natural.interior()}).Int(), 200);
  EXPECT_GE(interp().Call({"winfo", "width", stretched.interior()}).Int(), 400);
}

class NotebookTest : public WidgetTest {};

TEST_F(NotebookTest, CallbacksRunInOrderAndCreateOnlyOnce) {
  Notebook notebook(Canvas());
  std::vector<std::string> calls;
  // Each callback logs its kind and page, so the order across create, raise and lower is checked.
  notebook.SetCallbacks({.create = [&](const std::string& p) { calls.push_back("create " + p); },
                         .raise = [&](const std::string& p) { calls.push_back("raise " + p); },
                         .lower = [&](const std::string& p) { calls.push_back("lower " + p); }});
  interp().Call({"pack", notebook.widget(), "-fill", "both", "-expand", 1});
  // The first page is created and raised at once; the second gets no callback until it is
  // selected.
  notebook.AddPage("a_page", "First {tab}", 600, 500);
  notebook.AddPage("b_page", "Second $tab");
  EXPECT_EQ(calls, (std::vector<std::string>{"create a_page", "raise a_page"}));
  notebook.Select("b_page");
  notebook.Select("a_page");
  // Reselecting the current page calls nothing.
  notebook.Select("a_page");
  interp().Update();  // the queued tab-change events must change nothing
  // b_page is created on its first selection only; a_page is raised again but not recreated.
  EXPECT_EQ(calls, (std::vector<std::string>{"create a_page", "raise a_page", "lower a_page", "create b_page",
                                             "raise b_page", "lower b_page", "raise a_page"}));
  EXPECT_EQ(notebook.Selected(), "a_page");
  EXPECT_EQ(notebook.PageNames(), (std::vector<std::string>{"a_page", "b_page"}));
  EXPECT_EQ(interp().Call({notebook.widget(), "tab", notebook.Page("b_page"), "-text"}).String(), "Second $tab");
  // The page asks for the 600 pixels given to AddPage.
  EXPECT_EQ(interp().Call({"winfo", "reqwidth", notebook.Page("a_page")}).Int(), 600);
}

TEST_F(NotebookTest, ClickingATabRunsTheCallbacks) {
  Notebook notebook(Canvas());
  std::vector<std::string> raised;
  notebook.SetCallbacks({.raise = [&](const std::string& p) { raised.push_back(p); }});
  interp().Call({"pack", notebook.widget(), "-fill", "both", "-expand", 1});
  notebook.AddPage("one", "One");
  notebook.AddPage("two", "Two");
  interp().Update();
  // Find the second tab's place and click it as the user would.
  int x = 0;
  // Steps x by 5 pixels along y 10 until Tk reports tab index 1, the second tab; the assert stops
  // the test if none is found.
  for (; x < 400; x += 5) {
    if (interp().Call({notebook.widget(), "identify", "tab", x, 10}).String() == "1") break;
  }
  ASSERT_LT(x, 400);
  // A synthesized press and release followed by Update reach the raise callback through Tk's own
  // events rather than Select.
  interp().Call({"event", "generate", notebook.widget(), "<ButtonPress-1>", "-x", x, "-y", 10});
  interp().Call({"event", "generate", notebook.widget(), "<ButtonRelease-1>", "-x", x, "-y", 10});
  interp().Update();
  EXPECT_EQ(raised, (std::vector<std::string>{"one", "two"}));
}

TEST_F(NotebookTest, FailingLowerKeepsThePage) {
  Notebook notebook(Canvas());
  std::vector<std::string> raised;
  bool refuse = true;
  notebook.SetCallbacks({.raise = [&](const std::string& p) { raised.push_back(p); },
                         .lower = [&](const std::string&) {
                           // lower throws while refuse is set, refusing to leave the page.
                           if (refuse) throw std::runtime_error("value cannot be taken");
                         }});
  interp().Call({"pack", notebook.widget()});
  notebook.AddPage("one", "One");
  notebook.AddPage("two", "Two");
  // The exception leaves Select, and after pending events run the first page is still selected.
  EXPECT_THROW(notebook.Select("two"), std::runtime_error);
  interp().Update();
  EXPECT_EQ(notebook.Selected(), "one");
  refuse = false;
  notebook.Select("two");
  // "two" appears once: the refused attempt never raised it.
  EXPECT_EQ(raised, (std::vector<std::string>{"one", "two"}));
}

TEST_F(NotebookTest, RemovedAndReinsertedPageIsBuiltAgain) {
  Notebook notebook(Canvas());
  std::vector<std::string> created;
  notebook.SetCallbacks({.create = [&](const std::string& p) { created.push_back(p); }});
  interp().Call({"pack", notebook.widget()});
  notebook.AddPage("one", "One");
  notebook.AddPage("two", "Two");
  notebook.Select("two");
  // The reinserted page counts as new, so selecting it calls create again.
  notebook.RemovePage("one");
  notebook.InsertPage(0, "one", "One");
  notebook.Select("one");
  EXPECT_EQ(created, (std::vector<std::string>{"one", "two", "one"}));
  EXPECT_EQ(notebook.Index("one"), 0);
  // A duplicate name throws invalid_argument, an unknown one out_of_range.
  EXPECT_THROW(notebook.AddPage("two", "Again"), std::invalid_argument);
  EXPECT_THROW(notebook.RemovePage("three"), std::out_of_range);
}

TEST_F(WidgetTest, OptionMenuShowsTheFirstItemAndCallsBackOnAChoice) {
  OptionMenu menu(Canvas(), "Colour scheme");
  std::vector<std::string> chosen;
  menu.SetCommand([&](const std::string& item) { chosen.push_back(item); });
  // SetItems shows the first item without calling the command; bracket and brace items stay
  // verbatim.
  menu.SetItems({"Dark", "[Light]", "{High contrast}"});
  interp().Call({"pack", menu.frame()});
  EXPECT_EQ(menu.Current(), "Dark");
  EXPECT_EQ(menu.menubutton().Cget("-text"), "Dark");
  EXPECT_EQ(menu.menubutton().Cget("-relief"), "raised");
  EXPECT_TRUE(chosen.empty());
  // The user picks the third entry of the drop-down menu.
  menu.menu().Call({"invoke", 2});
  EXPECT_EQ(menu.Current(), "{High contrast}");
  EXPECT_EQ(chosen, (std::vector<std::string>{"{High contrast}"}));
  // Select and SelectIndex return false for an unknown item or index 3 past the end; each
  // successful one also calls the command.
  EXPECT_TRUE(menu.Select("[Light]"));
  EXPECT_FALSE(menu.Select("Other"));
  EXPECT_TRUE(menu.SelectIndex(0));
  EXPECT_FALSE(menu.SelectIndex(3));
  EXPECT_EQ(chosen, (std::vector<std::string>{"{High contrast}", "[Light]", "Dark"}));
  EXPECT_EQ(menu.menu().Call({"entrycget", 1, "-label"}).String(), "[Light]");
  // An empty list leaves no current item.
  menu.SetItems({});
  EXPECT_EQ(menu.Current(), "");
}

TEST_F(WidgetTest, IntegerCounterStepsWholeNumbersWithinItsRange) {
  Variable value(interp(), "");
  Counter counter(Canvas(), "Threshold", {.kind = CounterKind::kInteger, .minimum = 0, .maximum = 10, .step = 1},
                  &value);
  interp().Call({"pack", counter.frame()});
  // A value set through the bound variable shows in the counter.
  value.Set(9);
  // 9 plus step 1 reaches the maximum 10; a further step stays at 10.
  counter.StepUp();
  EXPECT_EQ(counter.Text(), "10");
  counter.StepUp();
  EXPECT_EQ(value.Get(), "10");
  counter.SetText("0");
  // At the minimum 0, stepping down stays at 0.
  counter.StepDown();
  EXPECT_EQ(counter.Text(), "0");
  // Non-numeric text is stored as given.
  counter.SetText("words");
  EXPECT_EQ(value.Get(), "words");  // taking the value is the reader's business
}

TEST_F(WidgetTest, RealCounterStepsByItsStep) {
  // Real kind with step 0.5 and no range given; the text starts empty.
  Counter counter(Canvas(), "Gain", {.kind = CounterKind::kReal, .step = 0.5});
  interp().Call({"pack", counter.frame()});
  EXPECT_EQ(counter.Text(), "");
  counter.SetText("1.0");
  counter.StepUp();
  // 1.0 plus 0.5 is 1.5, compared as a number since the text format may vary.
  EXPECT_DOUBLE_EQ(std::stod(counter.Text()), 1.5);
  counter.SetText("-3");
  counter.StepDown();
  // -3 minus 0.5 gives -3.5.
  EXPECT_DOUBLE_EQ(std::stod(counter.Text()), -3.5);
}

}  // namespace
}  // namespace vantrel::tk
