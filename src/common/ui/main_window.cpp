/*
 * Creates the main window step by step: its path under the root, then the toplevel, its title, its
 * geometry, and finally showing it.
 */
#include "common/ui/main_window.h"

#include "tk/geometry.h"
#include "tk/modal.h"

namespace vantrel::common {

MainWindow CreateMainWindow(tk::Interp& interp) {
  MainWindow main{tk::Window(interp, tk::ChildPath(".", "main")), 800, 600};
  interp.Call({"toplevel", main.window});
  interp.Call({"wm", "title", main.window, "Arvel Vantrel"});
  tk::SetGeometry(main.window, "800x600+0+0");
  tk::ShowNow(main.window);
  return main;
}

}  // namespace vantrel::common
