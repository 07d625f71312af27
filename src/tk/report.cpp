#include "tk/report.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "tk/interp.h"
#include "tk/modal.h"
#include "tk/window.h"

namespace vantrel::tk {
namespace {

std::map<std::size_t, std::function<void(const FailureReport&)>>& Observers() {
  static std::map<std::size_t, std::function<void(const FailureReport&)>> observers;
  return observers;
}

// A report that fails while the window is being built would otherwise
// report itself again.
bool g_reporting = false;

// A modal dialog's local grab sends every click elsewhere in the program to
// nothing, so the report's Close button could not be pressed while a dialog
// is open. The report takes the grab over for as long as it is shown; the
// grab goes back when it is closed.
void TakeGrabFromDialog(Interp& interp, const std::string& top) {
  const std::vector<std::string> grabs = interp.Call({"grab", "current"}).Strings();
  if (grabs.empty() || grabs.front() == top) return;
  if (interp.Call({"grab", "status", grabs.front()}).String() == "global") return;
  const Window report(interp, top);
  ShowNow(report);
  interp.KeepWhileWindowExists(top, std::make_shared<ScopedGrab>(report));
}

void ShowInWindow(Interp& interp, const FailureReport& report) {
  const std::string top = ReportWindowPath();
  const std::string text = top + ".text";
  if (!Window(interp, top).Exists()) {
    interp.Call({"toplevel", top, "-class", "VantrelFailures"});
    interp.Call({"wm", "title", top, "Failure report"});
    interp.Call({"wm", "geometry", top, "+40+40"});
    interp.Call({"label", top + ".head", "-anchor", "w", "-justify", "left", "-text",
                 "An operation failed. The program goes on; details below."});
    interp.Call({"button", top + ".close", "-text", "Close", "-command", List{"destroy", top}});
    interp.Call({"scrollbar", top + ".scroll", "-orient", "vertical", "-command", List{text, "yview"}});
    interp.Call({"text", text, "-width", 78, "-height", 16, "-wrap", "word", "-yscrollcommand",
                 List{top + ".scroll", "set"}});
    interp.Call({"pack", top + ".head", "-side", "top", "-fill", "x", "-padx", 8, "-pady", 4});
    interp.Call({"pack", top + ".close", "-side", "bottom", "-pady", 6});
    interp.Call({"pack", top + ".scroll", "-side", "right", "-fill", "y"});
    interp.Call({"pack", text, "-side", "left", "-fill", "both", "-expand", 1});
  } else {
    interp.Call({"wm", "deiconify", top});
  }
  interp.Call({"raise", top});
  TakeGrabFromDialog(interp, top);
  interp.Call({text, "configure", "-state", "normal"});
  if (interp.Call({text, "count", "-chars", "1.0", "end-1c"}).String() != "0") {
    interp.Call({text, "insert", "end", "\n----\n"});
  }
  // Where this report's message begins.
  const std::string start = interp.Call({text, "index", "end-1c"}).String();
  interp.Call({text, "insert", "end", report.message + "\n"});
  // Tcl's trace starts with the message itself; show only what it adds.
  std::string_view details = report.details;
  if (details.starts_with(report.message)) details.remove_prefix(report.message.size());
  while (!details.empty() && details.front() == '\n') details.remove_prefix(1);
  if (!details.empty()) interp.Call({text, "insert", "end", "\n" + std::string(details) + "\n"});
  // The message comes first: its line at the top, the details below it.
  interp.Call({text, "yview", start});
  // Read-only: the report is for reading and copying, not editing.
  interp.Call({text, "configure", "-state", "disabled"});
}

}  // namespace

const char* ReportWindowPath() { return ".vantrel_failures"; }

void ReportFailure(Interp& interp, const FailureReport& report) {
  if (g_reporting) {
    std::fprintf(stderr, "failure: %s\n%s\n", report.message.c_str(), report.details.c_str());
    return;
  }
  g_reporting = true;
  try {
    ShowInWindow(interp, report);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failure: %s\n%s\n(report window: %s)\n", report.message.c_str(),
                 report.details.c_str(), error.what());
  }
  g_reporting = false;
  // Copy: an observer may remove itself.
  const auto observers = Observers();
  for (const auto& [id, observer] : observers) {
    try {
      observer(report);
    } catch (...) {
      // An observer is a test seam; its failures must not reach Tk.
    }
  }
}

ScopedFailureObserver::ScopedFailureObserver(std::function<void(const FailureReport&)> observer) {
  static std::size_t next = 1;
  id_ = next++;
  Observers().emplace(id_, std::move(observer));
}

ScopedFailureObserver::~ScopedFailureObserver() { Observers().erase(id_); }

}  // namespace vantrel::tk
