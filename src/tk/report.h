#pragma once
// The report window for failed callbacks.
//
// A failure raised out of a widget callback or an event binding (a C++
// exception in a command, a Tcl error in a binding) reaches Tk's
// background-error handler, which the Interp routes here. The report window
// shows it and the program goes on: the window is an ordinary top-level
// window, not modal, and later failures are appended to it. While a modal
// dialog holds the input grab, the report window takes the grab over (its
// Close button could not be pressed otherwise) and gives it back to that
// dialog when it is closed.

#include <functional>
#include <string>

namespace vantrel::tk {

class Interp;

struct FailureReport {
  std::string message{};  // what failed, e.g. the exception's what()
  std::string details{};  // where: the Tcl trace of the call, possibly empty
};

// Shows `report` in the report window (creating it when needed) and tells
// every observer. Never throws; when even the window cannot be made, the
// report goes to standard error.
void ReportFailure(Interp& interp, const FailureReport& report);

// The path of the report window: ".vantrel_failures".
const char* ReportWindowPath();

// Test seam: while an observer exists it is called with every report, after
// the window shows it. Observers nest; each sees every report.
class ScopedFailureObserver {
 public:
  explicit ScopedFailureObserver(std::function<void(const FailureReport&)> observer);
  ~ScopedFailureObserver();
  ScopedFailureObserver(const ScopedFailureObserver&) = delete;
  ScopedFailureObserver& operator=(const ScopedFailureObserver&) = delete;

 private:
  std::size_t id_;
};

}  // namespace vantrel::tk
