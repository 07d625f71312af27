// Reading settings text: one row per rule or quirk of the format.

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/settings_file.h"

namespace vantrel::formats {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

// In one ReadTest row, the name becomes the test name and expected is the complete dictionary in
// order, so an extra, missing or reordered key fails the row.
struct ReadCase {
  const char* name;
  std::string text;
  Items expected;  // the whole dictionary, in order
};

// Rows print as their names in test output.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, GivesTheDictionary) {
  const ReadCase& row = GetParam();
  // There is no starting dictionary and no file, so "__filename" never appears in the result.
  EXPECT_EQ(LoadConfigString(row.text).Items(), row.expected);
}

// A chain of `length` references: a0 refers to a1, ..., the last holds "end".
std::string ReferenceChain(int length) {
  // For length 2 this builds "[s]\na0=%(a1)s\na1=%(a2)s\na2=end\n". a0 is then on the second line
  // of the text and needs two rounds of expansion to reach "end", one per reference.
  std::string text = "[s]\n";
  for (int index = 0; index < length; ++index) {
    text += "a" + std::to_string(index) + "=%(a" + std::to_string(index + 1) + ")s\n";
  }
  text += "a" + std::to_string(length) + "=end\n";
  return text;
}

// Values without "%(" are kept as written, so "50% off" and "50%%" stay. In a value with a
// reference, each round replaces references with the named option's value and turns "%%" into "%".
// Thus "%(a)s 50%%" gives "x 50%", and "%%(a)s" becomes "%(a)s" in round one and "x" in round two.
// A chain of ten references still resolves.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadTest,
    ::testing::Values(
        ReadCase{"EmptyText", "", {}},
        ReadCase{"InlineCommentAfterBlankIsCut", "[Client]\nFullName = Ann Lee ; note\n",
                 {{"client.fullname", "Ann Lee"}}},
        ReadCase{"InlineCommentAfterTab", "[s]\nx = a\t;b\n", {{"s.x", "a"}}},
        ReadCase{"SemicolonWithoutBlankStays", "[s]\nx = a;b\n", {{"s.x", "a;b"}}},
        ReadCase{"OnlyTheFirstSemicolonDecides", "[s]\nx = a;b ;c\n", {{"s.x", "a;b ;c"}}},
        ReadCase{"LeadingSemicolonIsValue", "[s]\nx = ;b\n", {{"s.x", ";b"}}},
        ReadCase{"TwoDoubleQuotesAreEmpty", "[s]\nx = \"\"\n", {{"s.x", ""}}},
        ReadCase{"TwoDoubleQuotesBeforeComment", "[s]\nx = \"\" ; none\n", {{"s.x", ""}}},
        ReadCase{"OtherQuotesStay", "[s]\nx = \"a\"\ny=\"\"\"\"\n", {{"s.x", "\"a\""}, {"s.y", "\"\"\"\""}}},
        ReadCase{"EmptyValue", "[s]\nx =\n", {{"s.x", ""}}},
        ReadCase{"ColonSeparates", "[s]\nX : 1\n", {{"s.x", "1"}}},
        ReadCase{"FirstSeparatorSplits", "[s]\na=b:c=d\ne:f=g\n", {{"s.a", "b:c=d"}, {"s.e", "f=g"}}},
        ReadCase{"NameTrimmedAndLowered", "[S]\nMy Opt \t = v\n", {{"s.my opt", "v"}}},
        ReadCase{"BlanksInsideNamesStay", "[My Section]\nSome Option=1\n", {{"my section.some option", "1"}}},
        ReadCase{"ValueTrimmed", "[s]\na =  \t x y \t \n", {{"s.a", "x y"}}},
        ReadCase{"CarriageReturnBeforeLineEndTrimmed", "[s]\r\na=1\r\n", {{"s.a", "1"}}},
        ReadCase{"TextAfterHeaderIgnored", "[s] ; main\na=1\n", {{"s.a", "1"}}},
        ReadCase{"HeaderNameTakenExactly", "[ A b ]\nx=1\n", {{" a b .x", "1"}}},
        ReadCase{"NoFinalLineFeed", "[s]\na=1", {{"s.a", "1"}}},
        ReadCase{"CommentsAndBlanksBeforeHeader", "# c\n; c\n\n  \t\nrem x\n[s]\na=1\n", {{"s.a", "1"}}},
        ReadCase{"RemLinesAreComments", "[s]\nrem note\nREM\nRem\tx=1\nremark=1\nrem=2\n",
                 {{"s.remark", "1"}, {"s.rem", "2"}}},
        ReadCase{"IndentedRemIsNoComment", "[s]\na=1\n rem x\n", {{"s.a", "1\nrem x"}}},
        ReadCase{"ContinuationJoinsWithLineFeed", "[s]\nx = a\n  b\n\tc \n", {{"s.x", "a\nb\nc"}}},
        ReadCase{"ContinuationAfterCommentLines", "[s]\nx = a\n; note\n\n  b\n", {{"s.x", "a\nb"}}},
        ReadCase{"IndentedHashContinues", "[s]\nx = a\n  # note\n", {{"s.x", "a\n# note"}}},
        ReadCase{"ContinuationOfEmptyValueTrimmed", "[s]\nx =\n  b\n", {{"s.x", "b"}}},
        ReadCase{"ContinuationKeepsSemicolons", "[s]\nx = a\n  b ; c\n", {{"s.x", "a\nb ; c"}}},
        ReadCase{"HeaderContinuesSameSection", "[s]\na=1\n[t]\nb=2\n[s]\nc=3\n",
                 {{"s.a", "1"}, {"s.c", "3"}, {"t.b", "2"}}},
        ReadCase{"LaterValueWinsAndKeepsPlace", "[s]\na=1\nb=2\na=3\n", {{"s.a", "3"}, {"s.b", "2"}}},
        ReadCase{"SectionsDifferingInCaseShareKeys", "[Client]\na=1\n[client]\nb=2\n",
                 {{"client.a", "1"}, {"client.b", "2"}}},
        ReadCase{"DefaultsOfferedToEverySection", "[DEFAULT]\nd=0\ne=5\n[s]\na=1\n[t]\nd=9\n",
                 {{"s.a", "1"}, {"s.d", "0"}, {"s.e", "5"}, {"t.d", "9"}, {"t.e", "5"}}},
        ReadCase{"DefaultsAfterSections", "[s]\na=1\n[DEFAULT]\nd=0\n", {{"s.a", "1"}, {"s.d", "0"}}},
        ReadCase{"DefaultsAloneGiveNothing", "[DEFAULT]\nd=0\n", {}},
        ReadCase{"LowerCaseDefaultIsOrdinary", "[default]\nd=0\n", {{"default.d", "0"}}},
        ReadCase{"ReferenceInSameSection", "[s]\na=x\nb=%(a)s/y\n", {{"s.a", "x"}, {"s.b", "x/y"}}},
        ReadCase{"ReferenceToDefaults", "[DEFAULT]\nroot=C:\\A\n[s]\np=%(root)s\\B\n",
                 {{"s.p", "C:\\A\\B"}, {"s.root", "C:\\A"}}},
        ReadCase{"DefaultValueExpandsPerSection", "[DEFAULT]\np=%(n)s.txt\n[s]\nn=one\n[t]\nn=two\n",
                 {{"s.n", "one"}, {"s.p", "one.txt"}, {"t.n", "two"}, {"t.p", "two.txt"}}},
        ReadCase{"ReferenceNameLowered", "[s]\na=x\nb=%(A)s\n", {{"s.a", "x"}, {"s.b", "x"}}},
        ReadCase{"DoublePercentInExpandedValue", "[s]\na=x\nb=%(a)s 50%%\n", {{"s.a", "x"}, {"s.b", "x 50%"}}},
        ReadCase{"LonePercentIsLiteral", "[s]\na=50% off\n", {{"s.a", "50% off"}}},
        ReadCase{"DoublePercentWithoutReferenceStays", "[s]\na=50%%\n", {{"s.a", "50%%"}}},
        ReadCase{"EscapedReferenceExpandsNextRound", "[s]\na=x\nb=%%(a)s\n", {{"s.a", "x"}, {"s.b", "x"}}},
        ReadCase{"NestedReferences", "[s]\na=%(b)s\nb=%(c)s!\nc=z\n", {{"s.a", "z!"}, {"s.b", "z!"}, {"s.c", "z"}}},
        ReadCase{"ExpandedValueTrimmed", "[s]\na=\nb=%(a)s  x\n", {{"s.a", ""}, {"s.b", "x"}}},
        ReadCase{"ReferenceToContinuedValue", "[s]\na=1\n  2\nb=%(a)s\n", {{"s.a", "1\n2"}, {"s.b", "1\n2"}}},
        ReadCase{"TenRoundsSuffice", ReferenceChain(10),
                 {{"s.a0", "end"}, {"s.a1", "end"}, {"s.a2", "end"}, {"s.a3", "end"}, {"s.a4", "end"},
                  {"s.a5", "end"}, {"s.a6", "end"}, {"s.a7", "end"}, {"s.a8", "end"}, {"s.a9", "end"},
                  {"s.a10", "end"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// In a row that must fail, lines lists every line the error names, each with its number counted
// from 1 and its text as written.
struct FailCase {
  const char* name;
  std::string text;
  SettingsErrorKind kind;
  std::vector<SettingsLine> lines;
};

// Rows print as their names in test output.
void PrintTo(const FailCase& row, std::ostream* out) { *out << row.name; }

class ReadFailureTest : public ::testing::TestWithParam<FailCase> {};

// Rows need not fail at the first bad line, so the row's whole list of lines is compared, not just
// the first.
TEST_P(ReadFailureTest, FailsWithKindAndLines) {
  const FailCase& row = GetParam();
  try {
    LoadConfigString(row.text);
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.kind(), row.kind) << error.what();
    EXPECT_EQ(error.lines(), row.lines) << error.what();
    // LoadConfigString has no file, so file() is empty and the message starts with "settings text:
    // " where a path would be. Each named line must appear as "[line N]: text".
    EXPECT_EQ(error.file(), "");
    const std::string message = error.what();
    EXPECT_THAT(message, ::testing::StartsWith("settings text: "));
    for (const SettingsLine& line : row.lines) {
      EXPECT_THAT(message, ::testing::HasSubstr("[line " + std::to_string(line.number) + "]: " + line.text));
    }
  }
}

// A line before any header fails at once with that first line, so "more junk" is never reported.
// Bad lines after a header are all collected into one kBadLines error. An expansion error names
// the line its failing value came from: the [DEFAULT] line when a default cannot expand in one
// section, and the later line of an option given twice. The chain of 11 fails at a0, on the second
// line.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadFailureTest,
    ::testing::Values(
        FailCase{"OptionBeforeHeader", "a=1\n[s]\nb=2\n", SettingsErrorKind::kLineBeforeSection, {{1, "a=1"}}},
        FailCase{"OptionAfterCommentsBeforeHeader", "# c\n\nrem x\na=1\n[s]\n",
                 SettingsErrorKind::kLineBeforeSection, {{4, "a=1"}}},
        FailCase{"IndentedLineBeforeHeader", "  x\n[s]\n", SettingsErrorKind::kLineBeforeSection, {{1, "  x"}}},
        FailCase{"BeforeHeaderFailsAtOnce", "junk\n[s]\nmore junk\n", SettingsErrorKind::kLineBeforeSection,
                 {{1, "junk"}}},
        FailCase{"IndentedLineDirectlyAfterHeader", "[s]\n  x=1\n", SettingsErrorKind::kBadLines, {{2, "  x=1"}}},
        FailCase{"IndentedLineAfterNewHeader", "[s]\na=1\n[t]\n  b\n", SettingsErrorKind::kBadLines, {{4, "  b"}}},
        FailCase{"EveryBadLineListed", "[s]\nfoo\na=1\nbar\n[t]\nbaz\n", SettingsErrorKind::kBadLines,
                 {{2, "foo"}, {4, "bar"}, {6, "baz"}}},
        FailCase{"EmptyBrackets", "[s]\n[]\n", SettingsErrorKind::kBadLines, {{2, "[]"}}},
        FailCase{"UnclosedHeader", "[s]\n[t\n", SettingsErrorKind::kBadLines, {{2, "[t"}}},
        FailCase{"NameStartsWithSeparator", "[s]\n=1\n: 2\n", SettingsErrorKind::kBadLines, {{2, "=1"}, {3, ": 2"}}},
        FailCase{"MissingReference", "[s]\na=1\nb=%(nope)s\n", SettingsErrorKind::kExpansion, {{3, "b=%(nope)s"}}},
        FailCase{"StrayPercentBesideReference", "[s]\nb=1\na=%(b)s 5%\n", SettingsErrorKind::kExpansion,
                 {{3, "a=%(b)s 5%"}}},
        FailCase{"PercentBeforeOtherCharacter", "[s]\nb=1\na=%(b)s %d\n", SettingsErrorKind::kExpansion,
                 {{3, "a=%(b)s %d"}}},
        FailCase{"ReferenceWithoutS", "[s]\nb=1\na=%(b)d\n", SettingsErrorKind::kExpansion, {{3, "a=%(b)d"}}},
        FailCase{"ReferenceNotClosed", "[s]\na=%(b\n", SettingsErrorKind::kExpansion, {{2, "a=%(b"}}},
        FailCase{"ReferenceAtEnd", "[s]\nb=1\na=%(b)\n", SettingsErrorKind::kExpansion, {{3, "a=%(b)"}}},
        FailCase{"SelfReference", "[s]\na=%(a)s\n", SettingsErrorKind::kExpansion, {{2, "a=%(a)s"}}},
        FailCase{"ElevenRoundsAreTooMany", ReferenceChain(11), SettingsErrorKind::kExpansion, {{1 + 1, "a0=%(a1)s"}}},
        FailCase{"DefaultReferenceMissingInOneSection", "[DEFAULT]\np=%(x)s\n[s]\nx=1\n[t]\ny=2\n",
                 SettingsErrorKind::kExpansion, {{2, "p=%(x)s"}}},
        FailCase{"LaterLineOfTwiceGivenOptionNamed", "[s]\na=1\na=%(z)s\n", SettingsErrorKind::kExpansion,
                 {{3, "a=%(z)s"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The start is copied. "s.a" takes the new value in its place, and "s.b" is appended after "extra"
// although b precedes a in the text. Keys the text never mentions stay.
TEST(ReadStartTest, StartingDictionaryIsCopiedThenUpdatedInPlace) {
  const ConfigDict start{{"info.origindate", "old"}, {"s.a", "0"}, {"extra", "1"}};
  const ConfigDict dict = LoadConfigString("[s]\nb=2\na=1\n", start);
  EXPECT_EQ(dict.Items(), (Items{{"info.origindate", "old"}, {"s.a", "1"}, {"extra", "1"}, {"s.b", "2"}}));
  // start itself still has its three entries and the old "s.a".
  EXPECT_EQ(start.size(), 3u);
  EXPECT_EQ(start.At("s.a"), "0");
}

TEST(ReadStartTest, FailedReadLeavesStartUntouched) {
  const ConfigDict start{{"s.a", "0"}};
  // A single bad line makes the whole read throw instead of returning a partial dictionary.
  EXPECT_THROW(LoadConfigString("[s]\na=1\nbad\n", start), SettingsError);
  EXPECT_EQ(start.Items(), (Items{{"s.a", "0"}}));
}

TEST(ReadErrorTextTest, KindsHaveTheirFixedTexts) {
  EXPECT_EQ(SettingsErrorText(SettingsErrorKind::kNoConfigFile), "no config file");
  // what() joins the kind's fixed text and the file with ": ", and an empty line list adds nothing
  // after them.
  const SettingsError error(SettingsErrorKind::kNoConfigFile, "C:\\Arvel\\x", {});
  EXPECT_EQ(std::string(error.what()), "no config file: C:\\Arvel\\x");
}

}  // namespace
}  // namespace vantrel::formats
