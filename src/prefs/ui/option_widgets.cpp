/*
 * Builds the preference editor's option widgets over Tk: a colour button with a swatch, a labelled
 * toggle, a font button, and a helper that shows a stored value in an option menu. The colour and
 * font buttons keep their data in a shared State that the interpreter holds while the button
 * window exists. The Tk commands and variable traces hold weak pointers, so they do nothing once
 * that state is gone. Values always reach the widgets through a variable's write trace: a press
 * opens a dialog, the dialog's answer is written to the variable, and the trace updates what is
 * shown.
 */
#include "prefs/ui/option_widgets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/ui/command.h"
#include "prefs/user_prefs.h"
#include "tk/font_chooser.h"
#include "tk/native_dialogs.h"
#include "tk/text.h"

namespace vantrel::prefs {

namespace {

// True for empty text too, since all_of holds on no characters; ShownColor only calls it on six
// characters.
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

// With hex, "0xFF8000" becomes "#ff8000" (prefix replaced, digits lowered); "0x12" or "0xGG0000"
// fall through to Tk's names. Without hex, "0xff8000" is only tested as a Tk colour name, which
// usually fails.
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

// Tk's 16-bit components are divided by 257, so 65535 0 32896 gives "0xff0080". A colour Tk cannot
// resolve throws TclError from the call.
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
  // Name of the caller's Tk variable, given every text written to the button's own value.
  std::optional<std::string> caller_variable;
  bool hex = false;
  std::function<void()> command;
  // The button's own text variable; its write trace calls Written.
  std::unique_ptr<tk::Variable> value;
  // The Tcl command the button runs; it lives as long as the state.
  std::optional<common::Command> press;

  // Runs on each write of the value: text that is no colour shows the swatch's plain background,
  // while the caller's variable always gets the text as written.
  void Written(const std::string& text) {
    const std::optional<std::string> shown = ShownColor(*interp, text, hex);
    interp->Call({swatch, "configure", "-background", shown.value_or(plain_background)});
    if (caller_variable) interp->Call({"set", *caller_variable, text});
  }

  // The dialog opens at the current colour when it can be shown, else with no initial colour. A
  // cancel leaves the value alone, but the command still runs. With hex the answer is stored as
  // "0xrrggbb"; the Set fires Written.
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
  // Read before any colour is applied, so it is the label's default background.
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
  // Comes after OnWrite so the starting value passes through Written and colours the swatch.
  if (options.variable) s.value->Set(options.variable->Get());
}

tk::Window OptionColorButton::swatch() const { return tk::Window(*state_->interp, state_->swatch); }
tk::Window OptionColorButton::button() const { return tk::Window(*state_->interp, state_->button); }
// The raw text, e.g. "0xff8000", not the colour shown.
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
  // Tk's default family at size 10, with the same attribute values Choose falls back to.
  FontChoice choice;
  choice.family = interp.Call({"font", "actual", "TkDefaultFont", "-family"}).String();
  choice.size = 10;
  choice.attributes = {{"background", "lightgrey"}, {"foreground", "black"}, {"relief", "flat"}, {"borderwidth", "1"}};
  return choice;
}

namespace {

// A Tk font description: family, then the size if any, then styles, e.g. {Arial 12 bold italic}.
tk::List FontWords(const FontChoice& choice) {
  tk::List words{choice.family};
  if (choice.size) words.Append(*choice.size);
  for (const std::string& style : choice.styles) words.Append(style);
  return words;
}

// The first entry with that name counts.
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
  // The variable Choose writes: the caller's, or own_variable.
  std::string variable;
  std::unique_ptr<tk::Variable> own_variable;  // when the caller gave none
  // Starting point for Choose; Read changes it only after Tk accepts the font.
  FontChoice preset;
  std::optional<common::Command> press;

  // Empty, unparsable or unconvertible text leaves the button and preset as they were. The font is
  // applied first, and a rejected font stops everything. Each other attribute is tried alone, and
  // the preset is updated even when some attributes failed.
  void Read(const std::string& text) {
    if (text.empty()) return;
    const std::optional<FontValue> value = ParseFontValue(text);
    if (!value) return;
    // Tk takes UTF-8, so the host bytes in the value are converted.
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
    // A size of 72 becomes 50 and 0 becomes 1. A choice without a size keeps the preset's size.
    if (choice->size) preset.size = std::clamp<std::int64_t>(*choice->size, 1, 50);
    preset.styles = choice->styles;
    // Attributes merge by name: a known name is overwritten, a new one is appended.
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

// Each colour row is a temporary OptionColorButton bound to the dialog's variable; the object is
// dropped at once, but its state stays with its button window.
void OptionFontButton::State::Choose() {
  tk::Interp& in = *interp;
  tk::FontChooserChoice shown;
  shown.family = preset.family;
  shown.size = preset.size.value_or(10);
  shown.styles = preset.styles;
  shown.background = AttributeOf(preset, "background", "lightgrey");
  shown.foreground = AttributeOf(preset, "foreground", "black");
  shown.relief = AttributeOf(preset, "relief", "flat");
  shown.border_width = AttributeOf(preset, "borderwidth", "1");
  const auto color_row = [](tk::Window parent, const std::string& label, const tk::Variable& variable) {
    return OptionColorButton(parent, label, {.variable = &variable}).labeled();
  };
  const std::optional<tk::FontChooserChoice> chosen =
      tk::ChooseFont(tk::Window(in, button), shown, {.color_row = color_row});
  // A cancelled dialog changes nothing.
  if (!chosen) return;
  FontChoice choice;
  choice.family = chosen->family;
  choice.size = chosen->size;
  choice.styles = chosen->styles;
  choice.attributes = {{"background", chosen->background},
                       {"foreground", chosen->foreground},
                       {"relief", chosen->relief},
                       {"borderwidth", chosen->border_width}};
  // Only the text is written; the variable's trace then runs Read, which updates the button and
  // the preset.
  in.Call({"set", variable, PrintFontChoice(choice)});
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
  // The button runs the registered command by its word, so a press reaches Choose through the weak
  // pointer.
  in.Call({"button", button, "-text", options.title, "-relief", "flat", "-command", s.press->Word()});
  in.Call({"pack", button, "-side", "left"});
  in.KeepWhileWindowExists(button.path(), state_);
  // A caller's variable is read at once. The own variable starts empty, which Read would skip
  // anyway.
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
