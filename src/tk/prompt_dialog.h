#pragma once
// The modal prompt dialog: a message dialog whose main area holds a label
// (the message label) close above an entry field. A prompt without a label
// shows none (the message label is not packed), so the entry starts at the
// window's margin.
//
//   tk::PromptDialog prompt(main_window, {.title = "Title", .label = "Purpose for presets",
//                                         .entry_width = 60, .buttons = {"OK", "Cancel"},
//                                         .default_button = "OK"});
//   tk::PromptAnswer answer = prompt.Ask();   // answer.button, answer.text
//
// The entry holds the keyboard focus when the dialog is shown; the Return
// key presses the default button. By default the entry refuses a character
// that Windows-1252 cannot store (the bell sounds and the text stays as it
// was), since typed text usually ends up in a host file.

#include <optional>
#include <string>
#include <vector>

#include "tk/message_dialog.h"

namespace vantrel::tk {

struct PromptDialogOptions {
  std::string title{};
  std::string label{};                                    // text above the entry ("" for none)
  std::string initial_text{};                             // the entry's text at first
  int entry_width = 20;                                 // in average characters
  std::vector<std::string> buttons = {"OK", "Cancel"};
  std::optional<std::string> default_button{};
  std::optional<std::string> show{};                      // e.g. "*" to hide a password
  bool host_code_page_only = true;                      // refuse characters outside Windows-1252
  ButtonBoxSide button_box_side = ButtonBoxSide::kSouth;
  ButtonStyle button_style{};
  std::optional<std::string> geometry{};
  AfterAnswer after_answer = AfterAnswer::kDestroy;
  bool transient = true;
};

// The pressed button (no value when the window was closed) and the entry's
// text at the moment of the answer; the text is there in both cases.
struct PromptAnswer {
  std::optional<std::string> button{};
  std::string text{};
};

class PromptDialog : public MessageDialog {
 public:
  PromptDialog(Window parent, PromptDialogOptions options);

  Window entry() const { return entry_; }
  // The label above the entry (the message label).
  Window label() const { return message(); }

  // Activates and returns the pressed button with the entry's text.
  PromptAnswer Ask();
  // The entry's text: live while the entry exists, else as it was when the
  // dialog was answered.
  std::string text() const;

 protected:
  void OnAnswer() override;
  Window InitialFocus() const override { return entry_; }
  void FillParts(DialogParts& parts) const override { parts.entry = entry_.path(); }

 private:
  Window entry_;
  std::string captured_;
};

}  // namespace vantrel::tk
