#include "support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace vantrel::testing {
namespace {

constexpr int kStartTimeoutMs = 15000;

// Reads the display number that Xvfb writes to -displayfd once it listens.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (number.empty() || number.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) throw std::runtime_error("Xvfb did not report its display");
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) throw std::runtime_error("Xvfb ended before reporting its display");
    number.append(buffer, static_cast<size_t>(got));
  }
  number.pop_back();
  return number;
}

// The manager has taken the screen once it names its check window on the
// root window.
bool DisplayAnswers(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

bool ManagerRunning(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  XCloseDisplay(display);
  return found;
}

}  // namespace

ManagedDisplay::ManagedDisplay() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  // The read end stays here; only the write end goes to the server.
  fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
  server_ = std::make_unique<ChildProcess>(std::vector<std::string>{FindProgram("Xvfb"), "-displayfd",
                                                                    std::to_string(pipe_fds[1]), "-screen", "0",
                                                                    "1280x1024x24", "-nolisten", "tcp"});
  close(pipe_fds[1]);
  try {
    name_ = ":" + ReadDisplayNumber(pipe_fds[0]);
  } catch (...) {
    close(pipe_fds[0]);
    throw;
  }
  close(pipe_fds[0]);

  // Xvfb reports its display as soon as it listens, yet a client connecting at
  // once is now and then refused (the previous test's server on the same
  // number may still be going away). Wait until the display takes a client,
  // and start the manager again if it gave up early.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (!DisplayAnswers(name_)) {
    if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("Xvfb did not answer on " + name_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  while (true) {
    manager_ = std::make_unique<ChildProcess>(std::vector<std::string>{FindProgram("icewm")},
                                              std::map<std::string, std::string>{{"DISPLAY", name_}});
    while (!ManagerRunning(name_) && !manager_->Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ManagerRunning(name_)) break;
    if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("icewm did not take display " + name_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  if (const char* display = getenv("DISPLAY")) {
    had_display_ = true;
    previous_display_ = display;
  }
  setenv("DISPLAY", name_.c_str(), 1);
}

ManagedDisplay::~ManagedDisplay() {
  if (had_display_) {
    setenv("DISPLAY", previous_display_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  if (manager_) manager_->Terminate();
  // Ended by a signal it handles, the server removes its socket and lock.
  if (server_) server_->Terminate();
}

}  // namespace vantrel::testing
