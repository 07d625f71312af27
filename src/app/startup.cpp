#include "app/startup.h"

#include <algorithm>
#include <optional>

#include "platform/instance_guard.h"
#include "tk/interp.h"
#include "tk/native_dialogs.h"

namespace vantrel::app {

bool StartedByHost(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "IN_ARVEL") != arguments.end();
}

int RunStandalone(const std::vector<std::string>& arguments, const std::vector<MenuActionEntry>& actions) {
  tk::Interp interp;
  const bool by_host = StartedByHost(arguments);

  std::optional<platform::InstanceGuard> guard;
  if (!by_host) {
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

  main(interp, std::nullopt, std::nullopt, actions);
  if (guard) guard->Release();
  return kExitNormal;
}

}  // namespace vantrel::app
