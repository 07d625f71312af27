// The progress counter: how often long work calls its sink, and that the
// last call says the work is whole.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/progress.h"

namespace vantrel {
namespace {

// Every call, as "done/total" or "end".
class RecordingSink : public common::ProgressSink {
 public:
  void Progress(std::string_view what, std::uint64_t done, std::uint64_t total) override {
    EXPECT_EQ(what, "Counting");
    calls.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  void Finished() override { calls.push_back("end"); }
  std::vector<std::string> calls;
};

struct RateRow {
  const char* quirk;
  std::uint64_t total;
  std::uint64_t steps;  // Step() calls of one item each
  std::size_t calls;    // Progress calls expected, Finished aside
  const char* last;     // the last Progress call
};

void PrintTo(const RateRow& row, std::ostream* out) { *out << row.quirk; }

class ProgressRateTest : public ::testing::TestWithParam<RateRow> {};

TEST_P(ProgressRateTest, CallsOncePerPerCentAndEndsWhole) {
  RecordingSink sink;
  {
    common::ProgressCounter counter(&sink, "Counting", GetParam().total);
    for (std::uint64_t step = 0; step < GetParam().steps; ++step) counter.Step();
    EXPECT_TRUE(sink.calls.empty() || sink.calls.back() != "end");
  }
  if (GetParam().calls == 0) {
    EXPECT_TRUE(sink.calls.empty());
    return;
  }
  ASSERT_EQ(sink.calls.size(), GetParam().calls + 1);
  EXPECT_EQ(sink.calls.front(), "0/" + std::to_string(GetParam().total));
  EXPECT_EQ(sink.calls[sink.calls.size() - 2], GetParam().last);
  EXPECT_EQ(sink.calls.back(), "end");
}

const RateRow kRateRows[] = {
    // 100,000 items: the first call, then one per per cent, the last at 100%.
    {"ManyItemsCallAHundredAndOneTimes", 100000, 100000, 101, "100000/100000"},
    {"FewerItemsThanPerCentsCallOncePerItem", 7, 7, 8, "7/7"},
    {"OneItem", 1, 1, 2, "1/1"},
    {"WorkLeftHalfWayEndsWithoutTheWhole", 1000, 500, 51, "500/1000"},
    // 99.9% is still 99: the whole is told only when every item is counted.
    {"TheLastPerCentWaitsForTheLastItem", 1000, 999, 100, "990/1000"},
    {"NoItemsNoCalls", 0, 0, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, ProgressRateTest, ::testing::ValuesIn(kRateRows),
                         [](const ::testing::TestParamInfo<RateRow>& info) { return info.param.quirk; });

TEST(ProgressCounterTest, StepsPastTheTotalStopAtIt) {
  RecordingSink sink;
  {
    common::ProgressCounter counter(&sink, "Counting", 10);
    counter.Step(4);
    counter.Step(100);
    counter.Step();
  }
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"0/10", "4/10", "10/10", "end"}));
}

TEST(ProgressCounterTest, PercentDoneRoundsDownAndHoldsHugeCounts) {
  EXPECT_EQ(common::PercentDone(0, 3), 0u);
  EXPECT_EQ(common::PercentDone(2, 3), 66u);
  EXPECT_EQ(common::PercentDone(3, 3), 100u);
  EXPECT_EQ(common::PercentDone(UINT64_MAX - 1, UINT64_MAX), 99u);
  EXPECT_EQ(common::PercentDone(UINT64_MAX / 2, UINT64_MAX), 49u);
}

}  // namespace
}  // namespace vantrel
