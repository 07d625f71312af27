#include "app/startup.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/instance_guard.h"
#include "tk/interp.h"
#include "tk/native_dialogs.h"

namespace vantrel::app {

bool StartedByHost(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "IN_ARVEL") != arguments.end();
}

namespace {

// An X server can drop a new connection when another client hangs up at the
// same moment; a second try a little later gets through. A display that is
// really missing still fails, after the last try.
std::unique_ptr<tk::Interp> StartToolkit() {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    try {
      return std::make_unique<tk::Interp>();
    } catch (const tk::TclError&) {
      if (attempt == kAttempts) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

}  // namespace

int RunGuarded(const std::vector<std::string>& arguments, const std::function<int(tk::Interp& interp)>& body) {
  const std::unique_ptr<tk::Interp> toolkit = StartToolkit();
  tk::Interp& interp = *toolkit;
  std::optional<platform::InstanceGuard> guard;
  if (!StartedByHost(arguments)) {
    guard.emplace(kGuardName);
    if (guard->result() != platform::GuardResult::kCreated) {
      tk::ShowMessageBox(interp.Root(), {.type = tk::MessageBoxType::kOk,
                                         .icon = tk::MessageBoxIcon::kError,
                                         .title = "Error ",
                                         .message = "Arvel appears to be running!"});
      return guard->result() == platform::GuardResult::kCannotCreate ? kExitGuardCannotBeCreated
                                                                     : kExitGuardExists;
    }
  }
  const int code = body(interp);
  if (guard) guard->Release();
  return code;
}

int RunStandalone(const std::vector<std::string>& arguments, const std::vector<MenuActionEntry>& actions) {
  return RunGuarded(arguments, [&](tk::Interp& interp) {
    RunMenu(interp, std::nullopt, actions);
    return static_cast<int>(kExitNormal);
  });
}

}  // namespace vantrel::app
