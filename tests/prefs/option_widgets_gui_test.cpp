// The option widgets of the preferences editor on real Tk widgets.

#include "prefs/ui/option_widgets.h"

#include <gtest/gtest.h>

#include "prefs/font_value.h"
#include "support/gui_harness.h"
#include "tk/modal.h"
#include "tk/report.h"

namespace vantrel::prefs {
namespace {

using formats::StreamValue;
using testing::DialogDriver;
using testing::FakeNativeDialogs;
using testing::FindDescendants;
using testing::GuiTest;
using testing::ScriptedResponder;

class OptionWidgetTest : public GuiTest {
 protected:
  // Creates the toplevel on the first call only: it gets a fixed 500x300 geometry at the screen
  // origin and is shown at once, so later size and colour queries see a mapped window. Each call
  // returns a new handle over the stored path.
  tk::Window Canvas() {
    if (!canvas_) {
      const tk::Window top = Root().NewChild("canvas");
      interp().Call({"toplevel", top});
      interp().Call({"wm", "geometry", top, "500x300+0+0"});
      canvas_ = top.path();
      tk::ShowNow(top);
    }
    return tk::Window(interp(), *canvas_);
  }
  // The canvas exists only if a test asked for it; it is destroyed before the base teardown runs.
  void TearDown() override {
    if (canvas_) tk::Window(interp(), *canvas_).Destroy();
    GuiTest::TearDown();
  }
  // Reads the background through winfo rgb, so a named colour and its hex form compare equal. Tk
  // gives 16-bit channels from 0 to 65535, and dividing by 257 maps them onto 0 to 255: 65535 /
  // 257 = 255 gives "ff" and 0 gives "00". The buffer holds "#rrggbb" and its terminator.
  std::string Background(const tk::Window& w) {
    const std::vector<tk::Obj> rgb = interp().Call({"winfo", "rgb", w, w.Cget("-background")}).Elements();
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(rgb[0].Int() / 257),
                  static_cast<unsigned>(rgb[1].Int() / 257), static_cast<unsigned>(rgb[2].Int() / 257));
    return text;
  }

