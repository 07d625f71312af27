/*
 * Builds a labelled menubutton with a menu that has no tear-off entry. The item list and the shown
 * text live in a State shared with one Tcl command. Each menu entry calls that command with its
 * position; the command and SelectIndex both go through State::Show, which sets the button text
 * and calls the user command when asked. SetItems rebuilds every entry and shows the first item
 * without calling the command.
 */
#include "tk/option_menu.h"

namespace vantrel::tk {

struct OptionMenu::State {
  Interp* interp = nullptr;
  std::string menubutton;
  std::string menu;
  std::vector<std::string> items;
  std::string current;
  std::function<void(const std::string&)> command;
  CommandHandle on_choose;

  // position must already be in range. The command and SelectIndex check it first, and SetItems
  // passes 0 only for a non-empty list.
  void Show(int position, bool call) {
    current = items[static_cast<std::size_t>(position)];
    interp->Call({menubutton, "configure", "-text", current});
    if (call && command) command(current);
  }
};

OptionMenu::OptionMenu(Window parent, const std::string& label_text, LabelSide side)
    : labeled_(parent, label_text, side),
      menubutton_(labeled_.interior().NewChild("menubutton")),
      menu_(menubutton_.NewChild("menu")),
      state_(std::make_shared<State>()) {
  Interp& in = parent.interp();
  state_->interp = &in;
  state_->menubutton = menubutton_.path();
  state_->menu = menu_.path();
  State* raw = state_.get();
  state_->on_choose = in.CreateCommand(in.UniqueCommandName("option_chosen"), [raw](const CommandArgs& args) {
    // The argument is the position stored in the entry's -command; a missing or out-of-range
    // position does nothing.
    const int position = args.empty() ? -1 : std::stoi(args[0]);
    if (position >= 0 && position < static_cast<int>(raw->items.size())) raw->Show(position, true);
  });
  in.Call({"menubutton", menubutton_, "-relief", "raised", "-indicatoron", 1, "-anchor", "w", "-menu", menu_,
           "-direction", "flush"});
  in.Call({"menu", menu_, "-tearoff", 0});
  in.Call({"pack", menubutton_, "-side", "left", "-fill", "x", "-expand", 1});
  in.KeepWhileWindowExists(menubutton_.path(), state_);
}

void OptionMenu::SetCommand(std::function<void(const std::string& item)> command) {
  state_->command = std::move(command);
}

void OptionMenu::SetItems(const std::vector<std::string>& items) {
  // Once the widget is destroyed there is no menu to fill, so the items stay as they were.
  if (!menu_.Exists()) return;
  Interp& in = menu_.interp();
  // Every old entry is deleted first, so entry positions match indexes into items after the call.
  in.Call({menu_, "delete", 0, "end"});
  state_->items = items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The position is a separate list word, so the command receives it as its first argument.
    in.Call({menu_, "add", "command", "-label", items[i], "-command",
             List{state_->on_choose.name(), static_cast<int>(i)}});
  }
  if (items.empty()) {
    state_->current.clear();
    menubutton_.Configure({"-text", ""});
  } else {
    state_->Show(0, false);
  }
}

std::vector<std::string> OptionMenu::Items() const { return state_->items; }

bool OptionMenu::Select(const std::string& item) {
  for (std::size_t i = 0; i < state_->items.size(); ++i) {
    if (state_->items[i] == item) return SelectIndex(static_cast<int>(i));
  }
  return false;
}

bool OptionMenu::SelectIndex(int position) {
  // A destroyed menubutton answers false rather than configuring a missing widget.
  if (position < 0 || position >= static_cast<int>(state_->items.size()) || !menubutton_.Exists()) return false;
  state_->Show(position, true);
  return true;
}

std::string OptionMenu::Current() const { return state_->current; }

}  // namespace vantrel::tk
