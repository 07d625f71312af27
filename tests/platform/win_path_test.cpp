// Lexical rules of Windows paths: rows of input and expected result.

#include "platform/win_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel::platform {
namespace {

struct DriveRow {
  const char* name;
  const char* path;
  // This is std::nullopt for paths without a drive letter, host paths such as /tmp/x included.
  std::optional<char> drive;
};

// Rows print as their names in test output.
void PrintTo(const DriveRow& row, std::ostream* out) { *out << row.name; }

class DriveTest : public ::testing::TestWithParam<DriveRow> {};

TEST_P(DriveTest, Drive) {
  EXPECT_EQ(WinPath(GetParam().path).Drive(), GetParam().drive);
}

// A drive is read only from a letter at offset 0 followed by a colon at offset 1, and it comes
// back upper-cased. A digit, a letter without a colon, or a colon further in gives none. The
// C:Arvel row shows that no separator is needed after the colon.
INSTANTIATE_TEST_SUITE_P(
    Rows, DriveTest,
    ::testing::Values(DriveRow{"UpperCase", R"(C:\Arvel)", 'C'},
                      DriveRow{"LowerCaseIsUpperCased", R"(d:\x)", 'D'},
                      DriveRow{"BareDrive", "E:", 'E'},
                      DriveRow{"DriveRelative", "C:Arvel", 'C'},
                      DriveRow{"HostPath", "/tmp/x", std::nullopt},
                      DriveRow{"DigitIsNoDrive", R"(1:\x)", std::nullopt},
                      DriveRow{"ColonNotSecond", R"(\C:)", std::nullopt},
                      DriveRow{"Empty", "", std::nullopt},
                      DriveRow{"LetterAlone", "C", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ComponentsRow {
  const char* name;
  const char* path;
  // These are the names between separators, with the drive and the root left out.
  std::vector<std::string> components;
};

void PrintTo(const ComponentsRow& row, std::ostream* out) { *out << row.name; }

class ComponentsTest : public ::testing::TestWithParam<ComponentsRow> {};

TEST_P(ComponentsTest, Components) {
  EXPECT_EQ(WinPath(GetParam().path).Components(), GetParam().components);
}

// Both slash and backslash separate, and empty and . components are dropped. A .. component is
// kept as written rather than resolved, and a trailing dot stays part of its name. A bare drive or
// a root gives an empty list. The raw strings keep every backslash literal, so doubled separators
// really are doubled.
INSTANTIATE_TEST_SUITE_P(
    Rows, ComponentsTest,
    ::testing::Values(
        ComponentsRow{"Backslashes", R"(C:\Arvel\CLIENTS\C1)", {"Arvel", "CLIENTS", "C1"}},
        ComponentsRow{"MixedSeparators", R"(C:/Arvel\CLIENTS/C1)", {"Arvel", "CLIENTS", "C1"}},
        ComponentsRow{"DoubledSeparatorsCollapse", R"(C:\\Arvel\\\CLIENTS)", {"Arvel", "CLIENTS"}},
        ComponentsRow{"DotComponentsDropped", R"(C:\.\Arvel\.\x)", {"Arvel", "x"}},
        ComponentsRow{"DotDotKept", R"(C:\a\..\b)", {"a", "..", "b"}},
        ComponentsRow{"TrailingSeparator", R"(C:\Arvel\)", {"Arvel"}},
        ComponentsRow{"BareDriveHasNone", "D:", {}},
        ComponentsRow{"RootHasNone", R"(D:\)", {}},
        ComponentsRow{"TrailingDotKeptAsWritten", R"(C:\x\CLIENT.)", {"x", "CLIENT."}},
        ComponentsRow{"HostPath", "/tmp/a b/c", {"tmp", "a b", "c"}},
        ComponentsRow{"Relative", R"(Export\plan.SPX)", {"Export", "plan.SPX"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct JoinRow {
  const char* name;
  const char* base;
  const char* add;
  const char* joined;
};

void PrintTo(const JoinRow& row, std::ostream* out) { *out << row.name; }

class JoinTest : public ::testing::TestWithParam<JoinRow> {};

// Join is called on a temporary WinPath and compared through str(), so each row states the full
// joined text.
TEST_P(JoinTest, Join) {
  EXPECT_EQ(WinPath(GetParam().base).Join(GetParam().add).str(), GetParam().joined);
}

// Join puts exactly one separator between base and name, keeping the slash of a base that already
// ends in one. A leading separator on the name is merged instead of making the name absolute. A
// bare drive gets a backslash root before the name, and an empty base returns the name unchanged,
// trailing dot included.
INSTANTIATE_TEST_SUITE_P(
    Rows, JoinTest,
    ::testing::Values(JoinRow{"Plain", R"(C:\Arvel)", "CLIENTS", R"(C:\Arvel\CLIENTS)"},
                      JoinRow{"BaseEndsInSeparator", R"(C:\)", "Arvel", R"(C:\Arvel)"},
                      JoinRow{"BaseEndsInSlash", "/tmp/", "x", "/tmp/x"},
                      JoinRow{"NameStartsWithSeparator", R"(C:\Arvel)", R"(\CLIENTS)", R"(C:\Arvel\CLIENTS)"},
                      JoinRow{"BothHaveSeparators", R"(C:\Arvel\)", R"(\CLIENTS)", R"(C:\Arvel\CLIENTS)"},
                      JoinRow{"BareDriveGetsRoot", "C:", "Arvel", R"(C:\Arvel)"},
                      JoinRow{"EmptyBase", "", "CLIENT.", "CLIENT."},
                      JoinRow{"NameKeptExactly", R"(C:\x)", "CLIENT.", R"(C:\x\CLIENT.)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitRow {
  const char* name;
  const char* path;
  const char* parent;
  const char* last;
};

void PrintTo(const SplitRow& row, std::ostream* out) { *out << row.name; }

class SplitTest : public ::testing::TestWithParam<SplitRow> {};

// Parent is compared through str(), while Name is compared as returned.
TEST_P(SplitTest, ParentAndName) {
  const WinPath path(GetParam().path);
  EXPECT_EQ(path.Parent().str(), GetParam().parent);
  EXPECT_EQ(path.Name(), GetParam().last);
}

// Parent drops the last component and the separators before it but keeps a root's separator, so
// /tmp has parent /. A root or a bare drive is its own parent with an empty name. A trailing or
// doubled separator is skipped before splitting, and a single relative name has an empty parent.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitTest,
    ::testing::Values(SplitRow{"Deep", R"(C:\Arvel\CLIENTS\C1)", R"(C:\Arvel\CLIENTS)", "C1"},
                      SplitRow{"BelowRootKeepsRootSeparator", R"(C:\Arvel)", R"(C:\)", "Arvel"},
                      SplitRow{"RootIsItsOwnParent", R"(C:\)", R"(C:\)", ""},
                      SplitRow{"BareDrive", "C:", "C:", ""},
                      SplitRow{"TrailingSeparatorIgnored", R"(C:\Arvel\Export\)", R"(C:\Arvel)", "Export"},
                      SplitRow{"DoubledSeparatorBeforeName", R"(C:\Arvel\\x)", R"(C:\Arvel)", "x"},
                      SplitRow{"HostRoot", "/tmp", "/", "tmp"},
                      SplitRow{"HostDeep", "/tmp/a/b.txt", "/tmp/a", "b.txt"},
                      SplitRow{"RelativeSingle", "plan.SPX", "", "plan.SPX"},
                      SplitRow{"NameKeepsTrailingDot", R"(C:\x\CLIENT.)", R"(C:\x)", "CLIENT."}),
    [](const auto& info) { return std::string(info.param.name); });

struct StripRow {
  const char* name;
  const char* input;
  const char* stripped;
};

void PrintTo(const StripRow& row, std::ostream* out) { *out << row.name; }

class StripTest : public ::testing::TestWithParam<StripRow> {};

TEST_P(StripTest, StripTrailingDotsAndBlanks) {
  EXPECT_EQ(StripTrailingDotsAndBlanks(GetParam().input), GetParam().stripped);
}

// Trailing dots and blanks go from the end in any mix, while leading blanks and inner dots stay. A
// name made only of dots is left whole, so . and .. keep their meaning. By contrast, .profile.
// loses just its last dot because a letter comes before it.
INSTANTIATE_TEST_SUITE_P(
    Rows, StripTest,
    ::testing::Values(StripRow{"TrailingDot", "CLIENT.", "CLIENT"},
                      StripRow{"DotsAndBlanksMixed", "a. . ", "a"},
                      StripRow{"InnerDotsStay", "stages.8z", "stages.8z"},
                      StripRow{"LeadingBlankStays", " a", " a"},
                      StripRow{"Dot", ".", "."},
                      StripRow{"DotDot", "..", ".."},
                      StripRow{"OnlyDots", "...", "..."},
                      StripRow{"HiddenName", ".profile.", ".profile"},
                      StripRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompareRow {
  const char* name;
  const char* a;
  const char* b;
  // This says whether the two strings name the same entry; the CompareRow type serves both
  // SameName and SamePath.
  bool same;
};

void PrintTo(const CompareRow& row, std::ostream* out) { *out << row.name; }

class SameNameTest : public ::testing::TestWithParam<CompareRow> {};

TEST_P(SameNameTest, SameName) {
  EXPECT_EQ(SameName(GetParam().a, GetParam().b), GetParam().same);
  // Each row runs in both orders, so a comparison that depends on argument order fails with its
  // own message.
  EXPECT_EQ(SameName(GetParam().b, GetParam().a), GetParam().same) << "not symmetric";
}

// Names compare without ASCII case and without trailing dots and blanks, but bytes above 0x7F
// match only exactly. An inner blank or an extra extension letter makes names differ. The .. and .
// row differs because names made only of dots are not stripped.
INSTANTIATE_TEST_SUITE_P(
    Rows, SameNameTest,
    ::testing::Values(CompareRow{"TrailingDotAndCase", "CLIENT.", "Client", true},
                      CompareRow{"CaseOnly", "stages.8", "STAGES.8", true},
                      CompareRow{"TrailingBlank", "SMR ", "smr", true},
                      CompareRow{"LongerExtension", "stages.8", "stages.8z", false},
                      CompareRow{"InnerBlankCounts", "a b", "ab", false},
                      CompareRow{"NonAsciiComparedExactly", "\xE9t\xE9", "\xC9T\xC9", false},
                      CompareRow{"NonAsciiEqualBytes", "\xE9t\xE9", "\xE9T\xE9", true},
                      CompareRow{"DotDotNotDot", "..", ".", false}),
    [](const auto& info) { return std::string(info.param.name); });

class SamePathTest : public ::testing::TestWithParam<CompareRow> {};

TEST_P(SamePathTest, SamePath) { EXPECT_EQ(SamePath(GetParam().a, GetParam().b), GetParam().same); }

// Separators of either kind, doubled or trailing separators, case and a trailing dot in a folder
// name do not matter. The drive, the number of components and each name must agree, and a path
// with a drive never equals one without.
INSTANTIATE_TEST_SUITE_P(
    Rows, SamePathTest,
    ::testing::Values(CompareRow{"SeparatorsAndCase", R"(C:\Arvel\Clients)", "c:/arvel/CLIENTS/", true},
                      CompareRow{"TrailingDotInFolder", R"(C:\a.\b)", R"(C:\A\b)", true},
                      CompareRow{"DoubledSeparators", R"(C:\\a\b)", R"(C:\a\\b)", true},
                      CompareRow{"OtherDrive", R"(C:\a)", R"(D:\a)", false},
                      CompareRow{"DriveAgainstHostPath", R"(C:\a)", R"(\a)", false},
                      CompareRow{"MoreComponents", R"(C:\a\b)", R"(C:\a)", false},
                      CompareRow{"OtherName", R"(C:\a\b)", R"(C:\a\c)", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PatternRow {
  const char* name;
  const char* pattern;
  const char* file;
  bool matches;
};

void PrintTo(const PatternRow& row, std::ostream* out) { *out << row.name; }

class PatternTest : public ::testing::TestWithParam<PatternRow> {};

TEST_P(PatternTest, MatchesPattern) {
  EXPECT_EQ(MatchesPattern(GetParam().pattern, GetParam().file), GetParam().matches);
}

// Matching ignores case. A pattern ending in .* also matches a name with no dot, and *.* matches a
// name without a dot, but the stem must match exactly. A pattern ending in a bare dot matches only
// names without an extension. A ? takes exactly one character, stars backtrack until the last
// literal part fits, and an extension pattern must match at the very end. The temporary file row
// fails because its leading dot meets a letter, and an empty pattern matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, PatternTest,
    ::testing::Values(
        PatternRow{"StarExtensionAnyCase", "Stages.*", "stages.8z", true},
        PatternRow{"StarExtensionMatchesBareName", "Stages.*", "Stages", true},
        PatternRow{"StarExtensionMatchesBareNameAnyCase", "Stages.*", "STAGES", true},
        PatternRow{"StarExtensionNeedsTheDot", "Stages.*", "Stages8", false},
        PatternRow{"StarExtensionNotLongerStem", "Stages.*", "StagesX.8", false},
        PatternRow{"StarMatchesAll", "*", "anything.at.all", true},
        PatternRow{"StarDotStarMatchesNameWithoutDot", "*.*", "noext", true},
        PatternRow{"TrailingDotPatternMatchesBareName", "CLIENT.", "Client", true},
        PatternRow{"TrailingDotPatternNotWithExtension", "CLIENT.", "Client.bak", false},
        PatternRow{"QuestionMarkOneCharacter", "?ages", "Pages", true},
        PatternRow{"QuestionMarkNotZeroCharacters", "?ages", "ages", false},
        PatternRow{"StarsBacktrack", "a*b*c", "aXbYbZc", true},
        PatternRow{"StarsNeedTheLastPart", "a*b*c", "aXbY", false},
        PatternRow{"ExtensionPattern", "*.SPX", "plan.spx", true},
        PatternRow{"ExtensionPatternOtherExtension", "*.SPX", "plan.spx.bak", false},
        PatternRow{"TemporaryFileNotAStagesFile", "Stages.*", ".stages.8.vtmp-Ab12Cd", false},
        PatternRow{"PresetsPattern", "presets.*", "PRESETS.8z", true},
        PatternRow{"EmptyPatternMatchesNothing", "", "a", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