 private:
  // Holds only the path; a window handle is built from it on each use.
  std::optional<std::string> canvas_;
};

// One row of the colour button table: the start value, the chooser's scripted answer, and what the
// chooser, the widget and the swatch must show afterwards.
struct ColorRow {
  const char* name;
  // True selects the 0x form: the rows expect "0x00C000" to open the chooser as "#00c000" and an
  // answer of "#AB12EF" to become "0xab12ef".
  bool hex;
  std::string initial;                     // the caller's variable at construction
  std::optional<std::string> answer;       // the chooser's answer; none: cancelled
  std::string expected_initial_color;      // what the chooser is opened with
  std::string expected_value;              // value and caller's variable afterwards
  std::optional<std::string> expected_swatch;  // none: the plain background
};

// Rows print as their names in test output.
void PrintTo(const ColorRow& row, std::ostream* out) { *out << row.name; }

class ColorButtonTest : public OptionWidgetTest, public ::testing::WithParamInterface<ColorRow> {};

TEST_P(ColorButtonTest, ChooserAnswerReachesValueSwatchAndVariable) {
  const ColorRow& row = GetParam();
  // The fake queues exactly one answer per row; a missing answer plays a cancelled chooser. The
  // seam sends the button's chooser call to the fake for this scope.
  FakeNativeDialogs dialogs;
  dialogs.color_answers.push_back(row.answer);
  tk::ScopedNativeDialogs seam(dialogs);
  tk::Variable caller(interp(), row.initial);
  int commands = 0;
  OptionColorButton button(Canvas(), "Colour", {.variable = &caller, .hex = row.hex, .command = [&] { ++commands; }});
  interp().Call({"pack", button.frame(), "-fill", "x"});
  // The plain background is kept only for the failure message of the no-colour case.
  const std::string plain = Background(button.button());

  // The mirror runs one way: writing the caller's variable later does not
  // change the widget.
  caller.Set("garbage");
  EXPECT_EQ(button.get(), row.initial);
  caller.Set(row.initial);

  // One invoke must open the chooser once and run the command once, whether the chooser was
  // answered or cancelled.
  interp().Call({button.button(), "invoke"});
  ASSERT_EQ(dialogs.color_requests.size(), 1u);
  EXPECT_EQ(dialogs.color_requests[0].initial_color, row.expected_initial_color);
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(button.get(), row.expected_value);
  EXPECT_EQ(caller.Get(), row.expected_value);
  EXPECT_EQ(button.button().Cget("-text"), row.expected_value);
  // Four blanks give the swatch its width; it never shows a value as text.
  EXPECT_EQ(button.swatch().Cget("-text"), "    ");
  if (row.expected_swatch) {
    EXPECT_EQ(Background(button.swatch()), *row.expected_swatch);
  } else {
    // A value that is no colour leaves the swatch with the root window's background.
    EXPECT_EQ(button.swatch().Cget("-background"), tk::Window(interp(), ".").Cget("-background"))
        << "plain was " << plain;
  }
  testing::Screenshot(std::string("color_button_") + row.name);
}

// Worked rows: "00C000" in hex mode has no 0x, so the chooser opens with no initial colour, and
// the answer "red" still becomes "0xff0000". "not a colour", when cancelled, stays the value and
// leaves the swatch plain.
INSTANTIATE_TEST_SUITE_P(
    Rows, ColorButtonTest,
    ::testing::Values(
        ColorRow{"NormalConfirmed", false, "#00ff00", "#ff0000", "#00ff00", "#ff0000", "#ff0000"},
        ColorRow{"NormalCancelled", false, "#00ff00", std::nullopt, "#00ff00", "#00ff00", "#00ff00"},
        ColorRow{"NormalEmptyHasNoInitialColour", false, "", "#0000ff", "", "#0000ff", "#0000ff"},
        ColorRow{"NoColourOpensWithoutInitial", false, "not a colour", std::nullopt, "", "not a colour", std::nullopt},
        ColorRow{"HexConfirmedIsLowerCase", true, "0x00C000", "#AB12EF", "#00c000", "0xab12ef", "#ab12ef"},
        ColorRow{"HexCancelled", true, "0x00c000", std::nullopt, "#00c000", "0x00c000", "#00c000"},
        ColorRow{"HexWithoutPrefixIsNoColour", true, "00C000", "red", "", "0xff0000", "#ff0000"}),
    [](const ::testing::TestParamInfo<ColorRow>& info) { return info.param.name; });

// The checkbutton is tied to an outside variable only after construction; each invoke flips that
// variable, from 1 to 0 and back to 1.
TEST_F(OptionWidgetTest, ToggleFollowsItsVariable) {
  tk::Variable flag(interp(), 1);
  OptionToggle toggle(Canvas(), "Draw grid lines");
  toggle.checkbutton().Configure({"-variable", flag.name(), "-anchor", "w"});
  interp().Call({"pack", toggle.frame(), "-fill", "x"});
  interp().Call({toggle.checkbutton(), "invoke"});
  EXPECT_EQ(flag.Get(), "0");
  interp().Call({toggle.checkbutton(), "invoke"});
  EXPECT_EQ(flag.Get(), "1");
}

// The stored value is a printed tuple: a font tuple, then a dict of options. The button keeps its
// "Click to set" text. It takes the font from the tuple with the style lowered to "italic", and
// relief and border width from the dict; the dict's own 'font' entry does not override the tuple.
TEST_F(OptionWidgetTest, FontButtonShowsTheValueAndPresetsTheChooser) {
  tk::Variable value(interp(), "(('DejaVu Sans', 14, 'Italic'), {'background': '#102030', 'relief': 'ridge', "
                               "'borderwidth': 3, 'font': 'ignored'})");
  OptionFontButton button(Canvas(), "Title font", {.variable = &value});
  interp().Call({"pack", button.frame(), "-fill", "x"});
  EXPECT_EQ(button.button().Cget("-text"), "Click to set");
  const std::vector<std::string> font = tk::Obj(interp().Call({button.button(), "cget", "-font"})).Strings();
  EXPECT_EQ(font, (std::vector<std::string>{"DejaVu Sans", "14", "italic"}));
  EXPECT_EQ(button.button().Cget("-relief"), "ridge");
  EXPECT_EQ(button.button().Cget("-borderwidth"), "3");
  FontChoice preset = button.preset();
  EXPECT_EQ(preset.family, "DejaVu Sans");
  EXPECT_EQ(preset.size, 14);
  EXPECT_EQ(preset.styles, std::vector<std::string>{"italic"});

  // A value that is no font value leaves button and preset as they were.
  value.Set("__import__('os').system('false')");
  EXPECT_EQ(button.button().Cget("-relief"), "ridge");
  EXPECT_EQ(button.preset().family, "DejaVu Sans");
  // A plain font tuple changes the font only.
  value.Set("('DejaVu Sans Mono', 9)");
  EXPECT_EQ(tk::Obj(interp().Call({button.button(), "cget", "-font"})).Strings(),
            (std::vector<std::string>{"DejaVu Sans Mono", "9"}));
  EXPECT_EQ(button.button().Cget("-relief"), "ridge");
}

// Finds the one descendant of `top` of this class whose path holds `stem`.
std::string Descendant(const std::string& top, const std::string& window_class, const std::string& stem = "") {
  // The first match in FindDescendants order wins; an empty stem matches any path of the class.
  for (const std::string& path : FindDescendants(top, window_class)) {
    if (path.find(stem) != std::string::npos) return path;
  }
  // With no match the test is marked failed but keeps running, because the returned top is still a
  // real window.
  ADD_FAILURE() << "no " << window_class << " " << stem << " below " << top;
  return top;
}

TEST_F(OptionWidgetTest, FontChooserAnswerIsWrittenInPrintedForm) {
  tk::Variable value(interp(), "('DejaVu Sans', 12)");
  OptionFontButton button(Canvas(), "List font", {.variable = &value});
  interp().Call({"pack", button.frame(), "-fill", "x"});
  ScriptedResponder responder;
  // The responder runs its queued handlers in order, one for each dialog that opens; this one
  // edits the chooser the way a user would.
  responder.Then([&](DialogDriver& d) {
    EXPECT_EQ(d.Title(), kFontChooserTitle);
    EXPECT_EQ(d.ButtonLabels(), (std::vector<std::string>{"OK", "Cancel"}));
    tk::Interp& in = interp();
    const std::string top = d.parts().toplevel;
    const std::string list = Descendant(top, "Listbox");
    // Families are sorted and the preset one is selected.
    std::vector<std::string> families = tk::Obj(in.Call({list, "get", 0, "end"})).Strings();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    const std::vector<std::string> selected = in.Call({list, "curselection"}).Strings();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(families.at(std::stoul(selected[0])), "DejaVu Sans");
    const auto mono = std::find(families.begin(), families.end(), "DejaVu Sans Mono");
    ASSERT_NE(mono, families.end());
    // Setting the selection from a script does not raise <<ListboxSelect>> in Tk, so the event is
    // generated by hand for the chooser to take the new family.
    in.Call({list, "selection", "clear", 0, "end"});
    in.Call({list, "selection", "set", static_cast<int>(mono - families.begin())});
    in.Call({"event", "generate", list, "<<ListboxSelect>>"});
    in.Call({Descendant(top, "Checkbutton", "bold"), "invoke"});
    in.Call({Descendant(top, "Checkbutton", "underline"), "invoke"});
    // The first spinbox is the size: it is set to 18, and one step up makes it 19, the size in the
    // expected value.
    const std::vector<std::string> spinboxes = FindDescendants(top, "Spinbox");
    ASSERT_EQ(spinboxes.size(), 2u);  // size, border width
    in.Call({spinboxes[0], "set", "18"});
    in.Call({spinboxes[0], "invoke", "buttonup"});
    testing::Screenshot("font_chooser");
    d.Press("OK");
  });
  interp().Call({button.button(), "invoke"});
  // The chooser writes the styles after the size and adds a dict holding background, foreground,
  // relief and border width, even though the start value had no dict.
  const std::string expected =
      "(('DejaVu Sans Mono', 19, 'bold', 'underline'), {'background': 'lightgrey', 'foreground': 'black', "
      "'relief': 'flat', 'borderwidth': 1})";
  EXPECT_EQ(value.Get(), expected);
  // The store's font type takes what the chooser gave.
  EXPECT_TRUE(ParseFontValue(value.Get()));
  EXPECT_EQ(tk::Obj(interp().Call({button.button(), "cget", "-font"})).Strings(),
            (std::vector<std::string>{"DejaVu Sans Mono", "19", "bold", "underline"}));

  // Cancel and closing change nothing.
  responder.Then([](DialogDriver& d) { d.Press("Cancel"); });
  responder.Then([](DialogDriver& d) { d.Close(); });
  interp().Call({button.button(), "invoke"});
  interp().Call({button.button(), "invoke"});
  EXPECT_EQ(value.Get(), expected);
}

TEST_F(OptionWidgetTest, FontChooserTabsStandAtTheTopOfTheDialog) {
  tk::Variable value(interp(), "('DejaVu Sans', 12)");
  OptionFontButton button(Canvas(), "List font", {.variable = &value});
  interp().Call({"pack", button.frame(), "-fill", "x"});
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& d) {
    const std::string top = d.toplevel().path();
    const std::string tabs = Descendant(top, "TNotebook");
    testing::Screenshot("font_chooser");
    // Only the notebook's own padding lies above its tabs: no empty band.
    const std::int64_t above =
        interp().Call({"winfo", "rooty", tabs}).Int() - interp().Call({"winfo", "rooty", top}).Int();
    EXPECT_LE(above, 10) << "empty band of " << above << " px above the tabs";
    d.Press("Cancel");
  });
  interp().Call({button.button(), "invoke"});
}

