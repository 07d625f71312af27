#pragma once
// The labelled option widgets of the preferences editor's rows: the colour
// button, the toggle, the font button with its chooser, and the rule by
// which an option menu shows a stored value.
//
// Each widget is a tk::LabeledWidget (the preference's comment on the left);
// the caller packs frame(). The widgets keep their own state alive as long
// as their Tk widgets exist, so the C++ object may go before them. Caller
// variables are referred to by name: a variable that is gone by the time a
// widget writes it is simply created again by Tcl.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "formats/stream_value.h"
#include "prefs/font_value.h"
#include "tk/font_chooser.h"
#include "tk/labeled_widget.h"
#include "tk/option_menu.h"
#include "tk/variable.h"
#include "tk/window.h"

namespace vantrel::prefs {

// Colour forms. A Tk colour is a name Tk knows or "#" and hexadecimal
// digits; the hex form of a colour preference is "0x" and six hexadecimal
// digits (red, green, blue).

// The Tk colour that `value` shows as: itself when Tk knows it, "#rrggbb"
// for a hex form when `hex`, else no value (the value is no colour).
std::optional<std::string> ShownColor(tk::Interp& interp, const std::string& value, bool hex);
// "0x" and the red, green and blue of a Tk colour as two lower-case
// hexadecimal digits each. Throws tk::TclError when Tk does not know it.
std::string HexColor(tk::Interp& interp, const std::string& tk_color);

struct OptionColorButtonOptions {
  const tk::Variable* variable = nullptr;  // mirrored one way: widget -> variable
  bool hex = false;                        // hand back "0xrrggbb" instead of the chooser's text
  std::function<void()> command{};         // after every use of the chooser, also a cancel
};

// The colour button: a swatch (a raised label of four blanks whose
// background shows the colour) and a button to its right showing the value;
// pressing it opens the colour chooser through tk::CurrentNativeDialogs().
// A value that is no colour shows the swatch in its plain background and
// opens the chooser without an initial colour.
class OptionColorButton {
 public:
  OptionColorButton(tk::Window parent, const std::string& label_text, OptionColorButtonOptions options = {});

  tk::Window frame() const { return labeled_.frame(); }
  tk::Window swatch() const;
  tk::Window button() const;
  const tk::LabeledWidget& labeled() const { return labeled_; }

  std::string get() const;
  // Writes the value: the button's text, the swatch and the caller's
  // variable follow.
  void set(const std::string& value);
  // What pressing the button does.
  void Choose();

  struct State;

 private:
  tk::LabeledWidget labeled_;
  std::shared_ptr<State> state_;
};

// A labelled check button (component checkbutton(), packed at the top,
// filling the width); the caller gives it its variable and anchor.
class OptionToggle {
 public:
  OptionToggle(tk::Window parent, const std::string& label_text);

  tk::Window frame() const { return labeled_.frame(); }
  tk::Window checkbutton() const { return checkbutton_; }
  const tk::LabeledWidget& labeled() const { return labeled_; }

 private:
  tk::LabeledWidget labeled_;
  tk::Window checkbutton_;
};

// The title of the font chooser dialog (tk/font_chooser.h).
inline constexpr const char* kFontChooserTitle = tk::kFontChooserTitle;

struct OptionFontButtonOptions {
  tk::Variable* variable = nullptr;  // holds the font value (font_value.h); watched
  std::string title = "Click to set";
  std::function<void()> command{};   // accepted, never called
};

// The font button: a flat button showing its title in the chosen font and
// colours. Whenever the variable is written (and once at construction) its
// value is read: a font value sets the button's font and attributes and
// presets the chooser; anything else leaves both as they were. Pressing the
// button opens tk::ChooseFont (tk/font_chooser.h), its colours shown with
// OptionColorButton. "OK" writes the printed pair of the chosen font tuple and attribute
// dictionary into the variable; "Cancel" or closing changes nothing.
class OptionFontButton {
 public:
  OptionFontButton(tk::Window parent, const std::string& label_text, OptionFontButtonOptions options);

  tk::Window frame() const { return labeled_.frame(); }
  tk::Window button() const;
  const tk::LabeledWidget& labeled() const { return labeled_; }

  // The chooser's preset now.
  FontChoice preset() const;
  // What pressing the button does.
  void Choose();

  struct State;

 private:
  tk::LabeledWidget labeled_;
  std::shared_ptr<State> state_;
};

// The chooser's defaults for the text attributes.
FontChoice DefaultFontChoice(tk::Interp& interp);

// Shows the stored `value` in an option menu: the item equal to its text,
// else, when the value is a whole number (not a text of digits) from 0 to
// the number of items less one, the item at that position. The chosen item
// is shown and passed to the menu's command. False, with the menu as it
// was, when neither applies.
bool ShowStoredValue(tk::OptionMenu& menu, const formats::StreamValue& value);

}  // namespace vantrel::prefs
