#include "common/ui/busy_box.h"

#include <algorithm>

#include "tk/geometry.h"

namespace vantrel::common {

BusyBox::BusyBox(tk::Window parent, const std::string& text)
    : top_(parent.NewChild("busy")), text_(top_.NewChild("text")), status_(top_.NewChild("status")) {
  tk::Interp& in = parent.interp();
  in.Call({"toplevel", top_, "-class", "VantrelBusy"});
  in.Call({"wm", "withdraw", top_});
  in.Call({"wm", "title", top_, "Busy..."});
  // Closing the notice would not stop the work it stands for.
  in.Call({"wm", "protocol", top_, "WM_DELETE_WINDOW", tk::List{"bell"}});
  in.Call({"label", status_, "-text", "", "-anchor", "w", "-relief", "sunken", "-borderwidth", 1});
  in.Call({"label", text_, "-text", text, "-font", tk::List{"Helvetica", 32}});
  in.Call({"pack", status_, "-side", "bottom", "-fill", "x"});
  in.Call({"pack", text_, "-side", "top", "-fill", "both", "-expand", 1, "-padx", 100, "-pady", 100});

  const tk::Window parent_top = parent.Toplevel();
  if (in.Call({"winfo", "viewable", parent_top}).Bool()) {
    tk::SetGeometry(top_, tk::Geometry(parent_top));
    // A long text in 32 points would be cut off at both edges of a window
    // of the parent's size; it wraps within the padding instead.
    const auto width = in.Call({"winfo", "width", parent_top}).Int();
    text_.Configure({"-wraplength", std::max<std::int64_t>(100, width - 200)});
    if (!tk::IsWithdrawn(parent_top)) in.Call({"wm", "transient", top_, parent_top});
  } else {
    tk::PlaceCentredOnScreen(top_);
  }
  tk::ShowNow(top_);
  grab_.emplace(top_);
  in.Call({"focus", top_});
  // Drawn now, not when the caller's work lets the event loop run again.
  in.FlushWindowEvents();
}

BusyBox::~BusyBox() {
  grab_.reset();
  try {
    top_.Destroy();
  } catch (const tk::TclError&) {
    // The interpreter took the window with it.
  }
}

}  // namespace vantrel::common
