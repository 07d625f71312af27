// Memory mapped from the system: alignment, contents and size classes.

#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vantrel::platform {
namespace {

struct BlockRow {
  const char* name;
  std::size_t bytes;
};

// Rows print as their names in test output.
void PrintTo(const BlockRow& row, std::ostream* out) { *out << row.name; }

class MappedBlock : public ::testing::TestWithParam<BlockRow> {};

TEST_P(MappedBlock, IsZeroedWritableAndAlignedForItsSize) {
  const std::size_t bytes = GetParam().bytes;
  auto* block = static_cast<unsigned char*>(MapMemory(bytes));
  ASSERT_NE(block, nullptr);
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  EXPECT_EQ(address % 4096, 0u);
#ifdef __linux__
  // Linux backs huge blocks with transparent huge pages, which need the
  // alignment; VirtualAlloc gives 64 KiB and promises nothing more.
  if (bytes >= kHugePageBytes) {
    EXPECT_EQ(address % kHugePageBytes, 0u);
  }
#endif
  for (std::size_t at = 0; at < bytes; at += 4096) ASSERT_EQ(block[at], 0) << at;
  EXPECT_EQ(block[bytes - 1], 0);
  // Every byte up to the end is ours: fill it all and read it back.
  std::memset(block, 0xA5, bytes);
  for (std::size_t at = 0; at < bytes; at += 4093) ASSERT_EQ(block[at], 0xA5) << at;
  EXPECT_EQ(block[bytes - 1], 0xA5);
  UnmapMemory(block, bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MappedBlock,
                         ::testing::Values(BlockRow{"OnePage", 4096}, BlockRow{"SixtyFourKiB", 64 << 10},
                                           BlockRow{"JustBelowAHugePage", (2 << 20) - 4096},
                                           BlockRow{"OneHugePage", 2 << 20}, BlockRow{"FourHugePages", 8 << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MappedBlock, BlocksDoNotOverlap) {
  void* first = MapMemory(kHugePageBytes);
  void* second = MapMemory(kHugePageBytes);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  const auto a = reinterpret_cast<std::uintptr_t>(first);
  const auto b = reinterpret_cast<std::uintptr_t>(second);
  EXPECT_TRUE(a + kHugePageBytes <= b || b + kHugePageBytes <= a);
  UnmapMemory(first, kHugePageBytes);
  UnmapMemory(second, kHugePageBytes);
}

}  // namespace
}  // namespace vantrel::platform