// The stored value is given to ShowStoredValue; shown is its expected return value.
struct MenuRow {
  const char* name;
  StreamValue stored;
  bool shown;
  std::string current;  // the item shown afterwards
};

// Rows print as their names in test output.
void PrintTo(const MenuRow& row, std::ostream* out) { *out << row.name; }

class OptionMenuShowTest : public OptionWidgetTest, public ::testing::WithParamInterface<MenuRow> {};

// Item text is matched against Bytes values and zero-based positions against Int values. On a
// match the command runs once with that item; otherwise "zero", the first item, stays current and
// the command does not run. Bytes("1") matches no item and is not read as a position, while
// Bytes("3") is the item "3". Int(4) is past the last of four items, and Int(-1) is refused.
TEST_P(OptionMenuShowTest, SelectsByTextOrPosition) {
  const MenuRow& row = GetParam();
  tk::OptionMenu menu(Canvas(), "Trace style");
  std::vector<std::string> calls;
  menu.SetItems({"zero", "one", "two", "3"});
  menu.SetCommand([&](const std::string& item) { calls.push_back(item); });
  EXPECT_EQ(ShowStoredValue(menu, row.stored), row.shown);
  EXPECT_EQ(menu.Current(), row.current);
  EXPECT_EQ(calls, row.shown ? std::vector<std::string>{row.current} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionMenuShowTest,
                         ::testing::Values(MenuRow{"ItemText", StreamValue::Bytes("two"), true, "two"},
                                           MenuRow{"IntegerPosition", StreamValue::Int(2), true, "two"},
                                           MenuRow{"DigitsAreTextNotPosition", StreamValue::Bytes("1"), false, "zero"},
                                           MenuRow{"DigitsMatchingAnItem", StreamValue::Bytes("3"), true, "3"},
                                           MenuRow{"PositionTooLarge", StreamValue::Int(4), false, "zero"},
                                           MenuRow{"NegativePosition", StreamValue::Int(-1), false, "zero"},
                                           MenuRow{"UnknownWord", StreamValue::Bytes("seven"), false, "zero"}),
                         [](const ::testing::TestParamInfo<MenuRow>& info) { return info.param.name; });

}  // namespace
}  // namespace vantrel::prefs
