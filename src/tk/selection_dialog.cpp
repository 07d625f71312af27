/*
 * Puts a scrolled list under a message dialog's label and keeps the chosen positions past the
 * dialog's teardown. OnAnswer copies the live selection into captured_, and selection() falls back
 * to that copy once the listbox no longer exists. An optional double-click binding presses one
 * named button.
 */
#include "tk/selection_dialog.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel::tk {
namespace {

ScrolledListboxOptions ListOptions(const SelectionDialogOptions& options) {
  ScrolledListboxOptions list;
  list.mode = options.mode;
  list.width = options.width;
  list.height = options.height;
  list.font = options.font;
  list.horizontal_scrollbar = options.horizontal_scrollbar;
  return list;
}

}  // namespace

SelectionDialog::SelectionDialog(Window parent, SelectionDialogOptions options)
    : MessageDialog(parent, detail::FrameOptions(options)),
      list_(main_area(), ListOptions(options)),
      double_click_button_(options.double_click_button) {
  kind_ = "selection";
  // Rejects a double-click button missing from options.buttons; for example "Apply" with the
  // default {"OK", "Cancel"} throws.
  if (double_click_button_ &&
      std::find(options.buttons.begin(), options.buttons.end(), *double_click_button_) == options.buttons.end()) {
    throw std::invalid_argument("the double-click button \"" + *double_click_button_ + "\" is not a button");
  }
  Interp& in = interp();
  message().Configure({"-padx", 10, "-pady", 5, "-anchor", "w"});
  in.Call({"pack", "configure", message(), "-anchor", "w", "-padx", 10});
  in.Call({"pack", list_.frame(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 10, "-pady", 5});
  list_.SetItems(options.items);
  list_.Select(options.initial_selection);
  if (double_click_button_) {
    double_click_ = in.CreateCommand(in.UniqueCommandName("selection_double_click"), [this](const CommandArgs&) {
      // Ignores double-clicks after an answer, and invokes the button only when it is enabled, so
      // a double-click does no more than a click could.
      if (answered()) return;
      const Window target = button(*double_click_button_);
      if (target.Cget("-state") != "disabled") target.Call({"invoke"});
    });
    in.Call({"bind", list_.listbox(), "<Double-Button-1>", List{double_click_.name()}});
  }
}

SelectionAnswer SelectionDialog::Ask() {
  std::optional<std::string> button = Activate();
  // After Activate the list may already be destroyed (for example with AfterAnswer::kDestroy), so
  // selection() then returns the copy made by OnAnswer.
  return SelectionAnswer{std::move(button), selection()};
}

std::vector<int> SelectionDialog::selection() const {
  if (list_.listbox().Exists()) return list_.Selection();
  return captured_;
}

void SelectionDialog::OnAnswer() {
  if (list_.listbox().Exists()) captured_ = list_.Selection();
}

}  // namespace vantrel::tk
