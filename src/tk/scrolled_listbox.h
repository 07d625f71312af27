#pragma once
// A listbox with a vertical scroll bar (and optionally a horizontal one) in
// a frame. The caller places frame(); lines are plain text, shown as given.

#include <optional>
#include <string>
#include <vector>

#include "tk/obj.h"
#include "tk/window.h"

namespace vantrel::tk {

enum class SelectMode {
  kSingle,    // one line at a time
  kExtended,  // a click selects one line alone, Shift extends to a range, Ctrl toggles one line
};

struct ScrolledListboxOptions {
  SelectMode mode = SelectMode::kSingle;
  int width = 40;                  // in average characters
  int height = 10;                 // in lines
  std::optional<Arg> font{};         // e.g. tk::Font(interp, "Lucida Console", 10)
  bool horizontal_scrollbar = false;
};

class ScrolledListbox {
 public:
  // Creates the frame, the list and its scroll bars below `parent` (not yet
  // placed). The widgets live until Tk destroys them with their parent.
  ScrolledListbox(Window parent, const ScrolledListboxOptions& options = {});

  Window frame() const { return frame_; }
  Window listbox() const { return listbox_; }

  // Replaces every line; clears the selection.
  void SetItems(const std::vector<std::string>& items);
  std::vector<std::string> Items() const;
  // The selected lines' positions, ascending.
  std::vector<int> Selection() const;
  // Selects exactly these positions (others are cleared; positions outside
  // the list are ignored).
  void Select(const std::vector<int>& positions);
  // Scrolls so that line `position` is visible.
  void See(int position);

 private:
  Window frame_;
  Window listbox_;
};

}  // namespace vantrel::tk
