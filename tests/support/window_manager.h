#pragma once
// A virtual X display of its own with a window manager on it, for tests of
// what only a managed window does (moves through the manager, maximising,
// close boxes). The test process's DISPLAY points at it while it lives, so
// everything the process opens afterwards (Tk, X11Display, child processes)
// uses it.

#include <memory>
#include <string>

namespace vantrel::testing {

class ChildProcess;

class ManagedDisplay {
 public:
  // Starts Xvfb on a free display number (1280x1024x24) and icewm on it,
  // waits until the manager has taken the screen, then sets DISPLAY. Throws
  // std::runtime_error when either cannot be started or does not come up.
  ManagedDisplay();
  // Stops both and gives DISPLAY its former value.
  ~ManagedDisplay();
  ManagedDisplay(const ManagedDisplay&) = delete;
  ManagedDisplay& operator=(const ManagedDisplay&) = delete;

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string previous_display_;
  bool had_display_ = false;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> manager_;
};

}  // namespace vantrel::testing
