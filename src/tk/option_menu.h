#pragma once
// An option menu: a labelled menu button (raised, with an indicator) whose
// drop-down menu lists items; it shows one item as its text. Choosing an
// item shows it and calls the command with the item's text.
//
// The widgets are not placed; the caller packs or grids frame(). The helper
// state lives as long as the widget; once it is destroyed the methods do
// nothing and answer as for an empty menu.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tk/labeled_widget.h"
#include "tk/window.h"

namespace vantrel::tk {

class OptionMenu {
 public:
  OptionMenu(Window parent, const std::string& label_text, LabelSide side = LabelSide::kWest);

  Window frame() const { return labeled_.frame(); }
  Window label() const { return labeled_.label(); }
  Window menubutton() const { return menubutton_; }
  Window menu() const { return menu_; }
  const LabeledWidget& labeled() const { return labeled_; }

  // Called with the chosen item's text, after it is shown.
  void SetCommand(std::function<void(const std::string& item)> command);
  // Replaces the items and shows the first one (nothing when there are none),
  // without calling the command.
  void SetItems(const std::vector<std::string>& items);
  std::vector<std::string> Items() const;
  // Shows the item equal to `item` and calls the command; false (nothing
  // changed) when there is no such item.
  bool Select(const std::string& item);
  // The same by position from 0; false when out of range.
  bool SelectIndex(int position);
  // The text shown now.
  std::string Current() const;

 private:
  struct State;
  LabeledWidget labeled_;
  Window menubutton_;
  Window menu_;
  std::shared_ptr<State> state_;
};

}  // namespace vantrel::tk
