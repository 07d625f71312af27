#include "platform/instance_guard.h"

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace vantrel::platform {

using win::Widen;

InstanceGuard::InstanceGuard(const std::string& name) {
  // No security attributes, not initially owned: the host opens the same mutex.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, Widen(name).c_str());
  if (mutex == nullptr) {
    result_ = GuardResult::kCannotCreate;
    return;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    result_ = GuardResult::kAlreadyExists;
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(mutex);
  result_ = GuardResult::kCreated;
}

void InstanceGuard::Release() {
  if (handle_ == -1) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ReleaseMutex(mutex);  // fails when not owned, which is the usual case; ignored
  CloseHandle(mutex);
  handle_ = -1;
}

std::string InstanceGuard::LockFilePath(const std::string&) { return {}; }

}  // namespace vantrel::platform
