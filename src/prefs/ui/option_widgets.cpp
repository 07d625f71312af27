#include "prefs/ui/option_widgets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/ui/command.h"
#include "prefs/user_prefs.h"
#include "tk/counter.h"
#include "tk/message_dialog.h"
#include "tk/native_dialogs.h"
#include "tk/notebook.h"
#include "tk/scrolled_listbox.h"
#include "tk/text.h"

namespace vantrel::prefs {

namespace {

bool IsHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Whether Tk knows `color`.
bool KnownColor(tk::Interp& interp, const std::string& color) {
  if (color.empty()) return false;
  try {
    interp.Call({"winfo", "rgb", ".", color});
    return true;
  } catch (const tk::TclError&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> ShownColor(tk::Interp& interp, const std::string& value, bool hex) {
  if (hex && value.size() == 8 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X') &&
      IsHexDigits(std::string_view(value).substr(2))) {
    std::string color = "#" + value.substr(2);
    for (char& c : color) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return color;
  }
  if (KnownColor(interp, value)) return value;
  return std::nullopt;
}

std::string HexColor(tk::Interp& interp, const std::string& tk_color) {
  const std::vector<tk::Obj> rgb = interp.Call({"winfo", "rgb", ".", tk_color}).Elements();
  char text[16];
  // Tk answers 16-bit components; 0xffff is 255 * 257.
  std::snprintf(text, sizeof text, "0x%02x%02x%02x", static_cast<unsigned>(rgb.at(0).Int() / 257),
                static_cast<unsigned>(rgb.at(1).Int() / 257), static_cast<unsigned>(rgb.at(2).Int() / 257));
  return text;
}

// --- OptionColorButton ------------------------------------------------------

struct OptionColorButton::State {
  tk::Interp* interp = nullptr;
  std::string swatch;
  std::string button;
  std::string plain_background;  // the swatch's own background, for values that are no colour
  std::optional<std::string> caller_variable;
  bool hex = false;
  std::function<void()> command;
  std::unique_ptr<tk::Variable> value;
  std::optional<common::Command> press;

  void Written(const std::string& text) {
    const std::optional<std::string> shown = ShownColor(*interp, text, hex);
    interp->Call({swatch, "configure", "-background", shown.value_or(plain_background)});
    if (caller_variable) interp->Call({"set", *caller_variable, text});
  }

  void Choose() {
    const std::string current = value->Get();
    const std::optional<std::string> initial = ShownColor(*interp, current, hex);
    const std::optional<std::string> chosen =
        tk::AskColor(tk::Window(*interp, button), {.title = "", .initial_color = initial.value_or("")});
    if (chosen) value->Set(hex ? HexColor(*interp, *chosen) : *chosen);
    if (command) command();
  }
};

OptionColorButton::OptionColorButton(tk::Window parent, const std::string& label_text,
                                     OptionColorButtonOptions options)
    : labeled_(parent, label_text), state_(std::make_shared<State>()) {
  tk::Interp& in = parent.interp();
  State& s = *state_;
  s.interp = &in;
  s.hex = options.hex;
  s.command = std::move(options.command);
  if (options.variable) s.caller_variable = options.variable->name();
  const tk::Window swatch = labeled_.interior().NewChild("swatch");
  const tk::Window button = labeled_.interior().NewChild("button");
  s.swatch = swatch.path();
  s.button = button.path();
  s.value = std::make_unique<tk::Variable>(in, "");
  in.Call({"label", swatch, "-text", "    ", "-relief", "raised", "-borderwidth", 2});
  s.plain_background = swatch.Cget("-background");
  std::weak_ptr<State> weak = state_;
  s.press.emplace(in, "colorchoice", [weak](const common::Command::Args&, const common::Command::Keywords&) {
    if (const auto state = weak.lock()) state->Choose();
  });
  in.Call({"button", button, "-textvariable", s.value->name(), "-command", s.press->Word()});
  in.Call({"pack", swatch, "-side", "left", "-fill", "y"});
  in.Call({"pack", button, "-side", "left", "-fill", "x", "-expand", 1});
  s.value->OnWrite([weak](const std::string& text) {
    if (const auto state = weak.lock()) state->Written(text);
  });
  in.KeepWhileWindowExists(button.path(), state_);
  if (options.variable) s.value->Set(options.variable->Get());
}

tk::Window OptionColorButton::swatch() const { return tk::Window(*state_->interp, state_->swatch); }
tk::Window OptionColorButton::button() const { return tk::Window(*state_->interp, state_->button); }
std::string OptionColorButton::get() const { return state_->value->Get(); }
void OptionColorButton::set(const std::string& value) { state_->value->Set(value); }
void OptionColorButton::Choose() { state_->Choose(); }

// --- OptionToggle -----------------------------------------------------------

OptionToggle::OptionToggle(tk::Window parent, const std::string& label_text)
    : labeled_(parent, label_text), checkbutton_(labeled_.interior().NewChild("checkbutton")) {
  tk::Interp& in = parent.interp();
  in.Call({"checkbutton", checkbutton_});
  in.Call({"pack", checkbutton_, "-side", "top", "-fill", "x"});
}

// --- OptionFontButton -------------------------------------------------------

FontChoice DefaultFontChoice(tk::Interp& interp) {
  FontChoice choice;
  choice.family = interp.Call({"font", "actual", "TkDefaultFont", "-family"}).String();
  choice.size = 10;
  choice.attributes = {{"background", "lightgrey"}, {"foreground", "black"}, {"relief", "flat"}, {"borderwidth", "1"}};
  return choice;
}

namespace {

constexpr const char* kReliefs[] = {"flat", "raised", "sunken", "ridge", "groove", "solid"};

tk::List FontWords(const FontChoice& choice) {
  tk::List words{choice.family};
  if (choice.size) words.Append(*choice.size);
  for (const std::string& style : choice.styles) words.Append(style);
  return words;
}

std::string AttributeOf(const FontChoice& choice, const std::string& name, const std::string& fallback) {
  for (const auto& [key, value] : choice.attributes) {
    if (key == name) return value;
  }
  return fallback;
}

}  // namespace

struct OptionFontButton::State {
  tk::Interp* interp = nullptr;
  std::string button;
  std::string variable;
  std::unique_ptr<tk::Variable> own_variable;  // when the caller gave none
  FontChoice preset;
  std::optional<common::Command> press;

  void Read(const std::string& text) {
    if (text.empty()) return;
    const std::optional<FontValue> value = ParseFontValue(text);
    if (!value) return;
    const std::optional<FontChoice> choice = ChoiceOf(*value, [](std::string_view bytes) { return tk::HostToUtf8(bytes); });
    if (!choice) return;
    const tk::Window widget(*interp, button);
    try {
      widget.Configure({"-font", FontWords(*choice)});
    } catch (const tk::TclError&) {
      return;  // a font Tk cannot take leaves the button as it was
    }
    for (const auto& [name, attribute] : choice->attributes) {
      if (name == "font") continue;
      try {
        widget.Configure({"-" + name, attribute});
      } catch (const tk::TclError&) {
        // An attribute that is no option of a button, or a bad value of one,
        // cannot be shown; the rest still are.
      }
    }
    preset.family = choice->family;
    if (choice->size) preset.size = std::clamp<std::int64_t>(*choice->size, 1, 50);
    preset.styles = choice->styles;
    for (const auto& [name, attribute] : choice->attributes) {
      if (name == "font") continue;
      auto found = std::find_if(preset.attributes.begin(), preset.attributes.end(),
                                [&](const auto& entry) { return entry.first == name; });
      if (found == preset.attributes.end()) {
        preset.attributes.emplace_back(name, attribute);
      } else {
        found->second = attribute;
      }
    }
  }

  void Choose();
};

void OptionFontButton::State::Choose() {
  tk::Interp& in = *interp;
  const tk::Window widget(in, button);
  tk::MessageDialog dialog(widget.Toplevel(), {.title = kFontChooserTitle,
                                               .text = "",
                                               .buttons = {"OK", "Cancel"},
                                               .after_answer = tk::AfterAnswer::kHide});
  const tk::Window area = dialog.main_area();
  // The chooser has no message: its empty label would stand as a band above the tabs.
  in.Call({"pack", "forget", dialog.message()});

  tk::Notebook tabs(area);
  const tk::Window font_tab = tabs.AddPage("font", "Font");
  const tk::Window attribute_tab = tabs.AddPage("attributes", "Text attributes");
  in.Call({"pack", tabs.widget(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 5, "-pady", 5});

  // Font tab: families, styles, size.
  tk::ScrolledListbox families(font_tab, {.width = 30, .height = 10});
  std::vector<std::string> names = in.Call({"font", "families"}).Strings();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  families.SetItems(names);
  const auto at = std::find(names.begin(), names.end(), preset.family);
  if (at != names.end()) {
    families.Select({static_cast<int>(at - names.begin())});
    families.See(static_cast<int>(at - names.begin()));
  }
  in.Call({"pack", families.frame(), "-side", "left", "-fill", "both", "-expand", 1});
  const tk::Window side = font_tab.NewChild("side");
  in.Call({"frame", side});
  in.Call({"pack", side, "-side", "left", "-fill", "y", "-padx", 5});
  std::vector<std::unique_ptr<tk::Variable>> styles;
  for (const char* style : kFontStyles) {
    const bool on = std::find(preset.styles.begin(), preset.styles.end(), style) != preset.styles.end();
    styles.push_back(std::make_unique<tk::Variable>(in, on ? 1 : 0));
    const tk::Window check = side.NewChild(style);
    in.Call({"checkbutton", check, "-text", style, "-variable", styles.back()->name(), "-anchor", "w"});
    in.Call({"pack", check, "-side", "top", "-fill", "x"});
  }
  tk::Variable size(in, preset.size.value_or(10));
  tk::Counter size_counter(side, "Size", {.kind = tk::CounterKind::kInteger, .minimum = 1, .maximum = 50, .width = 4},
                           &size);
  in.Call({"pack", size_counter.frame(), "-side", "top", "-fill", "x", "-pady", 5});

  // Text attribute tab.
  tk::Variable background(in, AttributeOf(preset, "background", "lightgrey"));
  tk::Variable foreground(in, AttributeOf(preset, "foreground", "black"));
  OptionColorButton background_button(attribute_tab, "Background", {.variable = &background});
  OptionColorButton foreground_button(attribute_tab, "Foreground", {.variable = &foreground});
  tk::Variable relief(in, AttributeOf(preset, "relief", "flat"));
  tk::OptionMenu relief_menu(attribute_tab, "Relief");
  relief_menu.SetItems(std::vector<std::string>(std::begin(kReliefs), std::end(kReliefs)));
  relief_menu.SetCommand([&relief](const std::string& item) { relief.Set(item); });
  relief_menu.Select(relief.Get());
  tk::Variable border(in, AttributeOf(preset, "borderwidth", "1"));
  tk::Counter border_counter(attribute_tab, "Border width",
                             {.kind = tk::CounterKind::kInteger, .minimum = 0, .maximum = 20, .width = 4}, &border);
  const tk::LabeledWidget rows[] = {background_button.labeled(), foreground_button.labeled(), relief_menu.labeled(),
                                    border_counter.labeled()};
  for (const tk::LabeledWidget& row : rows) {
    in.Call({"pack", row.frame(), "-side", "top", "-fill", "x", "-padx", 5, "-pady", 2});
  }
  tk::AlignLabels(rows);

  // The sample follows every change.
  const tk::Window sample = area.NewChild("sample");
  in.Call({"label", sample, "-text", "AaBbYyZz 0123"});
  in.Call({"pack", sample, "-side", "top", "-fill", "x", "-padx", 5, "-pady", 5});
  const auto current = [&]() {
    FontChoice choice;
    const std::vector<int> selected = families.Selection();
    choice.family = selected.empty() ? preset.family : names[static_cast<std::size_t>(selected.front())];
    try {
      choice.size = std::clamp<std::int64_t>(tk::Obj(size.GetObj()).Int(), 1, 50);
    } catch (const tk::TclError&) {
      choice.size = preset.size.value_or(10);
    }
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (styles[i]->Get() == "1") choice.styles.emplace_back(kFontStyles[i]);
    }
    std::string width = border.Get();
    try {
      width = std::to_string(std::max<std::int64_t>(0, border.GetObj().Int()));
    } catch (const tk::TclError&) {
      width = AttributeOf(preset, "borderwidth", "1");
    }
    choice.attributes = {{"background", background.Get()},
                         {"foreground", foreground.Get()},
                         {"relief", relief.Get()},
                         {"borderwidth", width}};
    return choice;
  };
  const auto refresh = [&](const std::string&) {
    const FontChoice choice = current();
    try {
      sample.Configure({"-font", FontWords(choice)});
      for (const auto& [name, attribute] : choice.attributes) sample.Configure({"-" + name, attribute});
    } catch (const tk::TclError&) {
      // Half-typed values (an empty size) show at the next change.
    }
  };
  for (auto& style : styles) style->OnWrite(refresh);
  for (tk::Variable* variable : {&size, &background, &foreground, &relief, &border}) variable->OnWrite(refresh);
  common::Command on_select(in, "fontselected",
                            [&](const common::Command::Args&, const common::Command::Keywords&) { refresh(""); });
  in.Call({"bind", families.listbox(), "<<ListboxSelect>>", on_select.Script()});
  refresh("");

  const std::optional<std::string> answer = dialog.Activate();
  if (answer != "OK") return;
  const FontChoice chosen = current();
  in.Call({"set", variable, PrintFontChoice(chosen)});
}

OptionFontButton::OptionFontButton(tk::Window parent, const std::string& label_text, OptionFontButtonOptions options)
    : labeled_(parent, label_text), state_(std::make_shared<State>()) {
  tk::Interp& in = parent.interp();
  State& s = *state_;
  s.interp = &in;
  s.preset = DefaultFontChoice(in);
  const tk::Window button = labeled_.interior().NewChild("button");
  s.button = button.path();
  std::weak_ptr<State> weak = state_;
  s.press.emplace(in, "fontchoice", [weak](const common::Command::Args&, const common::Command::Keywords&) {
    if (const auto state = weak.lock()) state->Choose();
  });
  in.Call({"button", button, "-text", options.title, "-relief", "flat", "-command", s.press->Word()});
  in.Call({"pack", button, "-side", "left"});
  in.KeepWhileWindowExists(button.path(), state_);
  if (options.variable) {
    s.variable = options.variable->name();
    options.variable->OnWrite([weak](const std::string& text) {
      if (const auto state = weak.lock()) state->Read(text);
    });
    s.Read(options.variable->Get());
  } else {
    s.own_variable = std::make_unique<tk::Variable>(in, "");
    s.variable = s.own_variable->name();
    s.own_variable->OnWrite([weak](const std::string& text) {
      if (const auto state = weak.lock()) state->Read(text);
    });
  }
}

tk::Window OptionFontButton::button() const { return tk::Window(*state_->interp, state_->button); }
FontChoice OptionFontButton::preset() const { return state_->preset; }
void OptionFontButton::Choose() { state_->Choose(); }

// --- Option menu ------------------------------------------------------------

bool ShowStoredValue(tk::OptionMenu& menu, const formats::StreamValue& value) {
  const std::string text = tk::HostToUtf8(TextForm(value));
  if (menu.Select(text)) return true;
  if (value.is_int() && value.AsInt() >= 0 && value.AsInt() < static_cast<std::int64_t>(menu.Items().size())) {
    return menu.SelectIndex(static_cast<int>(value.AsInt()));
  }
  return false;
}

}  // namespace vantrel::prefs
