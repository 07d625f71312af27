// Conversion between host bytes (Windows-1252), UTF-8 and Tcl's strings.

#include "tk/text.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "tk/window.h"

namespace vantrel::tk {
namespace {

TEST(HostText, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = HostToUtf8(one);
    EXPECT_TRUE(FitsHostCodePage(utf8)) << "byte " << b;
    EXPECT_EQ(Utf8ToHost(utf8), one) << "byte " << b;
    all += one;
  }
  EXPECT_EQ(Utf8ToHost(HostToUtf8(all)), all);
}

TEST(HostText, DistinctBytesGiveDistinctCharacters) {
  for (int a = 0; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      ASSERT_NE(HostToUtf8(std::string(1, static_cast<char>(a))), HostToUtf8(std::string(1, static_cast<char>(b))))
          << a << " and " << b;
    }
  }
}

struct ByteCase {
  const char* name;
  unsigned char byte;
  const char* utf8;
};

// Rows print as their names in test output.
void PrintTo(const ByteCase& row, std::ostream* out) { *out << row.name; }

class HostByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(HostByteTest, MapsToTheCodePageCharacter) {
  const ByteCase& c = GetParam();
  EXPECT_EQ(HostToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Windows1252, HostByteTest,
    ::testing::Values(ByteCase{"Ascii", 0x41, "A"},
                      ByteCase{"Euro", 0x80, "\xE2\x82\xAC"}, ByteCase{"Undefined81KeepsItsValue", 0x81, "\xC2\x81"},
                      ByteCase{"Undefined8D", 0x8D, "\xC2\x8D"}, ByteCase{"Undefined8F", 0x8F, "\xC2\x8F"},
                      ByteCase{"Undefined90", 0x90, "\xC2\x90"}, ByteCase{"Undefined9D", 0x9D, "\xC2\x9D"},
                      ByteCase{"LeftDoubleQuote", 0x93, "\xE2\x80\x9C"}, ByteCase{"YDiaeresis9F", 0x9F, "\xC5\xB8"},
                      ByteCase{"NoBreakSpace", 0xA0, "\xC2\xA0"}, ByteCase{"LatinSmallYDiaeresis", 0xFF, "\xC3\xBF"},
                      ByteCase{"Trademark", 0x99, "\xE2\x84\xA2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostText, NulByteMapsToNul) { EXPECT_EQ(HostToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3)); }

struct RefusalCase {
  const char* name;
  std::string utf8;
  std::size_t offset;  // of the first character refused
};

// Rows print as their names in test output.
void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class HostRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HostRefusalTest, IsRefusedWhereItStarts) {
  const RefusalCase& c = GetParam();
  EXPECT_FALSE(Utf8ToHost(c.utf8).has_value());
  EXPECT_FALSE(FitsHostCodePage(c.utf8));
  EXPECT_EQ(FirstNonHostCharacter(c.utf8), c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Windows1252, HostRefusalTest,
    ::testing::Values(RefusalCase{"GreekOmega", "ab\xCE\xA9", 2}, RefusalCase{"Emoji", "x\xF0\x9F\x98\x80", 1},
                      RefusalCase{"C1ControlWithoutAByte", "\xC2\x80", 0},
                      RefusalCase{"LoneContinuationByte", "ok\x80", 2}, RefusalCase{"OverlongSlash", "\xC0\xAF", 0},
                      RefusalCase{"Surrogate", "\xED\xA0\x80", 0}, RefusalCase{"CutSequence", "abc\xE2\x82", 3},
                      RefusalCase{"AboveUnicode", "\xF4\x90\x80\x80", 0},
                      RefusalCase{"CyrillicAfterEuro", "\xE2\x82\xAC\xD0\x96", 3}),
    [](const auto& info) { return std::string(info.param.name); });

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
  } else if (cp < 0x10000) {
    out += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<char>(0x80 | (cp & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
  }
  return out;
}

TEST(HostText, ExactlyTheCodePagesCharactersAreAcceptedAmongAllOfUnicode) {
  int accepted = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = EncodeUtf8(cp);
    const std::optional<std::string> host = Utf8ToHost(utf8);
    if (!host) continue;
    ++accepted;
    ASSERT_EQ(host->size(), 1u) << std::hex << static_cast<unsigned>(cp);
    ASSERT_EQ(HostToUtf8(*host), utf8) << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(accepted, 256);
}

TEST(HostText, EveryShortByteStringIsEitherRefusedOrRoundTrips) {
  // Stands in for fuzzing the decoder: every string of one and two bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      std::string bytes(1, static_cast<char>(a));
      if (b >= 0) bytes.push_back(static_cast<char>(b));
      const std::optional<std::string> host = Utf8ToHost(bytes);
      const std::optional<std::size_t> bad = FirstNonHostCharacter(bytes);
      ASSERT_EQ(host.has_value(), !bad.has_value()) << a << " " << b;
      if (host) {
        ASSERT_EQ(HostToUtf8(*host), bytes) << a << " " << b;
      } else {
        ASSERT_LT(*bad, bytes.size());
      }
    }
  }
}

TEST(HostText, CodePageCharactersAreAccepted) {
  EXPECT_EQ(Utf8ToHost("\xE2\x82\xAC 5 \xC3\xA9t\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"),
            std::string("\x80 5 \xE9t\xE9 \x93q\x94"));
  EXPECT_EQ(FirstNonHostCharacter("plain text"), std::nullopt);
}

struct TclCase {
  const char* name;
  std::string utf8;
};

// Rows print as their names in test output.
void PrintTo(const TclCase& row, std::ostream* out) { *out << row.name; }

class TclTextTest : public ::testing::TestWithParam<TclCase> {};

TEST_P(TclTextTest, SurvivesATclObject) {
  const std::string& text = GetParam().utf8;
  Tcl_Obj* object = ToTclObj(text);
  Tcl_IncrRefCount(object);
  EXPECT_EQ(FromTclObj(object), text);
  Tcl_DecrRefCount(object);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, TclTextTest,
    ::testing::Values(TclCase{"Empty", ""}, TclCase{"Ascii", "plain"}, TclCase{"EmbeddedNul", std::string("a\0b", 3)},
                      TclCase{"OnlyNul", std::string(1, '\0')}, TclCase{"Euro", "\xE2\x82\xAC"},
                      TclCase{"AboveBmp", "\xF0\x9F\x98\x80 smile"}, TclCase{"C1FromHostByte", "\xC2\x81"},
                      TclCase{"BracketsStayText", "[exec rm -rf ~]"}, TclCase{"UnbalancedBrace", "{"},
                      TclCase{"Dollar", "$x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TclText, InvalidUtf8BecomesLatin1LikeTclReadsIt) {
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
  EXPECT_EQ(std::string(Tcl_GetString(object)), "a\xC0\x80" "b");
  Tcl_DecrRefCount(object);
}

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
  ASSERT_EQ(path.rfind(c.prefix, 0), 0u) << path;
  const std::string number = path.substr(std::string(c.prefix).size());
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChildPathTest,
    ::testing::Values(PathCase{"BelowRoot", ".", "dialog", ".dialog"},
                      PathCase{"BelowWidget", ".main", "buttons", ".main.buttons"},
                      PathCase{"UpperCaseLowered", ".", "OK", ".ok"},
                      PathCase{"DotsAndBlanksDropped", ".a", "Install Presets\n (You select)", ".a.installpresetsyouselect"},
                      PathCase{"LeadingDigitGetsALetter", ".", "5 5-trace", ".w55trace"},
                      PathCase{"NothingUsableLeft", ".", "[$]{}", ".w"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChildPath, RepeatedStemsGiveDifferentPaths) { EXPECT_NE(ChildPath(".", "b"), ChildPath(".", "b")); }

}  // namespace
}  // namespace vantrel::tk
