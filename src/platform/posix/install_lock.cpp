// The installation lock on POSIX: flock on a lock file opened without
// following a link at its name, polled until the wait is over.

#include "platform/install_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/files.h"
#include "platform/posix/posix_files.h"

namespace vantrel::platform {

using posix::Fail;

namespace {

// Between two tries of a held lock. flock has no wait with a time limit, and
// a blocking flock interrupted by a timer signal would take the process's
// signal handling; a short poll is simpler and costs nothing while idle.
constexpr std::chrono::milliseconds kPollInterval{15};

// The descriptor of the lock file until the lock is taken, closed on every
// way out before that.
class LockFd {
 public:
  explicit LockFd(int fd) : fd_(fd) {}
  ~LockFd() {
    if (fd_ >= 0) close(fd_);
  }
  LockFd(const LockFd&) = delete;
  LockFd& operator=(const LockFd&) = delete;
  int get() const { return fd_; }
  int Take() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int OpenLockFile(std::string_view path, const std::string& host) {
  int fd;
  do {
    // Non-blocking, so that a FIFO planted at the name cannot hang the open;
    // it is refused below with anything else that is no regular file.
    fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return fd;
  const int error = errno;
  struct stat info;
  // O_NOFOLLOW answers ELOOP for a link at the name; a loop further up the
  // path answers it too, and stays an I/O failure.
  if (error == ELOOP && lstat(host.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path),
                    "is a symbolic link, which a lock file never follows");
  }
  Fail(path, "cannot be opened as a lock file", error);
}

}  // namespace

std::optional<InstallLock> InstallLock::Acquire(std::string_view lock_path, std::chrono::milliseconds wait) {
  const std::string host = ResolveHostPath(lock_path);
  LockFd fd(OpenLockFile(lock_path, host));
  struct stat info;
  if (fstat(fd.get(), &info) != 0) Fail(lock_path, "cannot be opened as a lock file", errno);
  if (!S_ISREG(info.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(lock_path), "is not a regular file");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::max(wait, std::chrono::milliseconds::zero());
  while (true) {
    if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return InstallLock(fd.Take());
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) Fail(lock_path, "cannot be locked", errno);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
  }
}

void InstallLock::Release() noexcept {
  if (handle_ == -1) return;
  // Closing the only descriptor of the open file gives the lock up.
  close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace vantrel::platform
