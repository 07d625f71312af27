/*
 * Fills a buffer from the system's preferred generator, throwing std::runtime_error on any
 * failure.
 */
#include "platform/random.h"

#include <stdexcept>

#include "platform/win/windows_api.h"
#include <bcrypt.h>

namespace vantrel::platform {

void RandomBytes(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    // The count is a ULONG, so the buffer is filled in pieces of at most 0x10000000 bytes; 600 MiB
    // takes 256, 256 and 88 MiB.
    const ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
      throw std::runtime_error("the system gives no random bytes");
    }
    bytes += chunk;
    size -= chunk;
  }
}

}  // namespace vantrel::platform
