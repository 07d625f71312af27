#include "platform/random.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace vantrel::platform {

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
