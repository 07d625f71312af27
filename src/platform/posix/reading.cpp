#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/posix/posix_files.h"

namespace vantrel::platform {

using namespace posix;

namespace {

std::string ReadUpTo(std::string_view path, size_t limit) {
  const std::string host = ResolveHostPath(path);
  // Not blocking on open keeps a FIFO from hanging us; it is refused below.
  UniqueFd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) Fail(path, "cannot be opened for reading", errno);
  struct stat info;
  if (fstat(fd.get(), &info) != 0) Fail(path, "cannot be read", errno);
  if (S_ISDIR(info.st_mode)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is not a regular file");
  std::string data;
  // The size only hints; a sparse or growing file must not decide an allocation.
  constexpr size_t kLargestReservation = size_t{16} << 20;
  if (info.st_size > 0) {
    data.reserve(std::min({limit, static_cast<size_t>(info.st_size), kLargestReservation}));
    PrefaultForWriting(data.data(), data.capacity());
  }
  char buffer[65536];
  while (data.size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - data.size());
    const ssize_t got = read(fd.get(), buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, "cannot be read", errno);
    }
    if (got == 0) break;
    data.append(buffer, static_cast<size_t>(got));
  }
  return data;
}

}  // namespace

bool IsReadable(std::string_view path) {
  if (!IsRegularFile(path)) return false;
  const UniqueFd fd(open(ResolveHostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  return fd.get() >= 0;
}

std::string ReadBytes(std::string_view path) { return ReadUpTo(path, SIZE_MAX); }

std::string ReadBytesPrefix(std::string_view path, size_t limit) { return ReadUpTo(path, limit); }

}  // namespace vantrel::platform
