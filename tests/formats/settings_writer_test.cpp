// Writing settings text: the update of an old file's lines (pass 1) and the
// sections appended at the end (pass 2), without any file.

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/settings_file.h"

namespace vantrel::formats {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

// Sets each pair in the order given. WritesTheExpectedText compares Items() with this same list,
// so Items() must return pairs in the order they were set.
ConfigDict Dict(const Items& items) {
  ConfigDict dict;
  for (const auto& [key, value] : items) dict.Set(key, value);
  return dict;
}

// One writer row. old_text is the old file ("" for a fresh write), sorted is the order code passed
// as the fourth argument, expected is the whole output, and count is the return value. The rows
// show that "" keeps dictionary order and "s" sorts options byte-wise. Under "n" section 9 comes
// before 10, and under "b" 10 comes before 9.
struct WriteCase {
  const char* name;
  std::string old_text;
  Items dict;
  std::string sorted;
  std::string expected;
  // Keys with no full stop are skipped and counted. In KeyWithoutFullStopCounted, "version" counts
  // 1, while "__filename" is neither written nor counted.
  int count = 0;
};

// Rows print as their names in test output.
void PrintTo(const WriteCase& row, std::ostream* out) { *out << row.name; }

class WriteTest : public ::testing::TestWithParam<WriteCase> {};

// Besides the text and the count, the dictionary passed to the writer must still hold exactly the
// row's items afterwards.
TEST_P(WriteTest, WritesTheExpectedText) {
  const WriteCase& row = GetParam();
  const ConfigDict dict = Dict(row.dict);
  std::string out;
  EXPECT_EQ(detail::WriteSettingsText(out, dict, row.old_text, row.sorted), row.count);
  EXPECT_EQ(out, row.expected);
  EXPECT_EQ(dict.Items(), row.dict) << "the caller's dictionary must not change";
}

// A fresh write puts an empty line before each header, so sections end up one empty line apart. In
// OldFileExample, "X : 1" becomes "X=5" under its old header, and the new z goes after the comment
// and before the next header. The last section [B] gets its new w in a second "[b]" block at the
// end. An old header takes only keys whose section is its lower-case spelling: "[Client]" takes
// "client.fullname", but "[Info]" does not take "Info.OriginDate", which gets a new block.
INSTANTIATE_TEST_SUITE_P(
    Rows, WriteTest,
    ::testing::Values(
        WriteCase{"NothingAtAll", "", {}, "", ""},
        WriteCase{"FreshInDictionaryOrder", "", {{"client.name", "A"}, {"client.id", "1"}}, "",
                  "\n[client]\nname=A\nid=1\n"},
        WriteCase{"FreshByteWiseWithCode", "", {{"client.name", "A"}, {"client.id", "1"}}, "s",
                  "\n[client]\nid=1\nname=A\n"},
        WriteCase{"FreshSectionsSeparatedByOneEmptyLine", "", {{"a.x", "1"}, {"b.y", "2"}, {"a.z", "3"}}, "",
                  "\n[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
        WriteCase{"FreshNumericSectionOrder", "", {{"x.c", "3"}, {"10.a", "1"}, {"9.b", "2"}}, "n",
                  "\n[9]\nb=2\n\n[10]\na=1\n\n[x]\nc=3\n"},
        WriteCase{"FreshByteWiseSectionOrder", "", {{"x.c", "3"}, {"10.a", "1"}, {"9.b", "2"}}, "b",
                  "\n[10]\na=1\n\n[9]\nb=2\n\n[x]\nc=3\n"},
        WriteCase{"FreshSplitsAtFirstFullStop", "", {{"a.b.c", "1"}}, "", "\n[a]\nb.c=1\n"},
        WriteCase{"KeysSpelledAsGiven", "", {{"Info.OriginDate", "2024"}}, "", "\n[Info]\nOriginDate=2024\n"},
        WriteCase{"KeyWithoutFullStopCounted", "", {{"version", "3"}, {"__filename", "C:\\x"}, {"a.b", "1"}}, "",
                  "\n[a]\nb=1\n", 1},
        WriteCase{"MultiLineValueIndented", "", {{"s.v", "one\ntwo"}}, "", "\n[s]\nv=one\n\ttwo\n"},
        WriteCase{"OldFileExample", "[A]\nX : 1\n; note\n[B]\ny=2\n",
                  {{"a.x", "5"}, {"a.z", "7"}, {"b.y", "2"}, {"b.w", "9"}}, "",
                  "[A]\nX=5\n; note\nz=7\n\n[B]\ny=2\n\n[b]\nw=9\n"},
        WriteCase{"DroppedSectionTakesItsComments", "[keep]\na=1\n[gone]\n; about gone\nb=2\n\n[keep2]\nc=3\n",
                  {{"keep.a", "1"}, {"keep2.c", "3"}}, "", "[keep]\na=1\n[keep2]\nc=3\n"},
        WriteCase{"DroppedOptionTakesItsContinuationLines", "[s]\na=1\n  more\n\tmore\nb=2\n", {{"s.b", "2"}}, "",
                  "[s]\nb=2\n"},
        WriteCase{"UpdatedOptionDropsOldContinuationLines", "[s]\na=1\n  more\n; c\n", {{"s.a", "9"}}, "",
                  "[s]\na=9\n; c\n"},
        WriteCase{"OptionGivenTwiceSecondStays", "[s]\na=1\na = 2\n", {{"s.a", "9"}}, "", "[s]\na=9\na = 2\n"},
        WriteCase{"OldSpellingAndSeparatorReplaced", "[Client]\nFullName : Ann ; note\n",
                  {{"client.fullname", "Bo"}}, "", "[Client]\nFullName=Bo\n"},
        WriteCase{"HeaderCopiedLetterForLetter", "[Client] ; main\n", {{"client.a", "1"}}, "",
                  "[Client] ; main\n\n[client]\na=1\n"},
        WriteCase{"TextBeforeFirstHeaderPassesThrough", "top text\n[s]\na=1\n", {{"s.a", "2"}}, "",
                  "top text\n[s]\na=2\n"},
        WriteCase{"EmptyDictionaryKeepsOnlyLeadingLines", "; top\n[s]\na=1\n", {}, "", "; top\n"},
        WriteCase{"NewOptionsBeforeNextHeaderAfterComments", "[a]\nx=1\n; about b\n\n[b]\ny=2\n",
                  {{"a.x", "1"}, {"a.n", "new"}, {"b.y", "2"}}, "",
                  "[a]\nx=1\n; about b\n\nn=new\n\n[b]\ny=2\n"},
        WriteCase{"LastSectionGetsSecondBlock", "[Client]\nid=1\n[Other]\n",
                  {{"client.id", "1"}, {"client.new", "2"}, {"other.q", "3"}}, "",
                  "[Client]\nid=1\nnew=2\n\n[Other]\n\n[other]\nq=3\n"},
        WriteCase{"WriterIgnoresHeaderWithSlash", "[s]\na=1\n[x/y]\nb=2\n", {{"s.a", "1"}, {"x/y.b", "2"}}, "",
                  "[s]\na=1\n\n[x/y]\nb=2\n"},
        WriteCase{"IndentedLineAfterDroppedLineKept", "[s]\na=1\n!!bad\n  indented\n", {{"s.a", "2"}}, "",
                  "[s]\na=2\n  indented\n"},
        WriteCase{"SectionIndexSplitsAtLastFullStop", "[a.b]\nc=0\n", {{"a.b.c", "1"}}, "", "[a.b]\nc=1\n"},
        WriteCase{"FirstFullStopSectionIsNotIndexed", "[a]\nb.c=0\n", {{"a.b.c", "1"}}, "", "\n[a]\nb.c=1\n"},
        WriteCase{"MixedCaseKeyDoesNotMatchOldSection", "[Info]\nOriginDate=1\n", {{"Info.OriginDate", "2"}}, "",
                  "\n[Info]\nOriginDate=2\n"},
        WriteCase{"CommentsAndRemLinesCopied", "[s]\nrem x\n# y\na=1\n", {{"s.a", "1"}}, "",
                  "[s]\nrem x\n# y\na=1\n"},
        WriteCase{"LastLineGetsLineFeed", "[s]\na=1", {{"s.a", "2"}}, "", "[s]\na=2\n"},
        WriteCase{"DroppedSectionKeepsCurrentSection", "[s]\na=1\n[gone]\nb=2\n[s2]\n",
                  {{"s.a", "1"}, {"s.n", "3"}, {"s2.x", "4"}}, "",
                  "[s]\na=1\nn=3\n\n[s2]\n\n[s2]\nx=4\n"},
        WriteCase{"FilenameNotWrittenNorCounted", "", {{"__filename", "C:\\a"}}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A null dictionary gives 0 and no text, even with Force::kYes.
TEST(WriteConfigFDTest, NoDictionaryWritesNothing) {
  std::string out;
  EXPECT_EQ(WriteConfigFD(out, nullptr, Force::kYes), 0);
  EXPECT_EQ(out, "");
}

// The string and stream overloads must give the same text and count. "x" has no full stop, so it
// is counted once and left out of the output.
TEST(WriteConfigFDTest, StreamFormGivesTheSameText) {
  const ConfigDict dict{{"s.a", "1"}, {"x", "2"}};
  std::string text;
  std::ostringstream stream;
  EXPECT_EQ(WriteConfigFD(text, &dict, Force::kNo), 1);
  EXPECT_EQ(WriteConfigFD(stream, &dict, Force::kNo), 1);
  EXPECT_EQ(stream.str(), text);
  EXPECT_EQ(text, "\n[s]\na=1\n");
}

// What the reader gives, the writer writes so that the reader gives it back.
struct RoundTripCase {
  const char* name;
  // This text is read first, and in the update write it also serves as the old file.
  std::string text;
};

// Rows print as their names in test output.
void PrintTo(const RoundTripCase& row, std::ostream* out) { *out << row.name; }

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Reads the row, then writes the result both fresh and over the row's text. Each written text must
// read back to the first dictionary, and it is printed on failure.
TEST_P(RoundTripTest, ReadWriteReadGivesTheSameDictionary) {
  const ConfigDict first = LoadConfigString(GetParam().text);
  std::string fresh;
  detail::WriteSettingsText(fresh, first, "", "");
  EXPECT_EQ(LoadConfigString(fresh), first) << fresh;
  std::string updated;
  detail::WriteSettingsText(updated, first, GetParam().text, "");
  EXPECT_EQ(LoadConfigString(updated), first) << updated;
}

// SectionsInTwoCases relies on the reader folding "[S]" and "[s]" into one section, as [Same] and
// [SAME] fill one section in the robustness tests.
INSTANTIATE_TEST_SUITE_P(
    Rows, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"Plain", "[Client]\nFullName = Ann Lee ; note\nID=7\n[Info]\nx=1\n"},
        RoundTripCase{"ContinuedValue", "[s]\nv = one\n  two\n\tthree\nw=1\n"},
        RoundTripCase{"ContinuedValueInLastSection", "[a]\nb=1\n[s]\nv = one\n  two\n"},
        RoundTripCase{"Defaults", "[DEFAULT]\nd=0\n[s]\na=1\n[t]\nb=2\n"},
        RoundTripCase{"EmptyValues", "[s]\na=\nb=\"\"\n"},
        RoundTripCase{"SectionsInTwoCases", "[S]\na=1\n[s]\nb=2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every line after the first of the changed value is written behind a tab, in place of the old
// one-line value. The reader joins those lines back with line feeds.
TEST(WriteValueTest, ChangedMultiLineValueReadsBack) {
  ConfigDict dict = LoadConfigString("[s]\nv=old\n");
  dict.Set("s.v", "first\nsecond\nthird");
  std::string out;
  detail::WriteSettingsText(out, dict, "[s]\nv=old\n", "");
  EXPECT_EQ(out, "[s]\nv=first\n\tsecond\n\tthird\n");
  EXPECT_EQ(LoadConfigString(out).At("s.v"), "first\nsecond\nthird");
}

}  // namespace
}  // namespace vantrel::formats
