#pragma once
// The stand-alone start of the utility, as a process of its own.

#include <functional>
#include <string>
#include <vector>

#include "app/main_menu.h"

namespace vantrel::app {

// The name of the guard the host holds while it runs.
inline constexpr const char* kGuardName = "ArvelIsRunning";

// Exit codes of a stand-alone start.
enum StartExitCode : int {
  kExitNormal = 0,
  kExitGuardCannotBeCreated = 2,
  kExitGuardExists = 3,
};

// Whether the arguments after the program name hold "IN_ARVEL" exactly (the
// host's start, which skips the guard).
bool StartedByHost(const std::vector<std::string>& arguments);

// The whole stand-alone start: hidden root window; unless started by the
// host, the guard "ArvelIsRunning" (refused with the message box "Error " /
// "Arvel appears to be running!" and code 2 or 3); the menu; then code 0.
// `arguments` are those after the program name. `actions` replaces the
// transfer actions (tests).
// The start shared by the utility's programs: the hidden root window, then,
// unless started by the host, the guard (refused as above, answering 2 or
// 3). `body` runs while the guard is held and answers the exit code.
int RunGuarded(const std::vector<std::string>& arguments, const std::function<int(tk::Interp& interp)>& body);

int RunStandalone(const std::vector<std::string>& arguments,
                  const std::vector<MenuActionEntry>& actions = DefaultMenuActions());

}  // namespace vantrel::app
