/*
 * Checks the shared layout catalogue. It starts with 19 built-in layouts and default code 5.
 * MakeLayoutLists or a sequence database can replace it, and the replacement is ordered by
 * preferred codes, then by leading number, then bytewise. The tests also cover lookups by index
 * and code, title forms, padded selection lines, and the failures that leave the catalogue as it
 * was. Because the catalogue is global state, the fixture resets it before and after each test.
 */
#include "clients/layouts.h"

#include <gtest/gtest.h>

#include "platform/files.h"

#include "support/temp_dir.h"

namespace vantrel::clients {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every code in catalogue order. The argument must be exactly ALL, because lower-case all only
// gives the default.
std::vector<std::string> Codes() { return GetLayoutCode("ALL"); }

class LayoutCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLayoutCatalogue(); }
  void TearDown() override { ResetLayoutCatalogue(); }
};

// layout_list holds "code title" strings, and stagefile_list holds the matching stages.<code>
// names at the same positions.
TEST_F(LayoutCatalogueTest, BuiltInCatalogueHasNineteenLayoutsWithDefaultFive) {
  ASSERT_EQ(layout_list().size(), 19u);
  ASSERT_EQ(stagefile_list().size(), 19u);
  EXPECT_EQ(layout_list().front(), "5 5-trace");
  EXPECT_EQ(layout_list()[1], "6i 6-trace,inhibit");
  EXPECT_EQ(layout_list().back(), "10r 10-trace,ratios");
  EXPECT_EQ(stagefile_list()[8], "stages.14ab");
  EXPECT_EQ(GetLayoutCode(0), "5");
}

// The codes 5, 6i and 8 lead, in that order. The rest follow by leading number: 5r (5), 8x (8),
// 10c (10), 14. The stage file names follow the same order.
TEST_F(LayoutCatalogueTest, PreferredCodesComeFirstThenLeadingNumberOrder) {
  MakeLayoutLists({{"10c", "10-trace,coherences"}, {"14", "14-trace"}, {"5", "5-trace"},
                   {"5r", "Reward-only"}, {"6i", "6-trace,inhibit"}, {"8", "8-trace"},
                   {"8x", "Four-channel"}});
  EXPECT_EQ(Codes(), (std::vector<std::string>{"5", "6i", "8", "5r", "8x", "10c", "14"}));
  EXPECT_EQ(stagefile_list(), (std::vector<std::string>{"stages.5", "stages.6i", "stages.8", "stages.5r",
                                                        "stages.8x", "stages.10c", "stages.14"}));
}

// Codes with a number come first. 12 sorts after 3 numerically, and 03 counts as 3. Codes without
// a number follow in byte order, so B (0x42) comes before abc and b (0x61 and up).
TEST_F(LayoutCatalogueTest, WithoutPreferredCodesOrderIsByNumberThenBytewiseAndStable) {
  MakeLayoutLists({{"b", "x"}, {"12", "x"}, {"abc", "x"}, {"3x", "x"}, {"B", "x"}, {"3a", "x"}, {"03", "x"}});
  // 3x, 3a and 03 share the number 3 and keep their order in the input.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"3x", "3a", "03", "12", "B", "abc", "b"}));
}

// Each underscore becomes one blank, so a double underscore leaves two. The short title is the
// first word followed by the code in parentheses.
TEST_F(LayoutCatalogueTest, UnderscoresBecomeBlanksAndEntireTitleIsExact) {
  MakeLayoutLists({{"8z", "8_trace__4_zcomp"}, {"9", ""}});
  EXPECT_EQ(layout_list()[0], "8z 8 trace  4 zcomp");
  EXPECT_EQ(GetLayoutTitle("8z", true), "(8z) 8 trace  4 zcomp");
  EXPECT_EQ(GetLayoutTitle("8z"), "8 (8z)");
  // An empty title keeps its place, with an empty first word.
  EXPECT_EQ(layout_list()[1], "9 ");
  EXPECT_EQ(GetLayoutTitle("9"), " (9)");
}

// An empty mapping is ignored rather than producing an empty catalogue.
TEST_F(LayoutCatalogueTest, EmptyMappingLeavesCatalogueUnchanged) {
  MakeLayoutLists({});
  EXPECT_EQ(layout_list().size(), 19u);
}

// Negative indexes count from the end, so -1 is the last and -19 the first. Indexes outside
// -19..18 fall back to 5.
TEST_F(LayoutCatalogueTest, GetLayoutCodePositions) {
  EXPECT_EQ(Codes().size(), 19u);
  EXPECT_EQ(Codes()[18], "10r");
  EXPECT_EQ(GetLayoutCode(-1), "10r");
  EXPECT_EQ(GetLayoutCode(-19), "5");
  EXPECT_EQ(GetLayoutCode(-20), "5");
  EXPECT_EQ(GetLayoutCode(3), "8");
  EXPECT_EQ(GetLayoutCode(19), "5");
  EXPECT_EQ(GetLayoutCode("all"), std::vector<std::string>{"5"});
}

