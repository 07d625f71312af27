#include "tk/modal.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "tk/report.h"

namespace vantrel::tk {
namespace {

ModalResponder& Responder() {
  static ModalResponder responder;
  return responder;
}

bool Viewable(Window window) {
  return window.Exists() && window.interp().Call({"winfo", "viewable", window}).Bool();
}

// The grabs now in force, oldest first. They usually end in reverse order;
// when one ends while a later one still holds the grab, it leaves the grab
// alone and hands what it would have given back to the one above it.
std::vector<ScopedGrab*>& GrabStack() {
  static std::vector<ScopedGrab*> stack;
  return stack;
}

}  // namespace

ModalResponder SetModalResponder(ModalResponder responder) {
  ModalResponder previous = std::move(Responder());
  Responder() = std::move(responder);
  return previous;
}

void NotifyModalWaiting(const DialogParts& dialog) {
  // Copy: the responder may replace itself while it runs.
  const ModalResponder responder = Responder();
  if (!responder) return;
  try {
    responder(dialog);
  } catch (const std::exception& error) {
    ReportFailure(*dialog.interp, {error.what(), "in the responder of " + dialog.toplevel});
  }
}

void ShowNow(Window top, int timeout_ms) {
  Interp& interp = top.interp();
  interp.Call({"wm", "deiconify", top});
  interp.UpdateIdleTasks();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Only window-system events and redraws: timers and other sources wait
  // until the caller's own loop runs.
  while (top.Exists() && !Viewable(top) && std::chrono::steady_clock::now() < deadline) {
    interp.FlushWindowEvents();
    if (!Viewable(top)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (top.Exists()) interp.FlushWindowEvents();
}

ScopedGrab::ScopedGrab(Window top) : top_(top) {
  GrabStack().push_back(this);
  Interp& interp = top.interp();
  previous_focus_ = interp.Call({"focus"}).String();
  const std::vector<std::string> grabs = interp.Call({"grab", "current"}).Strings();
  if (!grabs.empty()) {
    previous_grab_ = grabs.front();
    previous_global_ = interp.Call({"grab", "status", previous_grab_}).String() == "global";
  }
  // A window that is not yet viewable cannot take the grab; give the
  // server a moment, as a user would not notice.
  for (int attempt = 0; attempt < 50 && !held_; ++attempt) {
    try {
      interp.Call({"grab", "set", top});
      held_ = true;
    } catch (const TclError&) {
      if (!top.Exists()) break;
      interp.FlushWindowEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

ScopedGrab::~ScopedGrab() {
  std::vector<ScopedGrab*>& stack = GrabStack();
  const auto self = std::find(stack.begin(), stack.end(), this);
  if (self != stack.end() && self + 1 != stack.end()) {
    ScopedGrab& above = **(self + 1);
    above.previous_grab_ = previous_grab_;
    above.previous_global_ = previous_global_;
    above.previous_focus_ = previous_focus_;
    stack.erase(self);
    return;
  }
  if (self != stack.end()) stack.erase(self);
  try {
    Interp& interp = top_.interp();
    if (held_ && top_.Exists()) interp.Call({"grab", "release", top_});
    if (!previous_focus_.empty() && Window(interp, previous_focus_).Exists()) {
      interp.Call({"focus", previous_focus_});
    }
    if (!previous_grab_.empty() && Viewable(Window(interp, previous_grab_))) {
      if (previous_global_) {
        interp.Call({"grab", "set", "-global", previous_grab_});
      } else {
        interp.Call({"grab", "set", previous_grab_});
      }
    }
  } catch (const TclError&) {
    // Giving the grab back is best effort: the window that held it may be
    // on its way out.
  }
}

bool WaitModally(Window top, const std::function<bool()>& answered) {
  Interp& interp = top.interp();
  while (!answered()) {
    if (!top.Exists()) return false;
    interp.DoOneEvent(EventWait::kWait);
  }
  return true;
}

bool IsWithdrawn(Window window) {
  Interp& interp = window.interp();
  const std::string top = interp.Call({"winfo", "toplevel", window}).String();
  return interp.Call({"wm", "state", top}).String() == "withdrawn";
}

}  // namespace vantrel::tk
