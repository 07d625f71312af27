#pragma once
// A labelled widget: a frame with a label on its left (or above) and an
// interior frame beside it, in which the caller creates the actual widget:
//
//   tk::LabeledWidget row(page, "Client id");
//   interp.Call({"entry", row.interior().NewChild("entry").path(), ...});
//
// The frame is not placed; the caller packs or grids frame().

#include <span>
#include <string>

#include "tk/window.h"

namespace vantrel::tk {

enum class LabelSide { kWest, kNorth };

class LabeledWidget {
 public:
  LabeledWidget(Window parent, const std::string& label_text, LabelSide side = LabelSide::kWest);

  Window frame() const { return frame_; }
  Window label() const { return label_; }
  // Where the widget goes; it fills the space beside (or below) the label.
  Window interior() const { return interior_; }

 private:
  Window frame_;
  Window label_;
  Window interior_;
};

// Makes the labels of west-labelled widgets as wide as the widest of them,
// so that their interiors line up in one column.
void AlignLabels(std::span<const LabeledWidget> widgets);

}  // namespace vantrel::tk
