#pragma once
// The hash of every dictionary whose keys come from outside: settings files
// and object streams arrive in packages from other installations.
//
// SipHash-1-3 under a 128-bit key drawn once per process from the system's
// random source. Without the key nobody can build keys that share a hash,
// so a hostile file cannot turn lookups into linear scans; an unkeyed hash
// (or a seed merely XORed into a hash whose block step can be inverted)
// leaves that open for every seed at once.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::formats {

struct SipKey {
  std::uint64_t k0 = 0;  // key bytes 0 to 7, little-endian
  std::uint64_t k1 = 0;  // key bytes 8 to 15
};

// SipHash with c compression rounds per 8-byte word and d finalisation
// rounds: SipHash-1-3 is what the dictionaries use, SipHash-2-4 the
// original, conservative choice.
std::uint64_t SipHash13(const SipKey& key, std::string_view data) noexcept;
std::uint64_t SipHash24(const SipKey& key, std::string_view data) noexcept;

// The process's key, drawn on first use (platform::RandomBytesOrMixed):
// should the system give no random bytes, a key mixed from the clock and an
// address is used rather than failing every read.
const SipKey& ProcessHashKey();

// SipHash-1-3 of `data` under the process key.
std::uint64_t HashKeyBytes(std::string_view data) noexcept;

// SipHash-1-3 of a 64-bit word (as 8 little-endian bytes) under the process
// key, for numeric keys.
std::uint64_t HashKeyWord(std::uint64_t word) noexcept;

// For the standard unordered containers with string keys from outside.
struct KeyedStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view data) const noexcept {
    return static_cast<std::size_t>(HashKeyBytes(data));
  }
};

// For unordered containers with integer keys from outside.
struct KeyedWordHash {
  std::size_t operator()(std::uint64_t word) const noexcept {
    return static_cast<std::size_t>(HashKeyWord(word));
  }
};

}  // namespace vantrel::formats
