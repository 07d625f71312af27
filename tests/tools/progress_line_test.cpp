// The tool's progress line as drawn on a terminal, and its silence
// elsewhere.

#include <sstream>

#include <gtest/gtest.h>

#include "progress_line.h"

namespace vantrel {
namespace {

// 45,000 of 100,000 gives 45%; each draw begins with a carriage return so it overwrites the last
// one in place.
TEST(ProgressLineTest, DrawsInPlaceAndWipesAtTheEnd) {
  std::ostringstream err;
  tool::ProgressLine line(err, tool::ProgressShown::kOnTerminal);
  line.Progress("Examining client folders", 45000, 100000);
  EXPECT_EQ(err.str(), "\rExamining client folders: 45% (45,000 of 100,000)");
  err.str("");
  line.Progress("Examining client folders", 100000, 100000);
  EXPECT_EQ(err.str(), "\rExamining client folders: 100% (100,000 of 100,000)");
  err.str("");
  line.Finished();
  // 51 is the width of the last line drawn: 24 columns of text, ": ", "100%", a space and the
  // 20-column bracket.
  EXPECT_EQ(err.str(), "\r" + std::string(51, ' ') + "\r");
}

TEST(ProgressLineTest, AShorterLineLeavesNoTailOfTheLonger) {
  std::ostringstream err;
  tool::ProgressLine line(err, tool::ProgressShown::kOnTerminal);
  // 999 of 1,000 prints 99%, so the percentage is rounded down rather than to the nearest.
  line.Progress("Long work", 999, 1000);
  err.str("");
  line.Progress("Work", 1, 2);
  // "Long work: 99% (999 of 1,000)" is 29 columns, "Work: 50% (1 of 2)" 18.
  EXPECT_EQ(err.str(), "\rWork: 50% (1 of 2)" + std::string(11, ' ') + "\rWork: 50% (1 of 2)");
}

// The escape byte in the text must not reach the stream; with kNever, neither Progress nor
// Finished writes anything.
TEST(ProgressLineTest, EscapesWhatAndSaysNothingOffATerminal) {
  std::ostringstream shown;
  tool::ProgressLine terminal(shown, tool::ProgressShown::kOnTerminal);
  terminal.Progress("a\x1b[2Jb", 1, 1);
  EXPECT_EQ(shown.str().find('\x1b'), std::string::npos) << shown.str();

  std::ostringstream silent;
  tool::ProgressLine never(silent, tool::ProgressShown::kNever);
  never.Progress("Work", 1, 2);
  never.Finished();
  EXPECT_EQ(silent.str(), "");
}

// Digits are grouped in threes from the right; values under 1,000, zero included, get no comma.
TEST(ProgressLineTest, GroupsThousands) {
  EXPECT_EQ(tool::WithThousands(0), "0");
  EXPECT_EQ(tool::WithThousands(999), "999");
  EXPECT_EQ(tool::WithThousands(1000), "1,000");
  EXPECT_EQ(tool::WithThousands(100000), "100,000");
  EXPECT_EQ(tool::WithThousands(1234567), "1,234,567");
}

}  // namespace
}  // namespace vantrel
