#include "tk/geometry.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace vantrel::tk {
namespace {

// How long after a correction a window that shows up again where it was
// taken from counts as held there by the window manager rather than moved
// again by the user. A manager answers within a round trip; a person does
// not repeat a move that quickly.
constexpr auto kInsistWindow = std::chrono::milliseconds(400);
// At most this many corrections within one kInsistWindow; further ones wait
// for the next window, so a manager that answers every request with a new
// configure event cannot keep the program busy.
constexpr int kMaxCorrectionsPerWindow = 4;
// How many quick returns to the same place make it the manager's choice.
constexpr int kRefusalsBeforeAccepting = 2;

struct Pin {
  using Clock = std::chrono::steady_clock;

  Interp* interp = nullptr;
  std::string top;
  std::string wanted;
  // X11 keeps maximising among the attributes; Windows has it as a state.
  bool zoom_is_attribute = true;
  // The geometry the window was last taken from, and when.
  std::string corrected_from;
  Clock::time_point corrected_at{};
  // A geometry the window manager held the window at against a correction;
  // it is left alone until the window is seen elsewhere.
  std::string accepted;
  int refusals = 0;
  Clock::time_point burst_start{};
  int burst_count = 0;
  std::string pending_after;
  CommandHandle on_configure;
  CommandHandle on_idle;

  ~Pin() { CancelPending(); }

  void CancelPending() {
    if (pending_after.empty()) return;
    try {
      interp->Call({"after", "cancel", pending_after});
    } catch (const TclError&) {
      // The interpreter is being torn down; nothing is left to cancel.
    }
    pending_after.clear();
  }

  // A maximised or full-screen window must be given back its normal state
  // before a geometry means anything to the window manager.
  bool Enlarged() { return Zoomed() || interp->Call({"wm", "attributes", top, "-fullscreen"}).Bool(); }

  bool Zoomed() {
    if (zoom_is_attribute) return interp->Call({"wm", "attributes", top, "-zoomed"}).Bool();
    return interp->Call({"wm", "state", top}).String() == "zoomed";
  }
  void Unzoom() {
    if (zoom_is_attribute) {
      interp->Call({"wm", "attributes", top, "-zoomed", 0});
    } else {
      interp->Call({"wm", "state", top, "normal"});
    }
  }

  void Configured() {
    if (!pending_after.empty()) return;
    if (!interp->Call({"winfo", "exists", top}).Bool()) return;
    const std::string current = interp->Call({"wm", "geometry", top}).String();
    const bool enlarged = Enlarged();
    if (!enlarged) {
      if (current == wanted) {
        accepted.clear();
        return;
      }
      if (current == accepted) return;
      if (current == corrected_from && Clock::now() - corrected_at < kInsistWindow) {
        // Once may be the user repeating the move; twice in a row is the
        // window manager insisting.
        if (++refusals >= kRefusalsBeforeAccepting) {
          accepted = current;
          return;
        }
      } else {
        refusals = 0;
      }
    }
    accepted.clear();
    const auto now = Clock::now();
    if (now - burst_start >= kInsistWindow) {
      burst_start = now;
      burst_count = 0;
    }
    if (burst_count < kMaxCorrectionsPerWindow) {
      pending_after = interp->Call({"after", "idle", on_idle.name()}).String();
    } else {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(burst_start + kInsistWindow - now);
      pending_after = interp->Call({"after", std::max<std::int64_t>(1, wait.count()), on_idle.name()}).String();
    }
  }

  void Idle() {
    pending_after.clear();
    if (!interp->Call({"winfo", "exists", top}).Bool()) return;
    const bool enlarged = Enlarged();
    const std::string current = interp->Call({"wm", "geometry", top}).String();
    if (current == wanted && !enlarged) return;
    const auto now = Clock::now();
    if (now - burst_start >= kInsistWindow) {
      burst_start = now;
      burst_count = 0;
    }
    ++burst_count;
    corrected_from = current;
    corrected_at = now;
    if (enlarged && interp->Call({"wm", "attributes", top, "-fullscreen"}).Bool()) {
      interp->Call({"wm", "attributes", top, "-fullscreen", 0});
    }
    if (enlarged && Zoomed()) Unzoom();
    interp->Call({"wm", "geometry", top, wanted});
  }
};

// The pin of each pinned window, so that a second PinGeometry replaces it.
std::map<std::string, std::weak_ptr<Pin>>& Pins() {
  static std::map<std::string, std::weak_ptr<Pin>> pins;
  return pins;
}

}  // namespace

std::string Geometry(Window top) { return top.interp().Call({"wm", "geometry", top}).String(); }

void SetGeometry(Window top, std::string_view geometry) { top.interp().Call({"wm", "geometry", top, geometry}); }

void PlaceCentredOnScreen(Window top) {
  Interp& interp = top.interp();
  interp.UpdateIdleTasks();
  const auto width = interp.Call({"winfo", "reqwidth", top}).Int();
  const auto height = interp.Call({"winfo", "reqheight", top}).Int();
  const auto screen_width = interp.Call({"winfo", "screenwidth", top}).Int();
  const auto screen_height = interp.Call({"winfo", "screenheight", top}).Int();
  const auto x = std::max<std::int64_t>(0, (screen_width - width) / 2);
  const auto y = std::max<std::int64_t>(0, (screen_height - height) / 3);
  interp.Call({"wm", "geometry", top, "+" + std::to_string(x) + "+" + std::to_string(y)});
}

void PinGeometry(Window top, std::string geometry) {
  Interp& interp = top.interp();
  if (const auto found = Pins().find(top.path()); found != Pins().end()) {
    if (const auto pin = found->second.lock()) {
      pin->wanted = std::move(geometry);
      pin->corrected_from.clear();
      pin->accepted.clear();
      pin->refusals = 0;
      pin->Configured();
      return;
    }
  }
  auto pin = std::make_shared<Pin>();
  pin->interp = &interp;
  pin->top = top.path();
  pin->wanted = std::move(geometry);
  pin->zoom_is_attribute = interp.Call({"tk", "windowingsystem"}).String() == "x11";
  Pin* raw = pin.get();
  pin->on_configure =
      interp.CreateCommand(interp.UniqueCommandName("pin_configure"), [raw](const CommandArgs&) { raw->Configured(); });
  pin->on_idle = interp.CreateCommand(interp.UniqueCommandName("pin_idle"), [raw](const CommandArgs&) { raw->Idle(); });
  // "+" keeps whatever else is bound to the window's configure events.
  interp.Call({"bind", top, "<Configure>", "+" + Arg(List{pin->on_configure.name()}).Text()});
  Pins()[top.path()] = pin;
  interp.KeepWhileWindowExists(top.path(), pin);
  raw->Configured();
}

}  // namespace vantrel::tk
