#pragma once
// The lock that makes every change of an installation one at a time: an
// exclusive lock on a lock file, held by one object in one process.
//
// Another process and another InstallLock object in this process alike are
// kept out while it is held. The system gives the lock up when the holding
// process ends, however it ends, so a crashed writer never leaves the
// installation locked. The lock file itself is created when missing and is
// never removed: every writer must lock the same file, and a file removed
// while locked would let the next writer lock a new one beside the holder.
//
// Elsewhere than on Windows the lock is flock() on the file, which belongs to
// the open file (not to the process, as fcntl's locks do), so two objects of
// one process exclude each other too; the file is opened close-on-exec, so a
// program started meanwhile does not inherit the lock. On Windows it is
// LockFileEx on a handle of its own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::platform {

class InstallLock {
 public:
  // Takes the lock on the file `lock_path` (a Windows path or a host path, as
  // files.h takes paths; created when missing with the mode 0666 less the
  // umask, never removed), waiting up to `wait` while another holder has it;
  // a zero `wait` tries once. No value when it is still held after `wait`.
  // Throws FileError when the file cannot be made or opened: kNotFound for a
  // missing folder, kAccessDenied without the rights, kNotAFile when a folder
  // or, elsewhere than on Windows, any entry other than a regular file stands
  // at the name (a symbolic link or, on Windows, a reparse point at the name
  // is refused so, never followed), kNoDriveMapping as ResolveHostPath, and
  // kIo for any other failure of the system, the lock's own included.
  static std::optional<InstallLock> Acquire(std::string_view lock_path, std::chrono::milliseconds wait);

  InstallLock(InstallLock&& other) noexcept;
  InstallLock& operator=(InstallLock&& other) noexcept;  // releases the lock held before
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  ~InstallLock();  // releases

  // Gives the lock up early (the file stays); later calls do nothing.
  // Failures are ignored: closing the file gives the lock up in any case.
  void Release() noexcept;

 private:
  explicit InstallLock(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = -1;  // file descriptor, or HANDLE on Windows; -1 when released
};

}  // namespace vantrel::platform
