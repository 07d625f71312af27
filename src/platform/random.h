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

// For uses that need bytes unlikely to repeat but must not fail for want of
// them (temporary file names, the dictionaries' hash key): RandomBytes, or,
// when the system gives none, MixedBytes.
void RandomBytesOrMixed(void* data, std::size_t size) noexcept;

namespace detail {

// Bytes mixed from the clock, a per-process counter and an address: no
// secret, but no two calls in one process give the same bytes.
void MixedBytes(void* data, std::size_t size) noexcept;

}  // namespace detail

}  // namespace vantrel::platform
