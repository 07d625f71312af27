// The typed preference store: converters, the value file, the load rules.

#include "prefs/user_prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "definitions_support.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "prefs/prefs_error.h"
#include "support/temp_dir.h"

namespace vantrel::prefs {
namespace {

using testing::B;
using testing::Def;
using testing::Dict;
using testing::Names;
using testing::TempDir;

// The clock stands at Mon Dec  7 09:05:03 2009 during every test here.
class FixedClock {
 public:
  // Installing the fake clock in the constructor and clearing it with nullptr in the destructor
  // ties the fixed time to the object's lifetime. Fixtures declare the FixedClock member before
  // the TempDir, so the clock is set before any value file is written and is cleared only after
  // the folder is gone.
  FixedClock() { platform::SetClockForTesting([] { return platform::LocalTime{2009, 12, 7, 9, 5, 3, 1}; }); }
  ~FixedClock() { platform::SetClockForTesting(nullptr); }
};

// Every file the store writes begins with this block: a comment line carrying the clock's
// timestamp between two bare "#" lines, then a blank line, all ended with CRLF. Byte-for-byte
// comparisons below only work because FixedClock pins the timestamp.
constexpr const char* kHeader = "#\r\n# Last updated: Mon Dec  7 09:05:03 2009\r\n#\r\n\r\n";

// A page holding one value of every type.
struct Page {
  // Each definition maps a preference name to its type, its default and the comment written above
  // it in the file. "Client info" holds a blank that the file spells with an underscore. "Fixed"
  // carries a fourth item, and ReadOnlyValueIsPlainTextWithoutCallback shows that such a value is
  // kept as plain text and never converted.
  StreamValue allowed = Dict({
      {"Name", Def("string", B("anon"), "Your name")},
      {"Secret", Def("password", B(""), "Service password")},
      {"Notes", Def("text", B(""), "Notes")},
      {"Timeout", Def("integer", StreamValue::Int(30), "Seconds to wait")},
      {"Port", Def("hex", B("0x3F8"), "Port address")},
      {"Gain", Def("float", StreamValue::Float(0.5), "Gain")},
      {"Grid", Def("boolean", StreamValue::Int(1), "Show grid")},
      {"Count", Def("enum", B("zero"), "How many")},
      {"Colour", Def("color", B("red"), "Colour")},
      {"Trace", Def("hexcolor", B("00C000"), "Trace colour")},
      {"Font", Def("font", StreamValue::Tuple({B("Courier"), StreamValue::Int(10)}), "List font")},
      {"Client info", Def("string", B("C:\\Arvel\\CLIENTS"), "Folder of the client records")},
      {"Fixed", StreamValue::Tuple({B("integer"), StreamValue::Int(5), B("A fixed number"), StreamValue::Int(1)})},
  });
  // The enum converter looks up item lists here by preference name. "Grid" has no entry, which is
  // what makes the EnumWithoutItems row fail with "No enumerations defined for Grid".
  StreamValue enums = Dict({{"Count", Names({"zero", "one", "two", "three"})}});
};

// Each call builds a fresh Page, so a test can change withallowedValues on its copy without
// touching the others. The order decides which names reach the file and in what sequence. Tests
// pass underscore spellings such as "Client_info" to the order, and those still find their
// blank-spelled definitions.
UserPrefsOptions Options(const TempDir& dir, std::vector<std::string> order = {"Timeout"},
                         ValidationCallback callback = {}, std::vector<std::string> deprecated = {}) {
  const Page page;
  return {.filename = (dir / "page.nin").string(),
          .withorder = std::move(order),
          .withallowedValues = page.allowed,
          .withenumValues = page.enums,
          .withdeprecated = std::move(deprecated),
          .saywhy = std::move(callback)};
}

// Converter rows: what a read converter accepts, and what the storage
// converter makes of the same value (no value: rejected).
struct ConverterRow {
  const char* name;
  const char* type;
  const char* value_name;
  // The same value goes to both converters, so a single row pins down how reading and storing
  // agree or differ for that input.
  StreamValue value;
  bool read_accepts;
  // std::nullopt means the storage converter must throw ConversionError. Otherwise this is the
  // exact text expected in the file.
  std::optional<std::string> stored;
  // An empty reason skips the message check, so rows only assert the wording where it matters.
  std::string reason = {};  // the read rejection's message, when checked
};

// Lets gtest print the row's name instead of dumping its bytes when a row fails.
void PrintTo(const ConverterRow& row, std::ostream* os) { *os << row.name; }

class ConverterTest : public ::testing::TestWithParam<ConverterRow> {
 protected:
  FixedClock clock_;
  TempDir dir_;
};

TEST_P(ConverterTest, ReadsAndStores) {
  const ConverterRow& row = GetParam();
  const UserPrefs prefs(Options(dir_));
  // The converter tables map a type name to a pointer to a const member function, which is called
  // on prefs with .* below. at() throws on a missing type, and that fails the row.
  const auto read = prefs.read_converters.at(row.type);
  const auto storage = prefs.storage_converters.at(row.type);
  if (row.read_accepts) {
    // The read result is thrown away. Only whether the read accepts or throws is tested here; the
    // stored text is checked below.
    EXPECT_NO_THROW((void)(prefs.*read)(row.value_name, row.value));
  } else {
    try {
      (void)(prefs.*read)(row.value_name, row.value);
      ADD_FAILURE() << "read accepted";
    } catch (const ConversionError& rejection) {
      if (!row.reason.empty()) {
        EXPECT_EQ(rejection.what(), row.reason);
      }
    }
  }
  if (row.stored) {
    // The storage converter returns the exact text that would follow "name = " in the file.
    EXPECT_EQ((prefs.*storage)(row.value_name, row.value), *row.stored);
  } else {
    EXPECT_THROW((void)(prefs.*storage)(row.value_name, row.value), ConversionError);
  }
}

// The enum rejection messages quote the item list in this bracketed, single-quoted form.
const std::string kItems = "['zero', 'one', 'two', 'three']";

// Worked cases: booleans accept yes and true in any case, and any nonzero number, storing "1". An
// empty tuple stores "0". An enum takes an item or a position, and "-1" counts from the end to
// "three". A position or item it rejects on reading is still stored as the first item, "zero".
// Floats keep twelve significant digits, so 0.1 + 0.2 stores "0.3", and 1e3 stores "1000.0".
// Integers cut floats toward zero, so -2.9 stores "-2". In text, a line feed becomes "|" and a CR
// before it becomes a blank. A password with an incomplete group fails reading yet still stores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConverterTest,
    ::testing::Values(
        ConverterRow{"BooleanYes", "boolean", "Grid", B("Yes"), true, "1"},
        ConverterRow{"BooleanTrueUpper", "boolean", "Grid", B("TRUE"), true, "1"},
        ConverterRow{"BooleanTwo", "boolean", "Grid", B("2"), true, "1"},
        ConverterRow{"BooleanMinusOne", "boolean", "Grid", B("-1"), true, "1"},
        ConverterRow{"BooleanNo", "boolean", "Grid", B("no"), true, "0"},
        ConverterRow{"BooleanZero", "boolean", "Grid", B("0"), true, "0"},
        ConverterRow{"BooleanMaybe", "boolean", "Grid", B("maybe"), false, std::nullopt},
        ConverterRow{"BooleanEmptyTuple", "boolean", "Grid", StreamValue::Tuple({}), true, "0"},
        ConverterRow{"EnumItem", "enum", "Count", B("two"), true, "two"},
        ConverterRow{"EnumPosition", "enum", "Count", B("2"), true, "two"},
        ConverterRow{"EnumFromTheEnd", "enum", "Count", B("-1"), true, "three"},
        ConverterRow{"EnumPositionOutside", "enum", "Count", B("7"), false, "zero",
                     "Enum Value 7 must be one of " + kItems},
        ConverterRow{"EnumUnknownItem", "enum", "Count", B("seven"), false, "zero",
                     "Enum value seven must be one of " + kItems},
        ConverterRow{"EnumHeldNumberOutside", "enum", "Count", StreamValue::Int(7), false, "zero"},
        ConverterRow{"EnumCaseCounts", "enum", "Count", B("Two"), false, "zero"},
        ConverterRow{"EnumWithoutItems", "enum", "Grid", B("x"), false, std::nullopt,
                     "No enumerations defined for Grid"},
        ConverterRow{"HexWithPrefix", "hex", "Port", B("0x1F"), true, "0x1F"},
        ConverterRow{"HexBare", "hex", "Port", B("-ff"), true, "-ff"},
        ConverterRow{"HexBadDigit", "hex", "Port", B("G1"), false, std::nullopt, "Invalid hex value"},
        ConverterRow{"HexPrefixOnly", "hex", "Port", B("0x"), false, std::nullopt, "Invalid hex value"},
        ConverterRow{"HexNotText", "hex", "Port", StreamValue::Int(31), false, std::nullopt, "Invalid hex value"},
        ConverterRow{"FloatTrailingZero", "float", "Gain", B("1.50"), true, "1.5"},
        ConverterRow{"FloatExponent", "float", "Gain", B("1e3"), true, "1000.0"},
        ConverterRow{"FloatTwelveDigits", "float", "Gain", StreamValue::Float(0.1 + 0.2), true, "0.3"},
        ConverterRow{"FloatWord", "float", "Gain", B("abc"), false, std::nullopt},
        // A non-finite float is refused when held as when read, so nothing
        // writes "inf" that the next read would refuse.
        ConverterRow{"FloatInfinityHeld", "float", "Gain", StreamValue::Float(HUGE_VAL), false, std::nullopt},
        ConverterRow{"FloatNaNHeld", "float", "Gain", StreamValue::Float(std::nan("")), false, std::nullopt},
        ConverterRow{"FloatInfinityText", "float", "Gain", B("inf"), false, std::nullopt},
        ConverterRow{"FloatOverflowText", "float", "Gain", B("1e999"), false, std::nullopt},
        ConverterRow{"FloatHexLike", "float", "Gain", B("0x10"), false, std::nullopt},
        ConverterRow{"IntegerBlanks", "integer", "Timeout", B(" 42 "), true, "42"},
        ConverterRow{"IntegerFraction", "integer", "Timeout", B("1.5"), false, std::nullopt},
        ConverterRow{"IntegerHex", "integer", "Timeout", B("0x10"), false, std::nullopt},
        ConverterRow{"IntegerFloatCutTowardZero", "integer", "Timeout", StreamValue::Float(-2.9), true, "-2"},
        ConverterRow{"TextBar", "text", "Notes", B("a|b"), true, "a|b"},
        ConverterRow{"TextLineFeed", "text", "Notes", B("a\nb"), true, "a|b"},
        ConverterRow{"TextCarriageReturn", "text", "Notes", B("a\r\nb"), true, "a |b"},
        ConverterRow{"FontSingleItem", "font", "Font", B("(\"Courier\",)"), true, "(\"Courier\",)"},
        ConverterRow{"FontThreeItems", "font", "Font", B("('Courier', 10, 'bold')"), true, "('Courier', 10, 'bold')"},
        ConverterRow{"FontNumber", "font", "Font", B("10"), true, "10"},
        ConverterRow{"FontSingleWithoutComma", "font", "Font", B("('Courier')"), false, std::nullopt},
        ConverterRow{"FontBareWord", "font", "Font", B("Courier"), false, std::nullopt},
        ConverterRow{"FontUnclosed", "font", "Font", B("('Courier', 10"), false, std::nullopt},
        ConverterRow{"FontSequence", "font", "Font", StreamValue::Tuple({B("Lucida Console"), StreamValue::Int(10)}),
                     true, "('Lucida Console', 10)"},
        ConverterRow{"FontSequenceOfOne", "font", "Font", StreamValue::List({B("it's")}), true, "('it\\'s',)"},
        ConverterRow{"PasswordBase64", "password", "Secret", B("c2VjcmV0"), true, "YzJWamNtVjA=\n"},
        ConverterRow{"PasswordIgnoresOtherCharacters", "password", "Secret", B("c2Vj\ncmV0"), true,
                     "YzJWagpjbVYw\n"},
        ConverterRow{"PasswordIncompleteGroup", "password", "Secret", B("abc"), false, "YWJj\n"},
        ConverterRow{"StringAnything", "string", "Name", B("x = y"), true, "x = y"},
        ConverterRow{"ColorAnything", "color", "Colour", B("no colour"), true, "no colour"},
        ConverterRow{"HexcolorAnything", "hexcolor", "Trace", B("zz"), true, "zz"}),
    [](const auto& info) { return std::string(info.param.name); });

// A font literal is a parenthesised sequence with blanks allowed around its items and a trailing
// comma permitted. It may not be empty, hold an empty item or nest another sequence. Two strings
// with nothing between them are not a literal either.
TEST(FontLiteralTest, SequencesAndTheirLimits) {
  EXPECT_TRUE(IsFontLiteral("  ( 'a' , -3 , )  "));
  EXPECT_FALSE(IsFontLiteral("()"));
  EXPECT_FALSE(IsFontLiteral("('a',,)"));
  EXPECT_FALSE(IsFontLiteral("('a', ('b',))"));
  EXPECT_FALSE(IsFontLiteral("'a' 'b'"));
  // FontLiteral yields no text for a sequence holding a float, or for an empty sequence, so
  // neither can be written as a font.
  EXPECT_EQ(FontLiteral(StreamValue::Tuple({B("a"), StreamValue::Float(1)})), std::nullopt);
  EXPECT_EQ(FontLiteral(StreamValue::Tuple({})), std::nullopt);
}

class StoreTest : public ::testing::Test {
 protected:
  // The full path, which error messages quote.
  std::string Path() const { return (dir_ / "page.nin").string(); }
  // Reads the raw bytes, so CRLF line ends and trailing blank lines are compared exactly.
  std::string File() const { return dir_.Read("page.nin"); }
  FixedClock clock_;
  TempDir dir_;
};

// With no file present, the constructor writes one at once from the defaults, covering only the
// names in the order and following its sequence. Each entry is the comment block, then "name =
// value", then a blank line. The empty password default gives "Secret = " with nothing after it.
// read_marker stays false because nothing was read.
TEST_F(StoreTest, MissingFileIsWrittenWithDefaultsByteForByte) {
  const UserPrefs prefs(Options(dir_, {"Timeout", "Secret", "Client_info", "Count"}));
  EXPECT_FALSE(prefs.read_marker());
  EXPECT_EQ(File(), std::string(kHeader) +
                        "#\r\n# Seconds to wait\r\n#\r\nTimeout = 30\r\n\r\n"
                        "#\r\n# Service password\r\n#\r\nSecret = \r\n\r\n"
                        "#\r\n# Folder of the client records\r\n#\r\nClient_info = C:\\Arvel\\CLIENTS\r\n\r\n"
                        "#\r\n# How many\r\n#\r\nCount = zero\r\n\r\n");
  // An unread value keeps its default as typed, here an Int, not text.
  EXPECT_EQ(prefs.Get("Timeout"), StreamValue::Int(30));
  // keys() returns the order exactly as given, underscores included.
  EXPECT_EQ(prefs.keys(), (std::vector<std::string>{"Timeout", "Secret", "Client_info", "Count"}));
  // Every defined value has an entry, also those outside the order.
  EXPECT_EQ(prefs.Get("Gain"), StreamValue::Float(0.5));
}

// Each line of a comment that spans several lines gets its own "# " prefix. The stored password
// text ends in a line break of its own, which produces the extra CRLF after the value.
TEST_F(StoreTest, CommentOfSeveralLinesAndPasswordWithItsLineBreak) {
  UserPrefsOptions options = Options(dir_, {"Secret"});
  options.withallowedValues.Set(B("Secret"), Def("password", B("pw"), "Service password\nof the pages"));
  const UserPrefs prefs(std::move(options));
  EXPECT_EQ(File(), std::string(kHeader) + "#\r\n# Service password\r\n# of the pages\r\n#\r\nSecret = cHc=\r\n\r\n\r\n");
}

struct RewriteRow {
  const char* name;
  const char* content;
  bool rewritten;
};

void PrintTo(const RewriteRow& row, std::ostream* os) { *os << row.name; }

class RewriteTest : public StoreTest, public ::testing::WithParamInterface<RewriteRow> {};

// A file that supplies no usable line is replaced with the defaults. That covers an empty file, a
// file of comments only, one holding only deprecated names, and one holding only undefined names.
// Matching is case-sensitive, so "timeout" counts as undefined. A file with at least one line that
// was read is left exactly as it was.
TEST_P(RewriteTest, FileThatSuppliedNothingIsRewritten) {
  dir_.Write("page.nin", GetParam().content);
  // The deprecated name is given with a blank and found in the file as "Old_thing", so deprecated
  // names go through the same underscore matching.
  const UserPrefs prefs(Options(dir_, {"Timeout", "Gain"}, {}, {"Old thing"}));
  if (GetParam().rewritten) {
    EXPECT_EQ(File(), std::string(kHeader) + "#\r\n# Seconds to wait\r\n#\r\nTimeout = 30\r\n\r\n"
                                             "#\r\n# Gain\r\n#\r\nGain = 0.5\r\n\r\n");
  } else {
    EXPECT_EQ(File(), GetParam().content);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RewriteTest,
    ::testing::Values(RewriteRow{"Empty", "", true}, RewriteRow{"OnlyComments", "# a\r\n#\r\n\r\n  # b\r\n", true},
                      RewriteRow{"OnlyDeprecated", "Old_thing = 3\r\n", true},
                      RewriteRow{"OnlyUndefined", "Nobody = 3\r\ntimeout = 4\r\n", true},
                      RewriteRow{"OneValidLine", "# mine\r\nTimeout = 12\r\n", false},
                      RewriteRow{"OneBadButReadLine", "Timeout = 12\r\nGain = 7\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line is trimmed and split at its first "=", and the name and value are trimmed again. An
// underscore in a file name matches a blank in the definition, and a name written with the blank
// matches too.
TEST_F(StoreTest, LinesAreTrimmedSplitAtTheFirstEqualsAndMatchedWithBlanks) {
  dir_.Write("page.nin", "  Client_info = C:\\Data  \r\nName = a = b\r\nTimeout=7\r\n");
  const UserPrefs prefs(Options(dir_));
  EXPECT_EQ(prefs.Get("Client info"), B("C:\\Data"));
  EXPECT_EQ(prefs.Get("Name"), B("a = b"));
  // A number stays the text read; values the file lacks keep their defaults in memory.
  EXPECT_EQ(prefs.Get("Timeout"), B("7"));
  EXPECT_EQ(prefs.Get("Gain"), StreamValue::Float(0.5));
  // read_marker turns true once the file has been read.
  EXPECT_TRUE(prefs.read_marker());

  dir_.Write("page.nin", "Client info = x\r\n");
  EXPECT_EQ(UserPrefs(Options(dir_)).Get("Client info"), B("x"));
}

// A line without "=" aborts the constructor with kUnparsableLine and quotes the trimmed line. The
// file is not rewritten, so a hand-edited page survives.
TEST_F(StoreTest, LineWithoutEqualsEndsTheLoadAndLeavesTheFile) {
  dir_.Write("page.nin", "Timeout = 3\r\n  no equals here \r\n");
  try {
    UserPrefs prefs(Options(dir_));
    ADD_FAILURE() << "loaded";
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kUnparsableLine);
    EXPECT_EQ(std::string(error.what()), "Could not parse line \"no equals here\" in " + Path() + ".");
  }
  EXPECT_EQ(File(), "Timeout = 3\r\n  no equals here \r\n");
}

// readValuesFromStorage parses the whole file before applying anything. A failure on the second
// line therefore leaves Timeout at its earlier value of "3".
TEST_F(StoreTest, LineWithoutEqualsOnAReadChangesNoValue) {
  dir_.Write("page.nin", "Timeout = 3\r\n");
  UserPrefs prefs(Options(dir_));
  dir_.Write("page.nin", "Timeout = 9\r\nno equals here\r\n");
  EXPECT_THROW(prefs.readValuesFromStorage(), PrefsError);
  EXPECT_EQ(prefs.Get("Timeout"), B("3"));
}

struct ValueFileRow {
  const char* name;
  // Line ends arrive as a bare "\n", so only a CR that sits inside a line is left in the text.
  std::string_view text;  // as host text mode gives it
  std::vector<ValueFileLine> lines;
  bool refused = false;
};

class ValueFileTextTest : public ::testing::TestWithParam<ValueFileRow> {};

// ReadValueFileText returns every name/value pair in file order, with no deduplication or lookup.
// Throwing refuses the whole text, not just one line.
TEST_P(ValueFileTextTest, GivesEveryNameInFileOrder) {
  const ValueFileRow& row = GetParam();
  try {
    EXPECT_EQ(ReadValueFileText(row.text, "page.nin"), row.lines);
    EXPECT_FALSE(row.refused);
  } catch (const PrefsError& error) {
    EXPECT_TRUE(row.refused) << error.what();
    EXPECT_EQ(error.kind(), PrefsErrorKind::kUnparsableLine);
  }
}

// Examples: " a_b = c = d " gives the name "a b" and the value "c = d". Either side of "=" may be
// empty. A lone CR stays in the value. One line without "=" makes the whole text throw, even after
// good lines.
INSTANTIATE_TEST_SUITE_P(
    Rows, ValueFileTextTest,
    ::testing::Values(
        ValueFileRow{"Empty", "", {}},
        ValueFileRow{"CommentsAndBlankLines", "#\n  # x = 1\n\t\n", {}},
        ValueFileRow{"SplitAtTheFirstEquals", " a_b = c = d \n", {{"a b", "c = d"}}},
        ValueFileRow{"RepeatedAndUnknownNamesAllKept", "x=1\nNobody = 2\nx = 3", {{"x", "1"}, {"Nobody", "2"}, {"x", "3"}}},
        ValueFileRow{"EmptyNameAndEmptyValue", "= v\nn =\n", {{"", "v"}, {"n", ""}}},
        ValueFileRow{"LoneCarriageReturnStaysInside", "n = a\rb\r\n", {{"n", "a\rb"}}},
        ValueFileRow{"LineWithoutEqualsRefusesAll", "n = 1\nno equals\n", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Call {
  std::string text, comment;
  StreamValue allowed;
  std::string type;
};

// The callback runs for every value read, not only those in the order, and only for text its read
// converter rejects. Here that is "abc" as an integer and "seven" as an enum, while "1.50" and
// "yes" pass. For an enum the allowed argument is the item list; for other types it is the
// definition. All four values keep their text as read.
TEST_F(StoreTest, CallbackOncePerBadValueWithItsArgumentsAndTheTextStays) {
  dir_.Write("page.nin", "Timeout = abc\r\nCount = seven\r\nGain = 1.50\r\nGrid = yes\r\n");
  std::vector<Call> calls;
  const UserPrefs prefs(Options(dir_, {"Timeout"}, [&](const auto& text, const auto& comment, const auto& allowed,
                                                       const auto& type) {
    calls.push_back({text, comment, allowed, type});
  }));
  ASSERT_EQ(calls.size(), 2u);
  const Page page;
  EXPECT_EQ(calls[0].text, "abc");
  EXPECT_EQ(calls[0].comment, "Seconds to wait");
  EXPECT_EQ(calls[0].allowed, *page.allowed.Find("Timeout"));
  EXPECT_EQ(calls[0].type, "integer");
  EXPECT_EQ(calls[1].text, "seven");
  EXPECT_EQ(calls[1].allowed, Names({"zero", "one", "two", "three"}));
  EXPECT_EQ(calls[1].type, "enum");
  EXPECT_EQ(prefs.Get("Timeout"), B("abc"));
  EXPECT_EQ(prefs.Get("Count"), B("seven"));
  EXPECT_EQ(prefs.Get("Gain"), B("1.50"));
}

// Without a callback, rejected text aborts the load with kCannotConvert. With a callback, the load
// still aborts when the definition's own default ("never" as an integer) is rejected too.
TEST_F(StoreTest, RejectedTextEndsTheLoadWithoutCallbackOrWhenTheDefaultFailsToo) {
  dir_.Write("page.nin", "Timeout = abc\r\n");
  try {
    UserPrefs prefs(Options(dir_));
    ADD_FAILURE() << "loaded";
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kCannotConvert);
    EXPECT_EQ(std::string(error.what()).rfind("Could not convert \"abc\" to a integer for Seconds to wait", 0), 0u)
        << error.what();
  }
  UserPrefsOptions options = Options(dir_, {"Timeout"}, [](auto&&...) {});
  options.withallowedValues.Set(B("Timeout"), Def("integer", B("never"), "Seconds to wait"));
  try {
    UserPrefs prefs(std::move(options));
    ADD_FAILURE() << "loaded";
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kCannotConvert);
  }
}

// A read-only value skips conversion and the callback entirely. store() writes it back unchanged.
TEST_F(StoreTest, ReadOnlyValueIsPlainTextWithoutCallback) {
  dir_.Write("page.nin", "Fixed = abc\r\n");
  int calls = 0;
  UserPrefs prefs(Options(dir_, {"Fixed"}, [&](auto&&...) { ++calls; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(prefs.Get("Fixed"), B("abc"));
  // Saving the page keeps it as read.
  prefs.store();
  EXPECT_NE(File().find("Fixed = abc\r\n"), std::string::npos);
}

// An unknown name throws from Get and from convert_on_read. An unknown type only surfaces once the
// file holds a value of that type, and then as kUnknownType.
TEST_F(StoreTest, UnknownNameAndUnknownType) {
  UserPrefs prefs(Options(dir_));
  EXPECT_THROW((void)prefs.Get("Nobody"), PrefsError);
  try {
    (void)prefs.convert_on_read("Nobody", "1");
    ADD_FAILURE();
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kUnknownPreference);
    EXPECT_STREQ(error.what(), "Unknown preference Nobody");
  }
  UserPrefsOptions options = Options(dir_);
  options.withallowedValues.Set(B("Odd"), Def("vector", B("1"), "Odd one"));
  dir_.Write("page.nin", "Odd = 2\r\n");
  try {
    UserPrefs odd(std::move(options));
    ADD_FAILURE();
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kUnknownType);
  }
}

// With storeOnChange on, Set rewrites the file. With it off, the file keeps the old value until
// store() runs, and store() writes every value whatever names it is given.
TEST_F(StoreTest, SettingWritesTheFileUnlessStoreOnChangeIsOff) {
  UserPrefs prefs(Options(dir_, {"Timeout", "Notes"}));
  prefs.Set("Notes", B("a\nb"));
  EXPECT_NE(File().find("Notes = a|b\r\n"), std::string::npos);
  prefs.storeOnChange = false;
  prefs.Set("Timeout", StreamValue::Int(9));
  EXPECT_NE(File().find("Timeout = 30\r\n"), std::string::npos);
  prefs.store({"Notes"});  // the names do not narrow what is written
  EXPECT_NE(File().find("Timeout = 9\r\n"), std::string::npos);
  EXPECT_NE(File().find("Notes = a|b\r\n"), std::string::npos);
}

// The read decodes the password to "secret". Storing the page encodes it exactly once, so the file
// text is the same after the round trip.
TEST_F(StoreTest, PasswordIsEncodedOnceAndOnOneLine) {
  dir_.Write("page.nin", "Secret = c2VjcmV0\r\n");
  UserPrefs prefs(Options(dir_, {"Secret", "Timeout"}));
  EXPECT_EQ(prefs.Get("Secret"), B("secret"));
  prefs.Set("Timeout", StreamValue::Int(1));
  prefs.store();
  EXPECT_NE(File().find("Secret = c2VjcmV0\r\n\r\n\r\n"), std::string::npos) << File();

  // A 100-character secret still reads back, so its encoded form must stay on a single file line.
  const std::string long_secret(100, 'k');
  prefs.Set("Secret", B(long_secret));
  EXPECT_EQ(UserPrefs(Options(dir_, {"Secret", "Timeout"})).Get("Secret"), B(long_secret));
}

// Line breaks in string and color values are written as blanks, one per character: CRLF gives two
// blanks and LF gives one.
TEST_F(StoreTest, StringLineBreaksAreWrittenAsBlanksSoTheFileReadsBack) {
  UserPrefs prefs(Options(dir_, {"Name", "Colour", "Timeout"}));
  prefs.Set("Name", B("two\r\nlines"));
  prefs.Set("Colour", B("re\nd"));
  const UserPrefs again(Options(dir_, {"Name", "Colour", "Timeout"}));
  EXPECT_EQ(again.Get("Name"), B("two  lines"));
  EXPECT_EQ(again.Get("Colour"), B("re d"));
}

// The hex storage converter refuses a held Int (see HexNotText). Set throws before writing, so the
// earlier file stays byte for byte.
TEST_F(StoreTest, ValueThatCannotBeStoredLeavesThePreviousFile) {
  dir_.Write("page.nin", "Port = 0x2F8\r\n");
  UserPrefs prefs(Options(dir_, {"Port"}));
  EXPECT_THROW(prefs.Set("Port", StreamValue::Int(760)), PrefsError);
  EXPECT_EQ(File(), "Port = 0x2F8\r\n");
}

// A path that exists but cannot be opened is treated as giving no values. The defaults stay in
// memory and the folder is neither replaced nor removed.
TEST_F(StoreTest, FileThatExistsButCannotBeOpenedIsNeverReplaced) {
  // A folder where the value file should be: it exists, and cannot be read.
  std::filesystem::create_directory(dir_ / "page.nin");
  const UserPrefs prefs(Options(dir_));
  EXPECT_EQ(prefs.Get("Timeout"), StreamValue::Int(30));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "page.nin"));
}

// A missing parent folder surfaces as platform::FileError straight from the constructor, not
// wrapped in PrefsError.
TEST_F(StoreTest, MissingFolderIsAWriteErrorPassedOn) {
  UserPrefsOptions options = Options(dir_);
  options.filename = (dir_ / "nowhere" / "page.nin").string();
  EXPECT_THROW(UserPrefs prefs(std::move(options)), platform::FileError);
}

// Blanks in keys become underscores. When two keys collide, the later entry replaces the earlier
// one in place, giving "b".
TEST(BridgeWordsTest, BlanksBecomeUnderscoresAndTheLaterEntryWins) {
  const StreamValue bridged =
      BridgeWords(Dict({{"Client info", B("a")}, {"Client_info", B("b")}, {"PrintDir", B("c")}}));
  EXPECT_EQ(bridged, Dict({{"Client_info", B("b")}, {"PrintDir", B("c")}}));
}

// A one-digit day is padded with a blank to keep the width, as with day 7. Day 11 needs no
// padding.
TEST(TimestampTest, DayPaddedWithABlank) {
  FixedClock clock;
  EXPECT_EQ(FormatTimestamp(), "Mon Dec  7 09:05:03 2009");
  // Replaces the clock inside FixedClock's lifetime; its destructor still clears the hook
  // afterwards.
  platform::SetClockForTesting([] { return platform::LocalTime{2024, 3, 11, 23, 59, 59, 1}; });
  EXPECT_EQ(FormatTimestamp(), "Mon Mar 11 23:59:59 2024");
}


// Names and values that would break the value file's lines: the file is
// refused before anything reaches the disk, so no later start meets a page
// it cannot parse.
struct ReadBackRow {
  const char* name;
  std::string value_name;
  StreamValue fallback;
};

void PrintTo(const ReadBackRow& row, std::ostream* os) { *os << row.name; }

class ReadBackTest : public StoreTest, public ::testing::WithParamInterface<ReadBackRow> {};

// Before anything is written, the store checks that the file it would produce parses back to the
// same names and values. Otherwise it throws kWouldNotReadBack with the path in the message, and
// no file is created.
TEST_P(ReadBackTest, FileThatWouldNotReadBackIsNeverWritten) {
  const ReadBackRow& row = GetParam();
  UserPrefsOptions options = Options(dir_, {"Timeout", row.value_name});
  options.withallowedValues.Set(B(row.value_name), Def("string", row.fallback, "Trap"));
  try {
    UserPrefs prefs(std::move(options));
    ADD_FAILURE() << "written:\n" << File();
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kWouldNotReadBack) << error.what();
    EXPECT_NE(std::string(error.what()).find(Path()), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "page.nin"));
}

// Each row breaks reading differently. A line feed splits the line, "=" moves the split point, and
// a leading "#" turns the line into a comment. The 0x1A byte is refused in a name or a value. A
// leading tab would be trimmed, changing the name. "a\x1A" "b" is two literals so the escape does
// not take in "b" as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadBackTest,
    ::testing::Values(ReadBackRow{"LineFeedInName", "Bad\nName", B("x")},
                      ReadBackRow{"EqualsInName", "a=b", B("x")},
                      ReadBackRow{"NameStartsAComment", "#Hidden", B("x")},
                      ReadBackRow{"EndOfTextByteInName", "Cut\x1AName", B("x")},
                      ReadBackRow{"EndOfTextByteInValue", "Cut", B("a\x1A" "b")},
                      ReadBackRow{"TabBeforeName", "\tIndented", B("x")}),
    [](const auto& info) { return std::string(info.param.name); });

// The read-back check accepts ordinary names, including blanks written as underscores, and
// backslashes in values.
TEST_F(StoreTest, OrdinaryPageReadsBackAndIsWritten) {
  UserPrefsOptions options = Options(dir_, {"Timeout", "Name", "Client_info", "Secret", "Notes"});
  const UserPrefs prefs(std::move(options));
  EXPECT_NE(File().find("Client_info = C:\\Arvel\\CLIENTS\r\n"), std::string::npos) << File();
}

// Messages that quote input quote a bounded part of it, with the length.
TEST_F(StoreTest, MessagesQuoteABoundedPartOfAHugeLine) {
  // A line of 1u << 20 = 1048576 bytes without "=". The message quotes only a short prefix, then
  // "..." and the byte count, keeping it under 300 bytes plus the path.
  const std::string huge(1u << 20, 'z');
  dir_.Write("page.nin", "Timeout = 3\r\n" + huge + "\r\n");
  try {
    UserPrefs prefs(Options(dir_));
    ADD_FAILURE() << "loaded";
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kUnparsableLine);
    EXPECT_LT(std::string(error.what()).size(), 300u + Path().size());
    EXPECT_NE(std::string(error.what()).find("... (1048576 bytes)\" in " + Path()), std::string::npos);
  }
  // The same bound applies when the huge text is a value the integer converter rejects.
  dir_.Write("page.nin", "Timeout = " + huge + "\r\n");
  try {
    UserPrefs prefs(Options(dir_));
    ADD_FAILURE() << "loaded";
  } catch (const PrefsError& error) {
    EXPECT_EQ(error.kind(), PrefsErrorKind::kCannotConvert);
    EXPECT_LT(std::string(error.what()).size(), 600u);
    EXPECT_NE(std::string(error.what()).find("(1048576 bytes)"), std::string::npos);
  }
}

}  // namespace
}  // namespace vantrel::prefs
