/*
 * Builds a scrolling area out of a canvas whose single window item is the interior frame. A shared
 * State records the widget paths and the bar modes. A Tcl command bound to <Configure> on both the
 * canvas and the interior uses it to recompute the scroll region and to show or hide each bar. The
 * ScrolledFrame keeps only a raw pointer to the State, so every public method first checks that
 * the outer frame still exists.
 */
#include "tk/scrolled_frame.h"

#include <memory>

namespace vantrel::tk {

struct ScrolledFrame::State {
  Interp* interp = nullptr;
  std::string canvas;
  std::string interior;
  std::string item;
  std::string vertical_bar;
  std::string horizontal_bar;
  ScrollbarMode vertical = ScrollbarMode::kDynamic;
  ScrollbarMode horizontal = ScrollbarMode::kDynamic;
  bool fill_width = false;
  // Stored in the State so that the command handle has the same lifetime as the State it reads.
  CommandHandle on_resize;

  // "grid info" returns an empty string for a bar that grid does not manage; the bar is regridded
  // or removed only when that must change. "grid remove" keeps the row and column options, so a
  // later plain "grid" puts the bar back in its cell.
  void Show(const std::string& bar, bool show) {
    const bool mapped = !interp->Call({"grid", "info", bar}).String().empty();
    if (show && !mapped) {
      interp->Call({"grid", bar});
    } else if (!show && mapped) {
      interp->Call({"grid", "remove", bar});
    }
  }

  void Update() {
    Interp& in = *interp;
    const auto area_width = in.Call({"winfo", "width", canvas}).Int();
    const auto area_height = in.Call({"winfo", "height", canvas}).Int();
    // A -width of 0 lets the embedded frame keep its own requested width; a positive width
    // stretches it to the visible area.
    if (fill_width) {
      in.Call({canvas, "itemconfigure", item, "-width", area_width});
    } else {
      in.Call({canvas, "itemconfigure", item, "-width", 0});
    }
    // The requested size is used because that is the size the content needs, whatever the canvas
    // currently grants it.
    const auto inner_width = in.Call({"winfo", "reqwidth", interior}).Int();
    const auto inner_height = in.Call({"winfo", "reqheight", interior}).Int();
    // For example, an interior of 600x250 in a 400x300 area gives region 0 0 600 250: no vertical
    // overflow (250 <= 300), but horizontal overflow (600 > 400).
    in.Call({canvas, "configure", "-scrollregion", List{0, 0, inner_width, inner_height}});
    const auto want = [](ScrollbarMode mode, bool overflow) {
      return mode == ScrollbarMode::kStatic || (mode == ScrollbarMode::kDynamic && overflow);
    };
    Show(vertical_bar, want(vertical, inner_height > area_height));
    // With fill_width the interior is stretched to the area, so a horizontal overflow is ignored
    // and a dynamic bar stays hidden.
    Show(horizontal_bar, want(horizontal, !fill_width && inner_width > area_width));
  }
};

// Paths are allocated with NewChild first; the widgets are created below, parents before children,
// as Tk requires.
ScrolledFrame::ScrolledFrame(Window parent, const ScrolledFrameOptions& options)
    : frame_(parent.NewChild("scrolled")),
      canvas_(frame_.NewChild("canvas")),
      interior_(canvas_.NewChild("interior")) {
  Interp& in = parent.interp();
  auto state = std::make_shared<State>();
  state->interp = &in;
  state->canvas = canvas_.path();
  state->interior = interior_.path();
  state->vertical_bar = frame_.NewChild("yscroll").path();
  state->horizontal_bar = frame_.NewChild("xscroll").path();
  state->vertical = options.vertical;
  state->horizontal = options.horizontal;
  state->fill_width = options.fill_width;
  // Captured as a raw pointer so the command does not keep the State alive; a shared_ptr capture
  // would form a cycle through on_resize.
  State* raw = state.get();
  state->on_resize = in.CreateCommand(in.UniqueCommandName("scrolled_resize"), [raw](const CommandArgs&) {
    // Skips the update once the canvas is gone, because the winfo and itemconfigure calls would
    // fail on a missing widget.
    if (raw->interp->Call({"winfo", "exists", raw->canvas}).Bool()) raw->Update();
  });

  in.Call({"frame", frame_});
  in.Call({"canvas", canvas_, "-highlightthickness", 0, "-borderwidth", 0, "-width", options.width, "-height",
           options.height, "-yscrollcommand", List{state->vertical_bar, "set"}, "-xscrollcommand",
           List{state->horizontal_bar, "set"}});
  in.Call({"scrollbar", state->vertical_bar, "-orient", "vertical", "-command", List{canvas_, "yview"}});
  in.Call({"scrollbar", state->horizontal_bar, "-orient", "horizontal", "-command", List{canvas_, "xview"}});
  in.Call({"frame", interior_});
  // The item id returned by "create window" is kept for the itemconfigure calls in Update.
  state->item = in.Call({canvas_, "create", "window", 0, 0, "-window", interior_, "-anchor", "nw"}).String();
  in.Call({"grid", canvas_, "-row", 0, "-column", 0, "-sticky", "nsew"});
  in.Call({"grid", state->vertical_bar, "-row", 0, "-column", 1, "-sticky", "ns"});
  in.Call({"grid", state->horizontal_bar, "-row", 1, "-column", 0, "-sticky", "ew"});
  // Only row and column 0 get weight, so the canvas takes all extra space while the bars keep
  // their natural thickness.
  in.Call({"grid", "rowconfigure", frame_, 0, "-weight", 1});
  in.Call({"grid", "columnconfigure", frame_, 0, "-weight", 1});
  // Canvas resizes change the visible area, and interior resizes change the content size; both
  // need Update.
  in.Call({"bind", canvas_, "<Configure>", List{state->on_resize.name()}});
  in.Call({"bind", interior_, "<Configure>", List{state->on_resize.name()}});
  state_ = raw;
  // After this the local shared_ptr is released, so state_ stays valid only while the frame's tie
  // keeps the State.
  in.KeepWhileWindowExists(frame_.path(), state);
  // Static bars appear at once; dynamic bars wait for the first Configure-driven Update.
  raw->Show(raw->vertical_bar, raw->vertical == ScrollbarMode::kStatic);
  raw->Show(raw->horizontal_bar, raw->horizontal == ScrollbarMode::kStatic);
}

void ScrolledFrame::SetVerticalMode(ScrollbarMode mode) {
  if (!frame_.Exists()) return;
  state_->vertical = mode;
  Refresh();
}

void ScrolledFrame::Refresh() {
  if (!frame_.Exists()) return;
  // Flushes pending geometry work, so the winfo calls in Update report current sizes.
  frame_.interp().UpdateIdleTasks();
  if (canvas_.Exists()) state_->Update();
}

}  // namespace vantrel::tk
