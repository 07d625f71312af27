#pragma once
// The modal font chooser: a message dialog titled kFontChooserTitle with
// "OK" and "Cancel" whose main area holds two tabs and a sample line.
//
//   std::optional<tk::FontChooserChoice> chosen =
//       tk::ChooseFont(button, preset, {.color_row = MakeColorRow});
//
// The "Font" tab lists the installed families in sorted order (the preset's
// selected and scrolled into view), the four style check buttons and the
// size (1 to 50). The "Text attributes" tab holds the background and
// foreground colours, the relief and the border width (0 to 20). The sample
// shows every change at once. The dialog has no message, so nothing stands
// between its top edge and the tabs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/labeled_widget.h"
#include "tk/variable.h"
#include "tk/window.h"

namespace vantrel::tk {

inline constexpr const char* kFontChooserTitle = "Font and text attributes";

// Tk's font style words, in the order the chooser shows and answers them.
inline constexpr const char* kFontStyleWords[] = {"bold", "italic", "underline", "overstrike"};

struct FontChooserChoice {
  std::string family;                // UTF-8
  std::int64_t size = 10;            // points, 1 to 50
  std::vector<std::string> styles;   // words of kFontStyleWords, in its order
  std::string background = "lightgrey";
  std::string foreground = "black";
  std::string relief = "flat";       // one of Tk's reliefs
  std::string border_width = "1";    // pixels, as text
};

struct FontChooserOptions {
  // Makes the row of one colour inside `parent`, labelled `label`, which
  // writes the chosen colour into `variable`; the chooser packs the row's
  // frame. Required: the colour button is the caller's.
  std::function<LabeledWidget(Window parent, const std::string& label, const Variable& variable)> color_row;
};

// Opens the chooser over `parent`'s toplevel with `preset` shown and waits
// for the answer: the choice on "OK", no value on "Cancel" or when the
// window is closed. A size or border width left unreadable in its field
// answers the preset's. Throws TclError when Tk fails.
std::optional<FontChooserChoice> ChooseFont(Window parent, const FontChooserChoice& preset,
                                            const FontChooserOptions& options);

}  // namespace vantrel::tk
