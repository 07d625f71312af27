#pragma once
// The single-instance guard shared with the host: the named mutex
// "ArvelIsRunning". On Windows a named mutex; elsewhere an exclusive,
// non-blocking lock on the file ArvelIsRunning.lock in $XDG_RUNTIME_DIR (else
// /tmp/ArvelIsRunning-<uid>.lock), opened without following links and
// close-on-exec, held until the guard is destroyed, never unlinked.
// A relative $XDG_RUNTIME_DIR is ignored. A lock file that cannot be opened,
// or that is not a regular file owned by this user (someone else's file in
// the shared /tmp), is the kCannotCreate case.

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel::platform {

enum class GuardResult {
  kCreated,        // this process now holds the guard
  kAlreadyExists,  // another process (the host or another copy) holds it
  kCannotCreate,   // the guard could not be made at all
};

class InstanceGuard {
 public:
  // Tries to take the guard named `name` ("ArvelIsRunning").
  explicit InstanceGuard(const std::string& name);
  ~InstanceGuard();  // gives the guard up
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  GuardResult result() const { return result_; }

  // Gives the guard up early; later calls do nothing. Failures are ignored.
  void Release();

  // The lock file used for `name` on this platform (empty on Windows).
  static std::string LockFilePath(const std::string& name);

 private:
  GuardResult result_;
  intptr_t handle_ = -1;  // file descriptor, or HANDLE on Windows
};

}  // namespace vantrel::platform
