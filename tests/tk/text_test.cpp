// Text at the toolkit boundary: the code-page check of typed text and Tcl's strings.

#include "tk/text.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "tk/window.h"

namespace vantrel::tk {
namespace {

// The conversions themselves are the host-text module's and are tested with
// it; the toolkit adds only the check its entries make on typed text.
TEST(FitsHostCodePage, AgreesWithTheHostTextModule) {
  // Each of the 256 host bytes, after HostToUtf8 turns it into UTF-8, must pass FitsHostCodePage,
  // so the check accepts every character the host code page can produce.
  for (int b = 0; b < 256; ++b) {
    EXPECT_TRUE(FitsHostCodePage(HostToUtf8(std::string(1, static_cast<char>(b))))) << "byte " << b;
  }
  // The list mixes well-formed and malformed UTF-8, for example a sequence cut off at the end of
  // the string; the check must refuse each of them.
  for (const std::string refused : {"ab\xCE\xA9", "\xC2\x80", "ok\x80", "\xC0\xAF", "abc\xE2\x82"}) {
    EXPECT_FALSE(FitsHostCodePage(refused)) << refused;
  }
  // A string with several multi-byte characters that all fit passes as a whole.
  EXPECT_TRUE(FitsHostCodePage("\xE2\x82\xAC 5 \xC3\xA9t\xC3\xA9"));
}

// One round-trip row: name labels the generated test, utf8 is the exact text sent through a Tcl
// object.
struct TclCase {
  const char* name;
  std::string utf8;
};

// Rows print as their names in test output.
void PrintTo(const TclCase& row, std::ostream* out) { *out << row.name; }

class TclTextTest : public ::testing::TestWithParam<TclCase> {};

TEST_P(TclTextTest, SurvivesATclObject) {
  const std::string& text = GetParam().utf8;
  // The reference taken here is balanced by Tcl_DecrRefCount at the end, which releases the new
  // object.
  Tcl_Obj* object = ToTclObj(text);
  Tcl_IncrRefCount(object);
  // The text must come back byte for byte, embedded NULs and four-byte characters included.
  EXPECT_EQ(FromTclObj(object), text);
  Tcl_DecrRefCount(object);
}

// Brackets, braces and dollar rows must come back as plain text, with no Tcl substitution; the
// lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Strings, TclTextTest,
    ::testing::Values(TclCase{"Empty", ""}, TclCase{"Ascii", "plain"}, TclCase{"EmbeddedNul", std::string("a\0b", 3)},
                      TclCase{"OnlyNul", std::string(1, '\0')}, TclCase{"Euro", "\xE2\x82\xAC"},
                      TclCase{"AboveBmp", "\xF0\x9F\x98\x80 smile"}, TclCase{"C1FromHostByte", "\xC2\x81"},
                      TclCase{"BracketsStayText", "[exec rm -rf ~]"}, TclCase{"UnbalancedBrace", "{"},
                      TclCase{"Dollar", "$x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TclText, InvalidUtf8BecomesLatin1LikeTclReadsIt) {
  // A lone 0xFF is not valid UTF-8, yet ToTclObj accepts it: Tcl counts it as one character and
  // gives it back as C3 BF, the UTF-8 of Latin-1 0xFF.
  Tcl_Obj* object = ToTclObj("a\xFF");
  Tcl_IncrRefCount(object);
  EXPECT_EQ(Tcl_GetCharLength(object), 2);
  EXPECT_EQ(FromTclObj(object), "a\xC3\xBF");
  Tcl_DecrRefCount(object);
}

TEST(TclText, NulIsStoredInTclsOwnForm) {
  Tcl_Obj* object = ToTclObj(std::string("a\0b", 3));
  Tcl_IncrRefCount(object);
  EXPECT_EQ(Tcl_GetCharLength(object), 3);
  // Tcl keeps NUL as the two bytes C0 80, so Tcl_GetString returns four bytes while
  // Tcl_GetCharLength still counts three characters.
  EXPECT_EQ(std::string(Tcl_GetString(object)), "a\xC0\x80" "b");
  Tcl_DecrRefCount(object);
}

// One naming row: ChildPath(parent, stem) must yield prefix followed only by digits.
struct PathCase {
  const char* name;
  const char* parent;
  const char* stem;
  const char* prefix;  // the path up to the unique number
};

// Rows print as their names in test output.
void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

class ChildPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ChildPathTest, IsAValidTkPathName) {
  const PathCase& c = GetParam();
  const std::string path = ChildPath(c.parent, c.stem);
  // rfind from position 0 can only match at the start, so a result of 0 means the path begins with
  // the prefix.
  ASSERT_EQ(path.rfind(c.prefix, 0), 0u) << path;
  const std::string number = path.substr(std::string(c.prefix).size());
  // Stops here because the digit check below would pass on an empty remainder.
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << path;
}

// Stems are lowered, blanks, newlines and symbols dropped, a leading digit gets a "w" before it,
// and a stem with nothing usable left gives just ".w".
INSTANTIATE_TEST_SUITE_P(
    Names, ChildPathTest,
    ::testing::Values(PathCase{"BelowRoot", ".", "dialog", ".dialog"},
                      PathCase{"BelowWidget", ".main", "buttons", ".main.buttons"},
                      PathCase{"UpperCaseLowered", ".", "OK", ".ok"},
                      PathCase{"DotsAndBlanksDropped", ".a", "Install Presets\n (You select)", ".a.installpresetsyouselect"},
                      PathCase{"LeadingDigitGetsALetter", ".", "5 5-trace", ".w55trace"},
                      PathCase{"NothingUsableLeft", ".", "[$]{}", ".w"}),
    [](const auto& info) { return std::string(info.param.name); });

// Equal stems under one parent must still give distinct paths.
TEST(ChildPath, RepeatedStemsGiveDifferentPaths) { EXPECT_NE(ChildPath(".", "b"), ChildPath(".", "b")); }

}  // namespace
}  // namespace vantrel::tk
