#pragma once
// Keys built to share one hash under the hashes the dictionaries used before
// the keyed one, and random keys of the same shape, for the flooding test and
// benchmark.
//
// Both old hashes absorb 8-byte words in a way that lets a difference in the
// top bit of the state pass through a multiplication unchanged. So for each
// pair of words there is a second pair giving the same state: flip the bit
// that lands on top in the first word and the top bit in the second. With n
// such pairs, 2^n keys share the state after them, whatever it was before
// (so a seed XORed into the state does not help).

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

inline std::uint64_t Load(const std::string& bytes, size_t at) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return word;
}
inline std::string Store(std::uint64_t word) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(word >> (8 * i));
  return bytes;
}
constexpr std::uint64_t Inverse(std::uint64_t odd) {
  std::uint64_t inverse = odd;  // Newton's iteration doubles the correct bits each time
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

// ---- The settings dictionary's old hash: the standard library's string hash
// (a MurmurHash64A variant with a fixed seed).
constexpr std::uint64_t kMurmurMul = 0xc6a4a7935bd1e995ULL;
inline std::uint64_t ShiftMix(std::uint64_t v) { return v ^ (v >> 47); }
inline std::uint64_t MurmurWord(std::uint64_t chunk) { return ShiftMix(chunk * kMurmurMul) * kMurmurMul; }
inline std::uint64_t MurmurUnword(std::uint64_t word) {
  return ShiftMix(word * Inverse(kMurmurMul)) * Inverse(kMurmurMul);
}
inline std::uint64_t OldSettingsHash(const std::string& key) {
  std::uint64_t hash = 0xc70f6907ULL ^ (key.size() * kMurmurMul);
  const size_t whole = key.size() & ~size_t{7};
  for (size_t at = 0; at < whole; at += 8) {
    hash ^= MurmurWord(Load(key, at));
    hash *= kMurmurMul;
  }
  if (key.size() % 8 != 0) {
    std::uint64_t tail = 0;
    for (size_t i = key.size(); i-- > whole;) tail = (tail << 8) | static_cast<unsigned char>(key[i]);
    hash ^= tail;
    hash *= kMurmurMul;
  }
  hash = ShiftMix(hash) * kMurmurMul;
  return ShiftMix(hash);
}

// ---- The object stream's old hash of a string: a per-process seed, then per
// word h = rotl(h ^ word * C1, 31) * C2. The seed drops out of collisions.
constexpr std::uint64_t kStreamC1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t kStreamC2 = 0x4cf5ad432745937fULL;
inline std::uint64_t OldStreamState(const std::string& key, std::uint64_t seed) {
  std::uint64_t h = seed ^ (key.size() * 0x9E3779B97F4A7C15ULL);
  for (size_t at = 0; at + 8 <= key.size(); at += 8) {
    h = std::rotl(h ^ (Load(key, at) * kStreamC1), 31) * kStreamC2;
  }
  return h;  // keys here are whole words; the old final mix was a bijection
}

// Option names may not hold line ends, blanks, ":", "=", upper-case letters
// (they are lowered) or, first, "[", ";" and "#".
inline bool FitsAnOptionName(const std::string& bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || std::strchr(":=[;#", c) != nullptr || (c >= 'A' && c <= 'Z')) {
      return false;
    }
  }
  return true;
}

// 2^pairs keys, each the concatenation of one of two variants per pair.
inline std::vector<std::string> Combine(const std::vector<std::pair<std::string, std::string>>& pairs,
                                 const std::string& prefix) {
  std::vector<std::string> keys;
  for (size_t choice = 0; choice < (size_t{1} << pairs.size()); ++choice) {
    std::string key = prefix;
    for (size_t p = 0; p < pairs.size(); ++p) key += (choice >> p) & 1 ? pairs[p].second : pairs[p].first;
    keys.push_back(std::move(key));
  }
  return keys;
}

// Option names that collide as "section." + name under the old settings hash.
inline std::vector<std::string> CollidingOptionNames(int pairs, std::mt19937_64& random) {
  const auto word_pair = [&random] {
    for (;;) {
      const std::string first = Store(random());
      const std::string second = Store(MurmurUnword(MurmurWord(Load(first, 0)) ^ (std::uint64_t{1} << 63)));
      if (FitsAnOptionName(first) && FitsAnOptionName(second)) return std::pair{first, second};
    }
  };
  std::vector<std::pair<std::string, std::string>> variants;
  for (int p = 0; p < pairs; ++p) {
    const auto [a, a_flipped] = word_pair();
    const auto [b, b_flipped] = word_pair();
    variants.emplace_back(a + b, a_flipped + b_flipped);
  }
  return Combine(variants, "");
}

inline std::vector<std::string> CollidingStreamKeys(int pairs, std::mt19937_64& random) {
  std::vector<std::pair<std::string, std::string>> variants;
  for (int p = 0; p < pairs; ++p) {
    const std::uint64_t a = random();
    const std::uint64_t b = random();
    const std::uint64_t a_flipped = ((a * kStreamC1) ^ (std::uint64_t{1} << 32)) * Inverse(kStreamC1);
    const std::uint64_t b_flipped = ((b * kStreamC1) ^ (std::uint64_t{1} << 63)) * Inverse(kStreamC1);
    variants.emplace_back(Store(a) + Store(b), Store(a_flipped) + Store(b_flipped));
  }
  return Combine(variants, "");
}

inline std::vector<std::string> RandomKeys(size_t count, size_t length, std::mt19937_64& random,
                                    const std::function<bool(const std::string&)>& fits) {
  std::vector<std::string> keys;
  while (keys.size() < count) {
    std::string key;
    while (key.size() < length) {
      const std::string word = Store(random());
      if (fits(word)) key += word;
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace vantrel::test
