#pragma once
// Finds and drives top-level windows of other processes on the X display, as
// a user would: by title, through the window manager protocols. Used to test
// and time the utility as a separate process.

#include <optional>
#include <string>

namespace vantrel::testing {

class X11Display {
 public:
  // Opens $DISPLAY; throws std::runtime_error when there is none.
  X11Display();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // A viewable top-level window whose title (WM_NAME) is exactly `title`,
  // waiting up to `timeout_ms` for it; no value when none appeared.
  // `other_than` leaves one window out, to wait for a second one of the same
  // title.
  std::optional<unsigned long> WaitForWindow(const std::string& title, int timeout_ms,
                                             std::optional<unsigned long> other_than = std::nullopt);

  // Whether a viewable top-level window with that title exists now.
  bool WindowShown(const std::string& title);

  // Waits up to `timeout_ms` until no viewable window has that title; false
  // when one is still there. The server removes a process's windows a little
  // after the process has ended, so a test that starts a new process and
  // looks for the same title waits for the old window to go first.
  bool WaitUntilGone(const std::string& title, int timeout_ms);

  // Asks the window to close, as its close box does (WM_DELETE_WINDOW).
  void Close(unsigned long window);

  // Closes the window titled `title` and waits until it is gone, asking
  // again every half second, as an impatient user would: a request that
  // arrives in the very moment a window first appears can be missed by the
  // toolkit. False when no such window appeared or it stayed.
  bool CloseUntilGone(const std::string& title, int timeout_ms);

  // The window's place and size on the screen.
  struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Frame FrameOf(unsigned long window);

 private:
  void* display_;
};

}  // namespace vantrel::testing
