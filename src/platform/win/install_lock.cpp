// The installation lock on Windows: LockFileEx on a handle of the lock
// file, polled until the wait is over.

#include "platform/install_lock.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"

namespace vantrel::platform {

using namespace win;

namespace {

// Between two tries of a held lock; LockFileEx waits without a time limit
// or not at all.
constexpr std::chrono::milliseconds kPollInterval{15};

// The whole of any file: every holder locks the same range.
constexpr DWORD kRangeLow = MAXDWORD;
constexpr DWORD kRangeHigh = MAXDWORD;

class LockHandle {
 public:
  explicit LockHandle(HANDLE handle) : handle_(handle) {}
  ~LockHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  LockHandle(const LockHandle&) = delete;
  LockHandle& operator=(const LockHandle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE Take() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

}  // namespace

std::optional<InstallLock> InstallLock::Acquire(std::string_view lock_path, std::chrono::milliseconds wait) {
  const std::wstring host = Widen(ResolveHostPath(lock_path));
  // Shared for reading, writing and deleting, so that holding the lock never
  // keeps another program from opening the file; the lock is what excludes.
  // A reparse point at the name is opened itself, not followed, and refused.
  LockHandle file(CreateFileW(host.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(host.c_str());
    // A folder at the name answers "access denied".
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw FileError(FileErrorKind::kNotAFile, std::string(lock_path), "is a folder, not a lock file");
    }
    Fail(lock_path, "cannot be opened as a lock file", error);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) {
    Fail(lock_path, "cannot be opened as a lock file", GetLastError());
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    throw FileError(FileErrorKind::kNotAFile, std::string(lock_path),
                    "is a link (a reparse point), which a lock file never follows");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw FileError(FileErrorKind::kNotAFile, std::string(lock_path), "is a folder, not a lock file");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::max(wait, std::chrono::milliseconds::zero());
  while (true) {
    OVERLAPPED from_start{};
    if (LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kRangeLow, kRangeHigh,
                   &from_start)) {
      return InstallLock(reinterpret_cast<intptr_t>(file.Take()));
    }
    const DWORD error = GetLastError();
    // ERROR_IO_PENDING is what a handle opened for overlapped I/O would
    // answer; this one is not, but the meaning is the same.
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) Fail(lock_path, "cannot be locked", error);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
  }
}

void InstallLock::Release() noexcept {
  if (handle_ == -1) return;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED from_start{};
  // Closing the handle gives the lock up as well, but only "when the system
  // gets to it"; unlocking first makes it free at once for the next writer.
  UnlockFileEx(file, 0, kRangeLow, kRangeHigh, &from_start);
  CloseHandle(file);
  handle_ = -1;
}

}  // namespace vantrel::platform
