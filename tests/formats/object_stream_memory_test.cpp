// The memory behind decoded values: the memo across its page boundaries, and
// cached blocks given back to the system while values are alive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/object_stream.h"
#include "support/sample_generator.h"

namespace vantrel::formats {
namespace {

// A list of `count` distinct strings, then a second list of the same items:
// the second list is written as memo fetches of every index the first stored.
StreamValue TwiceListed(std::size_t count) {
  StreamValue first = StreamValue::List();
  for (std::size_t i = 0; i < count; ++i) first.Append(StreamValue::Bytes("s" + std::to_string(i)));
  StreamValue second = StreamValue::List();
  for (const StreamValue& item : first.items()) second.Append(item);
  return StreamValue::Tuple({first, second});
}

}  // namespace

// Forms print as their names in test output (found by lookup in the
// namespace of StreamForm).
void PrintTo(StreamForm form, std::ostream* out) { *out << (form == StreamForm::kText ? "Text" : "Binary"); }

namespace {

class MemoAcrossPages : public ::testing::TestWithParam<StreamForm> {};

TEST_P(MemoAcrossPages, EveryFetchFindsItsItem) {
  // 300,000 stored strings cross the first page (32,768 entries) and the
  // second (262,144 more).
  const std::size_t count = 300'000;
  const StreamValue decoded = ReadObjectStream(WriteObjectStream(TwiceListed(count), GetParam()));
  const StreamValue& first = decoded[0];
  const StreamValue& second = decoded[1];
  ASSERT_EQ(first.size(), count);
  ASSERT_EQ(second.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(SameItem(first[i], second[i])) << i;
    ASSERT_EQ(second[i].AsBytes(), "s" + std::to_string(i)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MemoAcrossPages, ::testing::Values(StreamForm::kText, StreamForm::kBinary),
                         [](const auto& info) { return info.param == StreamForm::kText ? "Text" : "Binary"; });

TEST(CachedBlocks, ReleasingThemLeavesLiveValuesWhole) {
  const std::string& bytes = testing::SampleBytes(testing::GeneratedSample::kClientIndex100k);
  StreamValue kept = ReadObjectStream(bytes);
  {
    const StreamValue dropped = ReadObjectStream(bytes);  // its blocks go to the cache
  }
  ReleaseCachedBlocks();
  const StreamValue again = ReadObjectStream(bytes);  // from fresh memory
  ReleaseCachedBlocks();
  EXPECT_TRUE(kept == again);
  EXPECT_TRUE(kept == testing::GenerateSample(testing::GeneratedSample::kClientIndex100k));
  EXPECT_TRUE(WriteObjectStream(kept, StreamForm::kBinary) == bytes);
}

}  // namespace
}  // namespace vantrel::formats
