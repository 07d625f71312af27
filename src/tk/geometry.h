#pragma once
// Placing top-level windows and holding them in place.

#include <string>
#include <string_view>

#include "tk/window.h"

namespace vantrel::tk {

// The window's geometry as Tk reports it, "WIDTHxHEIGHT+X+Y" (wm geometry).
std::string Geometry(Window top);

// Sets a geometry in Tk's forms: "800x600+0+0", "+50+50", "=800x510+0+25".
// Throws TclError for a malformed string.
void SetGeometry(Window top, std::string_view geometry);

// Places `top` at its requested size, centred across the screen and one
// third of the way down: the placement of a dialog that names no geometry.
// Call after the window's content is built (it runs `update idletasks`).
void PlaceCentredOnScreen(Window top);

// Holds `top` at `geometry` from now until the window is destroyed: after
// any configure event of the window or of anything in it that leaves a
// different geometry, the geometry is put back from an idle callback, every
// time. A maximised or full-screen window is first given back its normal
// state. When the window manager returns the window at once to the place it
// was taken from, twice in a row, that place is accepted until the window
// is seen elsewhere, so a manager that refuses a position cannot start an endless
// loop of configure events; corrections are also limited to a few in a
// fraction of a second.
// Calling it again for the same window replaces the geometry held.
void PinGeometry(Window top, std::string geometry);

}  // namespace vantrel::tk
