#include "tk/geometry.h"

#include <algorithm>
#include <map>
#include <memory>

namespace vantrel::tk {
namespace {

struct Pin {
  Interp* interp = nullptr;
  std::string top;
  std::string wanted;
  // The geometry that was last put back. Seeing it again means the window
  // manager kept (or returned) the window there; it is then accepted. It
  // stays remembered across the granted geometry, since a manager may grant
  // the request first and move the window back after.
  std::string corrected_from;
  std::string pending_after;
  CommandHandle on_configure;
  CommandHandle on_idle;

  ~Pin() {
    if (!pending_after.empty()) {
      try {
        interp->Call({"after", "cancel", pending_after});
      } catch (const TclError&) {
        // The interpreter is being torn down; nothing is left to cancel.
      }
    }
  }

  void Configured() {
    if (!pending_after.empty()) return;
    const std::string current = interp->Call({"wm", "geometry", top}).String();
    if (current == wanted || current == corrected_from) return;
    pending_after = interp->Call({"after", "idle", on_idle.name()}).String();
  }

  void Idle() {
    pending_after.clear();
    if (!interp->Call({"winfo", "exists", top}).Bool()) return;
    const std::string current = interp->Call({"wm", "geometry", top}).String();
    if (current == wanted) return;
    corrected_from = current;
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
      pin->Configured();
      return;
    }
  }
  auto pin = std::make_shared<Pin>();
  pin->interp = &interp;
  pin->top = top.path();
  pin->wanted = std::move(geometry);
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
