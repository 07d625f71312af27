#include "platform/instance_guard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::platform {

std::string InstanceGuard::LockFilePath(const std::string& name) {
  // The name is ours, but keep it a single file name whatever it holds.
  std::string file_name = name;
  for (char& c : file_name) {
    if (c == '/') c = '_';
  }
  // Only an absolute runtime folder counts; a relative one would follow the
  // current folder of whoever starts us.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return (folder == "/" ? "" : folder) + "/" + file_name + ".lock";
  }
  return "/tmp/" + file_name + "-" + std::to_string(static_cast<unsigned long>(geteuid())) + ".lock";
}

InstanceGuard::InstanceGuard(const std::string& name) {
  const std::string path = LockFilePath(name);
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result_ = GuardResult::kCannotCreate;
    return;
  }
  // In the shared /tmp another user could have made the file first and would
  // then hold our guard: only a regular file of our own is the guard.
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    result_ = GuardResult::kCannotCreate;
    return;
  }
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    close(fd);
    result_ = error == EWOULDBLOCK ? GuardResult::kAlreadyExists : GuardResult::kCannotCreate;
    return;
  }
  handle_ = fd;
  result_ = GuardResult::kCreated;
}

void InstanceGuard::Release() {
  if (handle_ == -1) return;
  // Closing the only descriptor gives the lock up; the file stays, so the
  // host and other copies always lock the same file.
  close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace vantrel::platform
