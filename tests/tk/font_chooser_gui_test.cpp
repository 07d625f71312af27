// The font chooser, driven through its real widgets: the preset shown, the
// answer read from the tabs, and no answer on "Cancel" or closing.

#include "tk/font_chooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/gui_harness.h"

namespace vantrel::tk {
namespace {

using testing::DialogDriver;
using testing::FindDescendants;
using testing::GuiTest;
using testing::ScriptedResponder;

// A colour row of the test's own: an entry on the chooser's variable.
LabeledWidget EntryColorRow(Window parent, const std::string& label, const Variable& variable) {
  LabeledWidget row(parent, label);
  const Window entry = row.interior().NewChild("color");
  parent.interp().Call({"entry", entry, "-textvariable", variable.name()});
  parent.interp().Call({"pack", entry, "-side", "left"});
  return row;
}

std::string Descendant(const std::string& top, const std::string& window_class, const std::string& stem) {
  for (const std::string& path : FindDescendants(top, window_class)) {
    if (path.find(stem) != std::string::npos) return path;
  }
  ADD_FAILURE() << "no " << window_class << " " << stem << " below " << top;
  return top;
}

FontChooserChoice Preset() {
  FontChooserChoice preset;
  preset.family = "DejaVu Sans";
  preset.size = 12;
  preset.styles = {"italic"};
  preset.background = "white";
  preset.relief = "ridge";
  preset.border_width = "2";
  return preset;
}

class FontChooserTest : public GuiTest {};

TEST_F(FontChooserTest, OkAnswersThePresetWithWhatWasChanged) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    EXPECT_EQ(d.Title(), kFontChooserTitle);
    EXPECT_EQ(d.ButtonLabels(), (std::vector<std::string>{"OK", "Cancel"}));
    Interp& in = d.toplevel().interp();
    const std::string top = d.toplevel().path();
    // The preset is shown: its style checked, its colour in the caller's row.
    EXPECT_EQ(in.Call({"set", in.Call({Descendant(top, "Checkbutton", "italic"), "cget", "-variable"})}).String(),
              "1");
    const std::vector<std::string> colors = FindDescendants(top, "Entry");
    ASSERT_GE(colors.size(), 2u);
    EXPECT_EQ(in.Call({colors[0], "get"}).String(), "white");
    in.Call({Descendant(top, "Checkbutton", "italic"), "invoke"});
    in.Call({Descendant(top, "Checkbutton", "overstrike"), "invoke"});
    in.Call({Descendant(top, "Checkbutton", "bold"), "invoke"});
    in.Call({colors[1], "insert", "end", "-ish"});
    d.Press("OK");
  });
  const std::optional<FontChooserChoice> chosen = ChooseFont(MainWindow(), Preset(), {.color_row = EntryColorRow});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->family, "DejaVu Sans");
  EXPECT_EQ(chosen->size, 12);
  // Styles come back in Tk's order, whatever order they were clicked in.
  EXPECT_EQ(chosen->styles, (std::vector<std::string>{"bold", "overstrike"}));
  EXPECT_EQ(chosen->background, "white");
  EXPECT_EQ(chosen->foreground, "black-ish");
  EXPECT_EQ(chosen->relief, "ridge");
  EXPECT_EQ(chosen->border_width, "2");
}

TEST_F(FontChooserTest, CancelAndClosingAnswerNothing) {
  const std::function<void(DialogDriver&)> ends[] = {[](DialogDriver& d) { d.Press("Cancel"); },
                                                      [](DialogDriver& d) { d.Close(); }};
  for (const auto& end : ends) {
    ScriptedResponder responder;
    responder.Then(end);
    EXPECT_FALSE(ChooseFont(MainWindow(), Preset(), {.color_row = EntryColorRow}));
  }
}

}  // namespace
}  // namespace vantrel::tk
