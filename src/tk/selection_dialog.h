#pragma once
// The modal selection dialog: a message dialog whose main area holds a label
// (the message label) above a scrolled list.
//
//   tk::SelectionDialog dialog(main_window, {.title = "Selecting layouts",
//       .label = "Select layouts desired in output file", .items = names,
//       .mode = tk::SelectMode::kExtended});
//   tk::SelectionAnswer answer = dialog.Ask();  // answer.button, answer.selected
//
// The list holds the keyboard focus when the dialog is shown. A double-click
// on a line presses the double-click button ("OK" by default) with the
// selection held at that moment (the click that starts it has selected that
// line, alone unless Shift or Ctrl was held).

#include <optional>
#include <string>
#include <vector>

#include "tk/message_dialog.h"
#include "tk/scrolled_listbox.h"

namespace vantrel::tk {

struct SelectionDialogOptions {
  std::string title{};
  std::string label{};                       // text above the list ("" for none)
  std::vector<std::string> items{};          // the lines, shown literally
  SelectMode mode = SelectMode::kSingle;
  std::vector<int> initial_selection{};      // positions selected at first (not scrolled to)
  std::vector<std::string> buttons = {"OK", "Cancel"};
  std::optional<std::string> default_button{};
  std::optional<std::string> double_click_button = "OK";  // none: a double-click only selects
  int width = 40;                          // in average characters
  int height = 10;                         // in lines
  std::optional<Arg> font{};
  bool horizontal_scrollbar = false;
  ButtonBoxSide button_box_side = ButtonBoxSide::kSouth;
  ButtonStyle button_style{};
  std::optional<std::string> geometry{};
  AfterAnswer after_answer = AfterAnswer::kDestroy;
  bool transient = true;
};

// The pressed button (no value when the window was closed) and the selected
// positions, ascending, at the moment of the answer.
struct SelectionAnswer {
  std::optional<std::string> button{};
  std::vector<int> selected{};
};

class SelectionDialog : public MessageDialog {
 public:
  // Throws std::invalid_argument when the double-click button is not a button.
  SelectionDialog(Window parent, SelectionDialogOptions options);

  const ScrolledListbox& list() const { return list_; }
  Window listbox() const { return list_.listbox(); }

  SelectionAnswer Ask();
  // The selection: live while the list exists, else as it was when answered.
  std::vector<int> selection() const;

 protected:
  void OnAnswer() override;
  Window InitialFocus() const override { return list_.listbox(); }
  void FillParts(DialogParts& parts) const override { parts.listbox = list_.listbox().path(); }

 private:
  ScrolledListbox list_;
  std::vector<int> captured_;
  std::optional<std::string> double_click_button_;
  CommandHandle double_click_;
};

}  // namespace vantrel::tk
