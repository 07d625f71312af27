#pragma once
// The modal protocol shared by every dialog of the program: show the window
// at once, take a local grab (remembering the grab and focus before, since
// dialogs nest), wait in a loop over Tcl_DoOneEvent, then give grab and focus
// back. Also the test seam that lets a test act on a dialog once it waits.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tk/window.h"

namespace vantrel::tk {

// What a responder sees of a dialog that has started its modal wait: the
// paths of its real widgets.
struct DialogParts {
  Interp* interp = nullptr;
  std::string kind{};        // "message", "prompt" or "selection"
  std::string toplevel{};    // the dialog's top-level window
  std::string main_area{};   // the area beside the button box
  std::string message{};     // the message label (the prompt's label)
  std::string button_box{};  // the frame holding the buttons
  std::vector<std::pair<std::string, std::string>> buttons{};  // label and path, in order
  std::string default_button{};  // its label, or "" when there is none
  std::string entry{};    // prompt dialogs: the entry field; otherwise ""
  std::string listbox{};  // selection dialogs: the list; otherwise ""
};

// Called by every modal dialog once it is drawn, holds the grab and is about
// to wait for its answer. Whatever the responder does to the widgets happens
// as if the user did it; when it answers the dialog, the wait ends at once.
// Nested dialogs opened by the responder's actions call it again (re-entered).
using ModalResponder = std::function<void(const DialogParts& dialog)>;

// Installs `responder` (none: the default, dialogs wait for the user) and
// returns the one it replaces. A test seam; the program never installs one.
ModalResponder SetModalResponder(ModalResponder responder);

// Calls the responder, if any, for `dialog`. Its exceptions are reported as
// failed callbacks, never thrown into the dialog.
void NotifyModalWaiting(const DialogParts& dialog);

// Shows the top-level window `top` at once: deiconify, `update idletasks`,
// then events until the window is viewable (at most `timeout_ms`; without a
// window manager mapping is quick, with one it may take a round trip).
void ShowNow(Window top, int timeout_ms = 2000);

// A local grab on `top` for the life of the object. Remembers the grab and
// the keyboard focus that were in place and gives them back on destruction
// (when their windows still exist), so grabs of nested dialogs unwind in
// order. One that ends while a later one is still in force leaves the grab
// with the later one, which then gives back what this one would have. A grab that the display refuses (another application holds a
// global grab) is left out rather than failing the dialog.
class ScopedGrab {
 public:
  explicit ScopedGrab(Window top);
  ~ScopedGrab();
  ScopedGrab(const ScopedGrab&) = delete;
  ScopedGrab& operator=(const ScopedGrab&) = delete;

  bool held() const { return held_; }

 private:
  Window top_;
  std::string previous_grab_;
  bool previous_global_ = false;
  std::string previous_focus_;
  bool held_ = false;
};

// Processes events until `answered` is true or the window `top` no longer
// exists. Returns false when the window was destroyed first.
bool WaitModally(Window top, const std::function<bool()>& answered);

// Whether `window`'s top-level window is withdrawn (dialogs never become
// transient to a withdrawn window: the window manager would hide them too).
bool IsWithdrawn(Window window);

}  // namespace vantrel::tk
