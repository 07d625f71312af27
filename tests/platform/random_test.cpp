// Random bytes: the system's source fills what is asked, and the mixed
// bytes used when the system gives none never repeat within a process.

#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace vantrel::platform {
namespace {

using Draw = void (*)(void*, std::size_t);

struct Source {
  const char* name;
  Draw draw;
};

class RandomSourceTest : public ::testing::TestWithParam<Source> {};

// Sixteen-byte draws: many draws, no two alike, and every byte position
// varies (a stuck byte would show as one value at that position).
TEST_P(RandomSourceTest, DrawsDifferAndEveryByteVaries) {
  constexpr int kDraws = 256;
  std::set<std::string> seen;
  std::array<std::set<unsigned char>, 16> per_position;
  for (int i = 0; i < kDraws; ++i) {
    std::array<unsigned char, 16> bytes{};
    GetParam().draw(bytes.data(), bytes.size());
    seen.emplace(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at < bytes.size(); ++at) per_position[at].insert(bytes[at]);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDraws));
  for (std::size_t at = 0; at < per_position.size(); ++at) EXPECT_GT(per_position[at].size(), 1u) << "byte " << at;
}

// A draw fills exactly the bytes asked for and nothing past them.
TEST_P(RandomSourceTest, WritesOnlyTheAskedBytes) {
  std::array<unsigned char, 40> buffer;
  buffer.fill(0xA5);
  GetParam().draw(buffer.data() + 4, 32);
  for (std::size_t at = 0; at < 4; ++at) EXPECT_EQ(buffer[at], 0xA5) << at;
  for (std::size_t at = 36; at < buffer.size(); ++at) EXPECT_EQ(buffer[at], 0xA5) << at;
  GetParam().draw(buffer.data(), 0);
  EXPECT_EQ(buffer[0], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Sources, RandomSourceTest,
                         ::testing::Values(Source{"System", RandomBytes}, Source{"SystemOrMixed", RandomBytesOrMixed},
                                           Source{"Mixed", detail::MixedBytes}),
                         [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
