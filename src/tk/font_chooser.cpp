/*
 * Builds and runs the modal font chooser. A MessageDialog with its message label unpacked holds a
 * two-tab Notebook and a sample label. Each control writes a Tcl Variable, or, for the family
 * list, fires a <<ListboxSelect>> binding. Each write calls refresh, which rebuilds a
 * FontChooserChoice through current and reconfigures the sample. Activate blocks until the user
 * answers, and only "OK" yields a value, read once more through current from the same variables,
 * so every widget, variable and command made here must stay alive until then.
 */
#include "tk/font_chooser.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "tk/counter.h"
#include "tk/message_dialog.h"
#include "tk/notebook.h"
#include "tk/option_menu.h"
#include "tk/scrolled_listbox.h"

namespace vantrel::tk {

namespace {

// The relief menu's items in the order shown; each is a word Tk accepts for -relief.
constexpr const char* kReliefs[] = {"flat", "raised", "sunken", "ridge", "groove", "solid"};

// The font words Tk takes for `choice`: family, size and styles.
List FontWords(const FontChooserChoice& choice) {
  // The family is the list's first element on its own, so a family with spaces stays one word:
  // family "Courier New", size 12 and style bold give {{Courier New} 12 bold}.
  List words{choice.family};
  words.Append(choice.size);
  for (const std::string& style : choice.styles) words.Append(style);
  return words;
}

}  // namespace

std::optional<FontChooserChoice> ChooseFont(Window parent, const FontChooserChoice& preset,
                                            const FontChooserOptions& options) {
  Interp& in = parent.interp();
  MessageDialog dialog(parent.Toplevel(), {.title = kFontChooserTitle,
                                           .text = "",
                                           .buttons = {"OK", "Cancel"},
                                           .after_answer = AfterAnswer::kHide});
  const Window area = dialog.main_area();
  // The chooser has no message: its empty label would stand as a band above the tabs.
  in.Call({"pack", "forget", dialog.message()});

  Notebook tabs(area);
  const Window font_tab = tabs.AddPage("font", "Font");
  const Window attribute_tab = tabs.AddPage("attributes", "Text attributes");
  in.Call({"pack", tabs.widget(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 5, "-pady", 5});

  // Font tab: families, styles, size.
  ScrolledListbox families(font_tab, {.width = 30, .height = 10});
  // Sorting and then dropping adjacent duplicates keeps listbox rows and the indices of names in
  // step; current relies on this when it maps a selected row back to a family.
  std::vector<std::string> names = in.Call({"font", "families"}).Strings();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  families.SetItems(names);
  // The preset is matched exactly, letter case included; when it is not listed, no row is selected
  // and current answers preset.family until the user picks one.
  const auto at = std::find(names.begin(), names.end(), preset.family);
  if (at != names.end()) {
    families.Select({static_cast<int>(at - names.begin())});
    families.See(static_cast<int>(at - names.begin()));
  }
  in.Call({"pack", families.frame(), "-side", "left", "-fill", "both", "-expand", 1});
  const Window side = font_tab.NewChild("side");
  in.Call({"frame", side});
  in.Call({"pack", side, "-side", "left", "-fill", "y", "-padx", 5});
  // One variable per word of kFontStyleWords in the same order, so index i in current maps back to
  // kFontStyleWords[i].
  std::vector<std::unique_ptr<Variable>> styles;
  for (const char* style : kFontStyleWords) {
    const bool on = std::find(preset.styles.begin(), preset.styles.end(), style) != preset.styles.end();
    styles.push_back(std::make_unique<Variable>(in, on ? 1 : 0));
    const Window check = side.NewChild(style);
    in.Call({"checkbutton", check, "-text", style, "-variable", styles.back()->name(), "-anchor", "w"});
    in.Call({"pack", check, "-side", "top", "-fill", "x"});
  }
  Variable size(in, preset.size);
  // The counter bounds what it steps to, but a typed value can fall outside 1 to 50; current
  // clamps it.
  Counter size_counter(side, "Size", {.kind = CounterKind::kInteger, .minimum = 1, .maximum = 50, .width = 4},
                       &size);
  in.Call({"pack", size_counter.frame(), "-side", "top", "-fill", "x", "-pady", 5});

  // Text attribute tab.
  Variable background(in, preset.background);
  Variable foreground(in, preset.foreground);
  const LabeledWidget background_row = options.color_row(attribute_tab, "Background", background);
  const LabeledWidget foreground_row = options.color_row(attribute_tab, "Foreground", foreground);
  Variable relief(in, preset.relief);
  OptionMenu relief_menu(attribute_tab, "Relief");
  relief_menu.SetItems(std::vector<std::string>(std::begin(kReliefs), std::end(kReliefs)));
  // A menu pick is copied into relief, whose write callback then refreshes the sample.
  relief_menu.SetCommand([&relief](const std::string& item) { relief.Set(item); });
  relief_menu.Select(relief.Get());
  Variable border(in, preset.border_width);
  Counter border_counter(attribute_tab, "Border width",
                         {.kind = CounterKind::kInteger, .minimum = 0, .maximum = 20, .width = 4}, &border);
  const LabeledWidget rows[] = {background_row, foreground_row, relief_menu.labeled(), border_counter.labeled()};
  for (const LabeledWidget& row : rows) {
    in.Call({"pack", row.frame(), "-side", "top", "-fill", "x", "-padx", 5, "-pady", 2});
  }
  AlignLabels(rows);

  // The sample follows every change.
  const Window sample = area.NewChild("sample");
  in.Call({"label", sample, "-text", "AaBbYyZz 0123"});
  in.Call({"pack", sample, "-side", "top", "-fill", "x", "-padx", 5, "-pady", 5});
  // Reads every control into a choice. A size that is not an integer, such as an empty field while
  // typing, gives the preset's size; a readable one is clamped, so 75 becomes 50 and 0 becomes 1.
  // A negative border width becomes "0", and an unreadable one the preset's text.
  const auto current = [&]() {
    FontChooserChoice choice;
    const std::vector<int> selected = families.Selection();
    choice.family = selected.empty() ? preset.family : names[static_cast<std::size_t>(selected.front())];
    try {
      choice.size = std::clamp<std::int64_t>(Obj(size.GetObj()).Int(), 1, 50);
    } catch (const TclError&) {
      choice.size = preset.size;
    }
    for (std::size_t i = 0; i < styles.size(); ++i) {
      // A checkbutton's variable holds 1 when on, so the styles come out in kFontStyleWords order
      // whatever order the preset listed them in.
      if (styles[i]->Get() == "1") choice.styles.emplace_back(kFontStyleWords[i]);
    }
    try {
      choice.border_width = std::to_string(std::max<std::int64_t>(0, border.GetObj().Int()));
    } catch (const TclError&) {
      choice.border_width = preset.border_width;
    }
    choice.background = background.Get();
    choice.foreground = foreground.Get();
    choice.relief = relief.Get();
    return choice;
  };
  // The ignored string parameter lets this one lambda serve as every variable's write callback.
  const auto refresh = [&](const std::string&) {
    const FontChooserChoice choice = current();
    try {
      // The options are set one at a time, so a bad value stops the rest while the ones before it
      // keep their new values.
      sample.Configure({"-font", FontWords(choice)});
      sample.Configure({"-background", choice.background});
      sample.Configure({"-foreground", choice.foreground});
      sample.Configure({"-relief", choice.relief});
      sample.Configure({"-borderwidth", choice.border_width});
    } catch (const TclError&) {
      // Half-typed values (an empty size) show at the next change.
    }
  };
  for (auto& style : styles) style->OnWrite(refresh);
  for (Variable* variable : {&size, &background, &foreground, &relief, &border}) variable->OnWrite(refresh);
  // Selecting a family writes no variable, so this command, bound to <<ListboxSelect>>, triggers
  // the refresh; the handle deletes the command when ChooseFont returns.
  const CommandHandle on_select =
      in.CreateCommand(in.UniqueCommandName("fontselected"), [&](const CommandArgs&) { refresh(""); });
  in.Call({"bind", families.listbox(), "<<ListboxSelect>>", List{on_select.name()}});
  // Shows the preset in the sample before the dialog opens.
  refresh("");

  // Any answer but "OK" gives no value.
  if (dialog.Activate() != "OK") return std::nullopt;
  return current();
}

}  // namespace vantrel::tk
