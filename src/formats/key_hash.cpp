/*
 * Computes SipHash with the rounds chosen at compile time, keyed by a process-wide key. The
 * template absorbs the input as 8-byte little-endian words and pads the last partial word with the
 * input length in its top byte, then runs the finalisation rounds. The public wrappers choose 1-3
 * or 2-4 rounds. The key is drawn once, on the first call of ProcessHashKey, and every later hash
 * uses it.
 */
#include "formats/key_hash.h"

#include <bit>

#include "platform/random.h"

namespace vantrel::formats {

namespace {

// Reads `count` bytes (0 to 8) as a little-endian word. With fewer than 8 the upper bytes stay
// zero, which is the tail padding the final word relies on.
std::uint64_t LoadLittle(const char* bytes, std::size_t count) noexcept {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void Round() noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

template <int kCompression, int kFinalisation>
std::uint64_t SipHash(const SipKey& key, std::string_view data) noexcept {
  SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
             key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
  const auto absorb = [&s](std::uint64_t word) {
    s.v3 ^= word;
    for (int round = 0; round < kCompression; ++round) s.Round();
    s.v0 ^= word;
  };
  const char* p = data.data();
  std::size_t left = data.size();
  for (; left >= 8; p += 8, left -= 8) absorb(LoadLittle(p, 8));
  // The final word holds the 0 to 7 remaining bytes, with the input length's low byte at the top.
  // For example, 11 bytes give one full word, then bytes 8 to 10 together with 11 << 56.
  absorb(LoadLittle(p, left) | (static_cast<std::uint64_t>(data.size()) << 56));
  s.v2 ^= 0xff;
  for (int round = 0; round < kFinalisation; ++round) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

SipKey DrawKey() {
  unsigned char bytes[16];
  platform::RandomBytesOrMixed(bytes, sizeof bytes);
  SipKey key;
  key.k0 = LoadLittle(reinterpret_cast<const char*>(bytes), 8);
  key.k1 = LoadLittle(reinterpret_cast<const char*>(bytes) + 8, 8);
  return key;
}

}  // namespace

std::uint64_t SipHash13(const SipKey& key, std::string_view data) noexcept {
  return SipHash<1, 3>(key, data);
}

std::uint64_t SipHash24(const SipKey& key, std::string_view data) noexcept {
  return SipHash<2, 4>(key, data);
}

const SipKey& ProcessHashKey() {
  // A function-local static, so the key is drawn on first use and every later caller gets the same
  // key.
  static const SipKey key = DrawKey();
  return key;
}

std::uint64_t HashKeyBytes(std::string_view data) noexcept {
  return SipHash13(ProcessHashKey(), data);
}

std::uint64_t HashKeyWord(std::uint64_t word) noexcept {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(word >> (8 * i));
  return SipHash13(ProcessHashKey(), std::string_view(bytes, 8));
}

}  // namespace vantrel::formats
