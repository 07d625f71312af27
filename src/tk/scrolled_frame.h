#pragma once
// A scrolled frame: an interior frame that may be larger than the visible
// area, with scroll bars. Callers create their widgets in interior().
//
// The frame is not placed; the caller packs or grids frame(). The helper
// state lives as long as the frame; once the frame is destroyed the methods
// do nothing.

#include "tk/window.h"

namespace vantrel::tk {

enum class ScrollbarMode {
  kStatic,   // always shown
  kDynamic,  // shown only while the interior does not fit
  kNone,     // never shown
};

struct ScrolledFrameOptions {
  ScrollbarMode vertical = ScrollbarMode::kDynamic;
  ScrollbarMode horizontal = ScrollbarMode::kDynamic;
  // false: the interior keeps its natural width (and scrolls sideways when
  // wider than the area); true: it is stretched to the area's width.
  bool fill_width = false;
  int width = 400;   // requested size of the visible area, pixels
  int height = 300;
};

class ScrolledFrame {
 public:
  ScrolledFrame(Window parent, const ScrolledFrameOptions& options = {});

  Window frame() const { return frame_; }
  Window interior() const { return interior_; }
  Window canvas() const { return canvas_; }

  void SetVerticalMode(ScrollbarMode mode);
  // Recomputes the scrolled region now (it also follows every resize).
  void Refresh();

 private:
  struct State;
  Window frame_;
  Window canvas_;
  Window interior_;
  State* state_;  // owned by the frame's lifetime tie
};

}  // namespace vantrel::tk