// The code lookup is case-sensitive. An unknown code gives the default code followed by three
// question marks, whichever form was asked for.
TEST_F(LayoutCatalogueTest, GetLayoutTitleForms) {
  EXPECT_EQ(GetLayoutTitle("10c"), "10-trace,coherences (10c)");
  EXPECT_EQ(GetLayoutTitle("10c", true), "(10c) 10-trace,coherences");
  EXPECT_EQ(GetLayoutTitle("10C"), "5???");
  EXPECT_EQ(GetLayoutTitle("nope", true), "5???");
}

// The code is right-aligned in three columns inside the parentheses, and the title is padded to 23
// characters. A four-character code such as 14ab pushes the line to 30.
TEST_F(LayoutCatalogueTest, SelectionLinesOfBuiltInCatalogue) {
  const auto lines = LayoutSelectionLines();
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], "(  5) 5-trace" + std::string(16, ' '));
  EXPECT_EQ(lines[0].size(), 29u);
  EXPECT_EQ(lines[8], "(14ab) 2-chan,screen" + std::string(10, ' '));
  EXPECT_EQ(lines[8].size(), 30u);
}

// When a title has several words, the first word is padded to 22 characters, followed by one blank
// and the rest of the title. A one-word title like single still produces a line of equal length.
TEST_F(LayoutCatalogueTest, SelectionLinesPadTheRestWhenTitlesHaveSeveralWords) {
  MakeLayoutLists({{"5", "5_trace"}, {"8z", "8_trace_4_zcomp"}, {"6i", "single"}});
  const auto lines = LayoutSelectionLines();
  ASSERT_EQ(lines.size(), 3u);
  // The longest rest is "trace 4 zcomp" (13 characters): rests are padded to 15.
  EXPECT_EQ(lines[0], "(  5) " + std::string("5") + std::string(21, ' ') + " " + "trace" + std::string(10, ' '));
  EXPECT_EQ(lines[2], "( 8z) 8" + std::string(21, ' ') + " trace 4 zcomp  ");
  EXPECT_EQ(lines[1].size(), lines[0].size());
  EXPECT_EQ(lines[2].size(), lines[0].size());
}

// Only the [Layouts] section is read. Lines end in CRLF, lines starting with a semicolon and other
// sections are skipped, and codes are lower-cased (10C becomes 10c). The result is then ordered
// like any catalogue, and success gives no value.
TEST_F(LayoutCatalogueTest, SequenceDatabaseReplacesCatalogue) {
  testing::TempDir dir;
  dir.Write("seqdb.dat",
            "; sequence database\r\n[general]\r\nversion = 3\r\n[Layouts]\r\n10C = 10_trace\r\n"
            "5 = five\r\n8Z = 8_trace_4_zcomp\r\n[other]\r\nx=1\r\n");
  EXPECT_EQ(fixup_lookups((dir / "seqdb.dat").string()), std::nullopt);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"5", "8z", "10c"}));
  EXPECT_EQ(layout_list()[1], "8z 8 trace 4 zcomp");
}

// The long comment line pushes the file past platform::kSmallHostFileCap. The file then counts as
// unreadable, even though its layouts section is valid.
TEST_F(LayoutCatalogueTest, SequenceDatabaseAboveTheSizeCapLeavesBuiltInCatalogue) {
  testing::TempDir dir;
  dir.Write("seqdb.dat", "[Layouts]\r\n10C = 10_trace\r\n;" + std::string(platform::kSmallHostFileCap, 'x') + "\r\n");
  EXPECT_EQ(LoadLayoutCatalogue((dir / "seqdb.dat").string()), CatalogueLoad::kUnreadable);
  EXPECT_EQ(layout_list().size(), 19u);
}

// A missing file or one without any section header is unreadable. A file with no layouts section,
// or an empty one, counts as read. In every case here the built-in catalogue stays in place.
TEST_F(LayoutCatalogueTest, UnusableSequenceDatabaseLeavesBuiltInCatalogue) {
  testing::TempDir dir;
  dir.Write("broken.dat", "layouts=1\r\n");
  dir.Write("nolayouts.dat", "[general]\r\nversion=3\r\n");
  dir.Write("empty.dat", "[layouts]\r\n");
  EXPECT_EQ(LoadLayoutCatalogue((dir / "missing.dat").string()), CatalogueLoad::kUnreadable);
  EXPECT_EQ(LoadLayoutCatalogue((dir / "broken.dat").string()), CatalogueLoad::kUnreadable);
  EXPECT_EQ(LoadLayoutCatalogue((dir / "nolayouts.dat").string()), CatalogueLoad::kRead);
  EXPECT_EQ(LoadLayoutCatalogue((dir / "empty.dat").string()), CatalogueLoad::kRead);
  // The host's name answers the same as codes.
  EXPECT_EQ(fixup_lookups((dir / "missing.dat").string()), kSeqdbUnreadable);
  EXPECT_EQ(fixup_lookups((dir / "empty.dat").string()), std::nullopt);
  EXPECT_EQ(layout_list().size(), 19u);
  EXPECT_EQ(GetLayoutCode(0), "5");
}

}  // namespace
}  // namespace vantrel::clients
