#pragma once
// The modal message dialog: a title, a message, and a box of buttons on any
// side. Its answer is the label of the pressed button, or no value when the
// window is closed.
//
//   tk::MessageDialog dialog(main_window, {.title = "Select where", .text = "...",
//                                          .buttons = {"Custom plan pool", "Specific client"}});
//   std::optional<std::string> answer = dialog.Activate();
//
// Layout: the button box lies along the chosen side of the window; the main
// area fills the rest and holds the message label at its top. Callers may
// style any part, add widgets to the main area, and add buttons (and
// bindings on them) before activating. With the box on the left or right the
// buttons stand one below the other; otherwise they stand in one row. In
// both cases every button is as wide as the widest, with 3 pixels of space
// around each, and the free length of the box is shared equally among the
// gaps around the buttons.
//
// Activation follows the modal protocol of modal.h: the window is placed at
// its first showing (at `geometry`, or else centred across the screen and one
// third of the way down), drawn at once, takes a local grab and waits. It is
// made transient to the parent's top-level window unless that window is
// withdrawn. The window-close control answers no value. Once answered the
// window is destroyed (or hidden, with AfterAnswer::kHide); the grab and
// focus from before are given back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"
#include "tk/modal.h"
#include "tk/window.h"

namespace vantrel::tk {

enum class ButtonBoxSide { kNorth, kSouth, kEast, kWest };

// "n", "s", "e", "w" as the side. Throws std::invalid_argument otherwise.
ButtonBoxSide ButtonBoxSideFromCode(std::string_view code);

// Options applied to buttons; unset ones keep Tk's defaults.
struct ButtonStyle {
  std::optional<Arg> font{};           // e.g. tk::Font(interp, "Lucida Console", 10)
  std::optional<int> wraplength{};     // pixels; longer labels wrap onto further lines
  std::optional<int> pady{};           // inner space above and below the label, pixels
};

enum class AfterAnswer {
  kDestroy,  // destroy the window once answered
  kHide,     // withdraw it; the widgets stay readable until the object dies
};

// How the buttons stand in their box: along the box's side (one below the
// other on the left or right, in one row at the top or bottom), or one
// below the other wherever the box is.
enum class ButtonOrient { kAlongSide, kVertical };

struct MessageDialogOptions {
  std::string title{};
  std::string text{};
  // The font of the dialog's widgets that show text (the message, the
  // buttons, whatever callers add) where they name none of their own;
  // unset: Tk's default font. Tk sets every new widget in its default font
  // before it applies the options of the call that makes it, loading that
  // font's file even when the widget names another; a font given here is
  // what the dialog's widgets start from instead, so a dialog whose widgets
  // all show this font makes Tk load no other.
  std::optional<Arg> font{};
  std::vector<std::string> buttons = {"OK"};  // labels in order; no two alike
  std::optional<std::string> default_button{};  // the button the Return key presses
  ButtonBoxSide button_box_side = ButtonBoxSide::kSouth;
  ButtonOrient button_orient = ButtonOrient::kAlongSide;
  ButtonStyle button_style{};                   // for every button, also those added later
  std::optional<std::string> geometry{};        // placement at the first showing, e.g. "+50+50"
  AfterAnswer after_answer = AfterAnswer::kDestroy;
  bool transient = true;                      // stay above the parent (never a withdrawn one)
};

namespace detail {

// The message-dialog part of a dialog's options: prompt and selection dialogs
// carry the same frame fields under the same names, with `label` as the text.
template <class Options>
MessageDialogOptions FrameOptions(const Options& options) {
  MessageDialogOptions frame;
  frame.title = options.title;
  frame.text = options.label;
  frame.buttons = options.buttons;
  frame.default_button = options.default_button;
  frame.button_box_side = options.button_box_side;
  frame.button_style = options.button_style;
  frame.geometry = options.geometry;
  frame.after_answer = options.after_answer;
  frame.transient = options.transient;
  return frame;
}

}  // namespace detail

class MessageDialog {
 public:
  // Builds the dialog, withdrawn, as a child of `parent`. Throws
  // std::invalid_argument for two buttons with one label or a default button
  // that is not among them; TclError when Tk refuses an option.
  MessageDialog(Window parent, MessageDialogOptions options);
  // Destroys the window if it still exists.
  virtual ~MessageDialog();
  MessageDialog(const MessageDialog&) = delete;
  MessageDialog& operator=(const MessageDialog&) = delete;

  Window toplevel() const { return top_; }
  // The area beside the button box; the message label is packed at its top.
  Window main_area() const { return main_; }
  Window message() const { return message_; }
  Window button_box() const { return box_; }

  // Adds a button at the end of the box; pressing it answers `label`.
  // `style` overrides the dialog's button style for this button; the button
  // is made with its style, so Tk never sets it in its default font first
  // (loading a font file the dialog does not show). Throws
  // std::invalid_argument when a button with this label exists.
  Window AddButton(const std::string& label, const ButtonStyle& style = {});
  // The button with this label. Throws std::out_of_range when there is none.
  Window button(std::string_view label) const;
  const std::vector<std::string>& button_labels() const { return labels_; }
  // Makes `label` the button the Return key presses (none: no default).
  // Throws std::out_of_range for an unknown label.
  void SetDefaultButton(const std::optional<std::string>& label);

  // Shows the dialog modally and waits for the answer: the pressed label, or
  // no value when the window was closed or destroyed. A dialog already
  // answered returns that answer at once without showing itself again.
  std::optional<std::string> Activate();
  // Ends the dialog with `answer`. Only the first call counts; later calls
  // (e.g. a button's command after a press binding already answered) do
  // nothing. May be called before Activate, which then returns at once.
  void End(std::optional<std::string> answer);
  bool answered() const { return answered_; }
  const std::optional<std::string>& answer() const { return answer_; }

  // The dialog's widgets, as a responder sees them.
  DialogParts Parts() const;

 protected:
  Interp& interp() const { return parent_.interp(); }
  // Called once, by the first End, while every widget still exists.
  virtual void OnAnswer() {}
  // The widget that takes the keyboard focus when the dialog is shown.
  virtual Window InitialFocus() const;
  // Adds what a subclass shows to the responder.
  virtual void FillParts(DialogParts& parts) const { (void)parts; }
  std::string kind_ = "message";

 private:
  void GridButtons();

  Window parent_;
  MessageDialogOptions options_;
  Window top_;
  Window main_;
  Window message_;
  Window box_;
  std::vector<std::string> labels_;
  std::vector<Window> buttons_;
  std::optional<std::string> default_;
  bool shown_before_ = false;
  bool answered_ = false;
  std::optional<std::string> answer_;
  CommandHandle end_command_;
  CommandHandle close_command_;
  CommandHandle return_command_;
};

}  // namespace vantrel::tk
