/*
 * Lays out a listbox and its scroll bars with grid inside an outer frame, and offers line access
 * by zero-based position. No state is kept beyond the two window paths; every read asks Tk, so
 * results always reflect the widget as it is now.
 */
#include "tk/scrolled_listbox.h"

namespace vantrel::tk {

ScrolledListbox::ScrolledListbox(Window parent, const ScrolledListboxOptions& options)
    : frame_(parent.NewChild("list")), listbox_(frame_.NewChild("lines")) {
  Interp& in = parent.interp();
  // The vertical bar's path must exist before the listbox, so that -yscrollcommand can name it;
  // the scrollbar widget itself is created afterwards.
  const Window vertical = frame_.NewChild("yscroll");
  in.Call({"frame", frame_});
  // -exportselection 0: choosing text elsewhere must not clear the choice.
  in.Call({"listbox", listbox_, "-width", options.width, "-height", options.height, "-selectmode",
           options.mode == SelectMode::kExtended ? "extended" : "browse", "-exportselection", 0, "-activestyle",
           "dotbox", "-yscrollcommand", List{vertical, "set"}});
  if (options.font) listbox_.Configure({"-font", *options.font});
  in.Call({"scrollbar", vertical, "-orient", "vertical", "-command", List{listbox_, "yview"}});
  in.Call({"grid", listbox_, "-row", 0, "-column", 0, "-sticky", "nsew"});
  in.Call({"grid", vertical, "-row", 0, "-column", 1, "-sticky", "ns"});
  // The horizontal bar is set up after the listbox exists, through Configure, because it is
  // created only when requested.
  if (options.horizontal_scrollbar) {
    const Window horizontal = frame_.NewChild("xscroll");
    in.Call({"scrollbar", horizontal, "-orient", "horizontal", "-command", List{listbox_, "xview"}});
    listbox_.Configure({"-xscrollcommand", List{horizontal, "set"}});
    in.Call({"grid", horizontal, "-row", 1, "-column", 0, "-sticky", "ew"});
  }
  in.Call({"grid", "rowconfigure", frame_, 0, "-weight", 1});
  in.Call({"grid", "columnconfigure", frame_, 0, "-weight", 1});
}

void ScrolledListbox::SetItems(const std::vector<std::string>& items) {
  listbox_.Call({"delete", 0, "end"});
  // All lines are inserted with one call, each item a separate word, so the text is taken
  // literally; for example {"a b", "c"} yields two lines.
  std::vector<Arg> words = {listbox_.path(), "insert", "end"};
  for (const std::string& item : items) words.emplace_back(item);
  listbox_.interp().Call(std::span<const Arg>(words));
}

std::vector<std::string> ScrolledListbox::Items() const { return listbox_.Call({"get", 0, "end"}).Strings(); }

std::vector<int> ScrolledListbox::Selection() const {
  std::vector<int> out;
  // curselection reports the selected indices in ascending order.
  for (const Obj& index : listbox_.Call({"curselection"}).Elements()) out.push_back(static_cast<int>(index.Int()));
  return out;
}

void ScrolledListbox::Select(const std::vector<int>& positions) {
  listbox_.Call({"selection", "clear", 0, "end"});
  const auto size = listbox_.Call({"size"}).Int();
  for (const int position : positions) {
    if (position >= 0 && position < size) listbox_.Call({"selection", "set", position});
  }
  if (!positions.empty() && positions.front() >= 0 && positions.front() < size) {
    // Makes the first requested position the active (dotbox) line, so keyboard navigation starts
    // there.
    listbox_.Call({"activate", positions.front()});
  }
}

void ScrolledListbox::See(int position) { listbox_.Call({"see", position}); }

}  // namespace vantrel::tk
