#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/posix/posix_files.h"

namespace vantrel::platform {

using namespace posix;

namespace {

// A descriptor open for reading on the file at `path`, for a UniqueFd.
int OpenForReading(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  // Not blocking on open keeps a FIFO from hanging us; it is refused below.
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) Fail(path, "cannot be opened for reading", errno);
  return fd;
}

// The size of the file open on `fd` as the system reports it; refuses all
// but a regular file.
off_t RegularFileSize(std::string_view path, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) Fail(path, "cannot be read", errno);
  if (S_ISDIR(info.st_mode)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is not a regular file");
  return info.st_size;
}

// Reads up to `size` bytes into `buffer`, retrying after a signal; 0 at the end.
size_t ReadSome(std::string_view path, int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) Fail(path, "cannot be read", errno);
  }
}

std::string ReadUpTo(std::string_view path, size_t limit) {
  const UniqueFd fd(OpenForReading(path));
  const off_t size = RegularFileSize(path, fd.get());
  std::string data;
  // The size only hints; a sparse or growing file must not decide an allocation.
  constexpr size_t kLargestReservation = size_t{16} << 20;
  if (size > 0) {
    data.reserve(std::min({limit, static_cast<size_t>(size), kLargestReservation}));
    PrefaultForWriting(data.data(), data.capacity());
  }
  char buffer[65536];
  while (data.size() < limit) {
    const size_t got = ReadSome(path, fd.get(), buffer, std::min(sizeof buffer, limit - data.size()));
    if (got == 0) break;
    data.append(buffer, got);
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

void ReadBytesInPieces(std::string_view path, size_t piece_bytes, const TakePiece& take) {
  const UniqueFd fd(OpenForReading(path));
  const off_t size = RegularFileSize(path, fd.get());
  // A small file needs no buffer larger than itself; it may still grow.
  piece_bytes = std::max<size_t>(piece_bytes, 1);
  if (size >= 0 && static_cast<uint64_t>(size) < piece_bytes) piece_bytes = static_cast<size_t>(size) + 1;
  std::vector<char> buffer(piece_bytes);
  for (;;) {
    const size_t got = ReadSome(path, fd.get(), buffer.data(), buffer.size());
    if (got == 0) return;
    if (!take(std::span<char>(buffer.data(), got))) return;
  }
}

}  // namespace vantrel::platform
