/*
 * Builds a frame holding a label and an interior frame, and lines up the labels of several such
 * frames. The constructor creates the three widgets and grids them so the interior's cell takes
 * all extra space. AlignLabels measures the labels afterwards and gives every frame's label column
 * the widest width.
 */
#include "tk/labeled_widget.h"

#include <algorithm>

namespace vantrel::tk {

LabeledWidget::LabeledWidget(Window parent, const std::string& label_text, LabelSide side)
    : frame_(parent.NewChild("labeled")), label_(frame_.NewChild("label")), interior_(frame_.NewChild("interior")) {
  Interp& in = parent.interp();
  in.Call({"frame", frame_});
  in.Call({"label", label_, "-text", label_text, "-justify", "left", "-anchor", "w"});
  in.Call({"frame", interior_});
  if (side == LabelSide::kWest) {
    // The padding list {0, 4} puts 4 pixels to the right of the label and none to its left.
    in.Call({"grid", label_, "-row", 0, "-column", 0, "-sticky", "w", "-padx", List{0, 4}});
    in.Call({"grid", interior_, "-row", 0, "-column", 1, "-sticky", "nsew"});
    in.Call({"grid", "columnconfigure", frame_, 1, "-weight", 1});
    in.Call({"grid", "rowconfigure", frame_, 0, "-weight", 1});
  } else {
    in.Call({"grid", label_, "-row", 0, "-column", 0, "-sticky", "w"});
    in.Call({"grid", interior_, "-row", 1, "-column", 0, "-sticky", "nsew"});
    in.Call({"grid", "columnconfigure", frame_, 0, "-weight", 1});
    in.Call({"grid", "rowconfigure", frame_, 1, "-weight", 1});
  }
}

void AlignLabels(std::span<const LabeledWidget> widgets) {
  if (widgets.empty()) return;
  Interp& in = widgets.front().frame().interp();
  // Pending geometry work runs first so that each label's requested width reflects its text.
  in.UpdateIdleTasks();
  std::int64_t widest = 0;
  for (const LabeledWidget& widget : widgets) {
    widest = std::max(widest, in.Call({"winfo", "reqwidth", widget.label()}).Int());
  }
  for (const LabeledWidget& widget : widgets) {
    // The extra 4 matches the label's right padding. For example, labels 60 and 85 pixels wide
    // give every frame a minimum column 0 of 89.
    in.Call({"grid", "columnconfigure", widget.frame(), 0, "-minsize", widest + 4});
  }
}

}  // namespace vantrel::tk
