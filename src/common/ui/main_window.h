#pragma once
// The main window: the 800 by 600 top-level window at the top-left corner of
// the screen that the shell makes at start-up. It is the parent of the
// actions' dialogs, and carries its usable size, from which the client
// selection sizes itself.

#include "tk/interp.h"
#include "tk/window.h"

namespace vantrel::common {

struct MainWindow {
  tk::Window window;
  int maxw = 800;  // usable width in pixels
  int maxh = 600;  // usable height in pixels
};

// Creates the main window as a child of the application's root window,
// at "800x600+0+0", and lets it draw. Throws tk::TclError.
MainWindow CreateMainWindow(tk::Interp& interp);

}  // namespace vantrel::common
