#pragma once
// Random bytes from the operating system, the one source for every layer
// (GUIDs, temporary file names, the key of the dictionaries' hash).
//
// On Windows the system's preferred generator (BCryptGenRandom); elsewhere
// getrandom, which blocks only until the kernel's pool is first seeded, and
// /dev/urandom on a kernel too old to have it.

#include <cstddef>

namespace vantrel::platform {

// Fills `size` bytes at `data` with random bytes suitable for keys.
// Throws std::runtime_error when the system gives none.
void RandomBytes(void* data, std::size_t size);

}  // namespace vantrel::platform
