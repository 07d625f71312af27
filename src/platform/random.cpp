#include "platform/random.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include "platform/windows_api.h"
#include <bcrypt.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#endif

namespace vantrel::platform {

#ifdef _WIN32

void RandomBytes(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
      throw std::runtime_error("the system gives no random bytes");
    }
    bytes += chunk;
    size -= chunk;
  }
}

#else

namespace {

void ReadUrandom(unsigned char* bytes, std::size_t size) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("the system gives no random bytes");
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = read(fd, bytes + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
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
    const ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == ENOSYS) {
      ReadUrandom(bytes + filled, size - filled);
      return;
    } else {
      throw std::runtime_error(std::string("the system gives no random bytes: ") +
                               std::strerror(errno));
    }
  }
}

#endif

void RandomBytesOrMixed(void* data, std::size_t size) noexcept {
  try {
    RandomBytes(data, size);
  } catch (const std::runtime_error&) {
    detail::MixedBytes(data, size);
  }
}

namespace detail {

void MixedBytes(void* data, std::size_t size) noexcept {
  static std::atomic<std::uint64_t> counter{0};
  // The counter, scaled by an odd constant, keeps calls apart when the clock
  // has not moved; the address differs between processes under ASLR.
  std::uint64_t state =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (++counter * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&counter));
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // xorshift64: one step per byte.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = static_cast<unsigned char>(state);
  }
}

}  // namespace detail

}  // namespace vantrel::platform
