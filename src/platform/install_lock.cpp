/*
 * The moves hand the handle over and set the source's handle to -1, the released mark. Move
 * assignment first releases its own lock, and it skips self-assignment so a held lock is not
 * released.
 */
#include "platform/install_lock.h"

#include <utility>

namespace vantrel::platform {

InstallLock::InstallLock(InstallLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

InstallLock& InstallLock::operator=(InstallLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

InstallLock::~InstallLock() { Release(); }

}  // namespace vantrel::platform
