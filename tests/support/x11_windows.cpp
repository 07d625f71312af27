#include "support/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vantrel::testing {

namespace {

Display* D(void* display) { return static_cast<Display*>(display); }

// Windows of other processes come and go while they are looked at; a
// request about one that has just gone fails with BadWindow, which must not
// end the test (Xlib's default handler exits the process).
int IgnoreError(Display*, XErrorEvent*) { return 0; }

std::optional<std::string> TitleOf(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return std::nullopt;
  std::string title(name);
  XFree(name);
  return title;
}

// Tk wraps each top-level window in a frame window whose title sits on the
// wrapper; without a window manager the wrapper is the root's child, with
// one it sits in the manager's frame a few levels down.
std::optional<Window> FindViewable(Display* display, const std::string& title,
                                   std::optional<Window> other_than = std::nullopt) {
  constexpr int kDepth = 4;
  std::vector<std::pair<Window, int>> pending{{DefaultRootWindow(display), 0}};
  int depth_guard = 0;
  while (!pending.empty() && depth_guard++ < 10000) {
    const auto [current, depth] = pending.back();
    pending.pop_back();
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, current, &root_return, &parent_return, &children, &count) == 0) continue;
    for (unsigned int i = 0; i < count; ++i) {
      const auto found = TitleOf(display, children[i]);
      XWindowAttributes attributes;
      if (found && *found == title && children[i] != other_than && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        const Window hit = children[i];
        XFree(children);
        return hit;
      }
      if (depth + 1 < kDepth) pending.push_back({children[i], depth + 1});
    }
    if (children != nullptr) XFree(children);
  }
  return std::nullopt;
}

}  // namespace

X11Display::X11Display() : display_(XOpenDisplay(nullptr)) {
  // Xvfb drops a new connection now and then when another client has just
  // hung up before its setup finished; a second try gets through.
  for (int attempt = 0; display_ == nullptr && attempt < 20; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display_ = XOpenDisplay(nullptr);
  }
  if (display_ == nullptr) throw std::runtime_error("no X display");
  XSetErrorHandler(IgnoreError);
}

X11Display::~X11Display() { XCloseDisplay(D(display_)); }

std::optional<unsigned long> X11Display::WaitForWindow(const std::string& title, int timeout_ms,
                                                       std::optional<unsigned long> other_than) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    XSync(D(display_), False);
    if (const auto window = FindViewable(D(display_), title, other_than)) return *window;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool X11Display::WindowShown(const std::string& title) {
  XSync(D(display_), False);
  return FindViewable(D(display_), title).has_value();
}

bool X11Display::WaitUntilGone(const std::string& title, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (WindowShown(title)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void X11Display::Close(unsigned long window) {
  Display* display = D(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

bool X11Display::CloseUntilGone(const std::string& title, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto window = WaitForWindow(title, timeout_ms);
  if (!window) return false;
  while (std::chrono::steady_clock::now() < deadline) {
    Close(*window);
    if (WaitUntilGone(title, 500)) return true;
    window = WaitForWindow(title, 0);
    if (!window) return true;
  }
  return false;
}

X11Display::Frame X11Display::FrameOf(unsigned long window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(D(display_), window, &attributes);
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(D(display_), window, DefaultRootWindow(D(display_)), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

}  // namespace vantrel::testing
