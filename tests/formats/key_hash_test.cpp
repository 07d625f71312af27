// The keyed hash: SipHash against the reference vectors (key 00 01 .. 0f,
// message 00 01 .. n-1), and the process key actually keying it.

#include "formats/key_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace vantrel::formats {
namespace {

constexpr SipKey kReferenceKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

std::string Counting(size_t length) {
  std::string message;
  for (size_t i = 0; i < length; ++i) message.push_back(static_cast<char>(i));
  return message;
}

struct Vector {
  size_t length;
  std::uint64_t expected;
};

// Rows print as their names in test output.
void PrintTo(const Vector& row, std::ostream* out) { *out << "length " << row.length; }

class SipHash24Vectors : public ::testing::TestWithParam<Vector> {};

// From the reference implementation's table (each vector there is the
// little-endian bytes of these numbers); lengths 0 to 8 cover the padding of
// a partial word and a whole word, 15 is the worked example of the paper.
INSTANTIATE_TEST_SUITE_P(Reference, SipHash24Vectors,
                         ::testing::Values(Vector{0, 0x726fdb47dd0e0e31ULL},
                                           Vector{1, 0x74f839c593dc67fdULL},
                                           Vector{2, 0x0d6c8009d9a94f5aULL},
                                           Vector{3, 0x85676696d7fb7e2dULL},
                                           Vector{8, 0x93f5f5799a932462ULL},
                                           Vector{15, 0xa129ca6149be45e5ULL}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.length); });

TEST_P(SipHash24Vectors, MatchesTheReference) {
  EXPECT_EQ(SipHash24(kReferenceKey, Counting(GetParam().length)), GetParam().expected);
}

TEST(SipHash13Test, DependsOnEveryKeyBitAndTheLength) {
  const std::string message = Counting(20);
  const std::uint64_t base = SipHash13(kReferenceKey, message);
  std::set<std::uint64_t> seen{base};
  for (int bit = 0; bit < 128; ++bit) {
    SipKey key = kReferenceKey;
    (bit < 64 ? key.k0 : key.k1) ^= std::uint64_t{1} << (bit % 64);
    EXPECT_TRUE(seen.insert(SipHash13(key, message)).second) << "key bit " << bit;
  }
  // A message and the same message with a zero byte more differ only in the
  // length folded into the last word.
  EXPECT_NE(SipHash13(kReferenceKey, std::string(7, '\0')), SipHash13(kReferenceKey, std::string(8, '\0')));
  EXPECT_NE(SipHash13(kReferenceKey, message), SipHash24(kReferenceKey, message));
}

TEST(ProcessHashKeyTest, KeysTheDictionaryHash) {
  const SipKey& key = ProcessHashKey();
  EXPECT_TRUE(key.k0 != 0 || key.k1 != 0);
  EXPECT_EQ(&key, &ProcessHashKey());
  EXPECT_EQ(HashKeyBytes("section.option"), SipHash13(key, "section.option"));
  EXPECT_NE(HashKeyBytes("section.option"), SipHash13(kReferenceKey, "section.option"));
  EXPECT_EQ(HashKeyWord(0x0102030405060708ULL), SipHash13(key, "\x08\x07\x06\x05\x04\x03\x02\x01"));
  EXPECT_EQ(KeyedStringHash{}("abc"), static_cast<size_t>(HashKeyBytes("abc")));
}

}  // namespace
}  // namespace vantrel::formats
