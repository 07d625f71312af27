/*
 * Fills a buffer from getrandom, looping over short reads and signals; when the kernel lacks the
 * call, reads the rest from /dev/urandom, and throws on any other failure.
 */
#include "platform/random.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/random.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {

void ReadUrandom(unsigned char* bytes, std::size_t size) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("the system gives no random bytes");
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = read(fd, bytes + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    // An end of file counts as a failure too, since otherwise the loop would never progress.
    if (got <= 0) {
      close(fd);
      throw std::runtime_error("the system gives no random bytes");
    }
    filled += static_cast<std::size_t>(got);
  }
  close(fd);
}

}  // namespace

void RandomBytes(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t filled = 0;
  while (filled < size) {
    // A large request may return fewer bytes than asked, hence the loop.
    const ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == ENOSYS) {
      // Only the part still unfilled is read, so bytes that getrandom already gave are kept.
      ReadUrandom(bytes + filled, size - filled);
      return;
    } else {
      throw std::runtime_error(std::string("the system gives no random bytes: ") +
                               std::strerror(errno));
    }
  }
}

}  // namespace vantrel::platform
