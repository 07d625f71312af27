/*
 * Checks ParseLiteral, which reads literal value text into stream values, and the font-value code
 * built on top of it. Table rows give a text and either the expected value or the offset at which
 * reading stops with a reason. Separate tests cover very deep nesting, which values count as
 * fonts, and round trips of FontChoice through PrintFontChoice, ParseFontValue and ChoiceOf,
 * including how byte strings become text.
 */
#include "prefs/literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/stream_print.h"
#include "prefs/font_value.h"
#include "prefs/user_prefs.h"

namespace vantrel::prefs {
namespace {

using formats::StreamValue;

StreamValue B(std::string_view text) { return StreamValue::Bytes(text); }
StreamValue I(std::int64_t value) { return StreamValue::Int(value); }

// One literal case; offset is compared only when expected is empty.
struct LiteralRow {
  const char* name;
  std::string text;
  std::optional<StreamValue> expected;  // none: refused
  std::size_t offset = 0;               // where a refusal is found
};

// Rows print as their names in test output.
void PrintTo(const LiteralRow& row, std::ostream* out) { *out << row.name; }

class LiteralTest : public ::testing::TestWithParam<LiteralRow> {};

TEST_P(LiteralTest, ReadsOrRefuses) {
  const LiteralRow& row = GetParam();
  const LiteralResult result = ParseLiteral(row.text);
  if (row.expected) {
    // On an unexpected refusal, the failure message shows the reason and where it was found.
    ASSERT_TRUE(result.value) << result.reason << " at " << result.offset;
    EXPECT_EQ(*result.value, *row.expected) << formats::PrintStreamValue(*result.value);
  } else {
    // The streamed printout is evaluated only when the check fails, that is when a value came
    // back, so the dereference is reached only then.
    EXPECT_FALSE(result.value) << formats::PrintStreamValue(*result.value);
    // Offsets count bytes from the start of the text; for example, in "('a',,)" the second comma
    // sits at 5.
    EXPECT_EQ(result.offset, row.offset) << result.reason;
    EXPECT_FALSE(result.reason.empty());
  }
}

// Builds dictionaries with keys of any kind, unlike the byte-keyed Dict helper used by the other
// tests.
StreamValue DictOf(std::initializer_list<std::pair<StreamValue, StreamValue>> entries) {
  StreamValue dict = StreamValue::Dict();
  for (const auto& [key, value] : entries) dict.Set(key, value);
  return dict;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LiteralTest,
    ::testing::Values(
        LiteralRow{"FontPair",
                   "(('Courier', 10, 'bold'), {'background': 'lightgrey', 'foreground': 'black', 'relief': 'flat', "
                   "'borderwidth': 1})",
                   StreamValue::Tuple({StreamValue::Tuple({B("Courier"), I(10), B("bold")}),
                                       DictOf({{B("background"), B("lightgrey")},
                                               {B("foreground"), B("black")},
                                               {B("relief"), B("flat")},
                                               {B("borderwidth"), I(1)}})})},
        LiteralRow{"BlanksAndTrailingCommas", " ( 'a' ,\n -3 , ) ", StreamValue::Tuple({B("a"), I(-3)})},
        LiteralRow{"EmptyTupleAndDict", "((), {})", StreamValue::Tuple({StreamValue::Tuple({}), StreamValue::Dict()})},
        LiteralRow{"NestedClosings", "((1,),)", StreamValue::Tuple({StreamValue::Tuple({I(1)})})},
        LiteralRow{"DoubleQuotesAndEscapes", R"("it's\t\x41\101\\\q")", B("it's\tAA\\\\q")},
        LiteralRow{"TextStringEscapes", R"(u'D\xe9mo \u03a9 \U0001f600')",
                   StreamValue::Text("D\xc3\xa9mo \xce\xa9 \xf0\x9f\x98\x80")},
        LiteralRow{"SurrogatePairIsOneCharacter", R"(u'\ud83d\ude00')", StreamValue::Text("\xf0\x9f\x98\x80")},
        LiteralRow{"ByteStringKeepsUEscape", R"('\u0041')", B("\\u0041")},
        LiteralRow{"LaterKeyWins", "{'a': 1, 'a': 2}", DictOf({{B("a"), I(2)}})},
        LiteralRow{"SmallestInteger", "-9223372036854775808", I(INT64_MIN)},
        LiteralRow{"SingleItemWithoutComma", "('Courier')", std::nullopt, 0},
        LiteralRow{"BareWord", "Courier", std::nullopt, 0},
        LiteralRow{"CallIsNoValue", "__import__('os')", std::nullopt, 0},
        LiteralRow{"List", "['a']", std::nullopt, 0},
        LiteralRow{"Float", "1.5", std::nullopt, 1},
        LiteralRow{"HexNumber", "0x10", std::nullopt, 1},
        LiteralRow{"TooLarge", "9223372036854775808", std::nullopt, 0},
        LiteralRow{"Unclosed", "('Courier', 10", std::nullopt, 14},
        LiteralRow{"UnclosedString", "'abc", std::nullopt, 0},
        LiteralRow{"TwoStrings", "'a' 'b'", std::nullopt, 4},
        LiteralRow{"DoubleComma", "('a',,)", std::nullopt, 5},
        LiteralRow{"KeyWithoutColon", "{'a' 1}", std::nullopt, 5},
        LiteralRow{"DictAsKey", "{{}: 1}", std::nullopt, 3},
        LiteralRow{"LoneSurrogate", R"(u'\ud83d')", std::nullopt, 2},
        LiteralRow{"ShortHexEscape", R"('\x4')", std::nullopt, 1},
        LiteralRow{"LineBreakInString", "'a\nb'", std::nullopt, 2}),
    [](const ::testing::TestParamInfo<LiteralRow>& info) { return info.param.name; });

// The minus sign is read together with the digits, so INT64_MIN is accepted while the same digits
// without it are refused.
TEST(LiteralTest, DeepNestingNeedsNoCallStack) {
  const std::size_t depth = 200000;
  const std::string text = std::string(depth, '(') + std::string(depth, ')');
  // "(())" is refused only because "(x)" needs its comma; the walk itself
  // must get there without exhausting the stack.
  EXPECT_FALSE(ParseLiteral(text).value);
  // Builds the same depth as "((1,),)": each level closes with ",)", so every pair of parentheses
  // is a one-element tuple and the whole text is accepted.
  std::string nested;
  for (std::size_t i = 0; i < depth; ++i) nested += "(";
  nested += "1";
  for (std::size_t i = 0; i < depth; ++i) nested += ",)";
  EXPECT_TRUE(ParseLiteral(nested).value);
}

// accepted means that both ParseFontValue and IsFontLiteral take the text; has_attributes means
// that the value carries a dictionary part.
struct FontRow {
  const char* name;
  std::string text;
  bool accepted;
  bool has_attributes;
};

// Rows print as their names in test output.
void PrintTo(const FontRow& row, std::ostream* out) { *out << row.name; }

class FontValueTest : public ::testing::TestWithParam<FontRow> {};

// IsFontLiteral must agree with ParseFontValue on every row; attributes are checked only for
// accepted text.
TEST_P(FontValueTest, StoreAndButtonAgree) {
  const FontRow& row = GetParam();
  const std::optional<FontValue> value = ParseFontValue(row.text);
  EXPECT_EQ(value.has_value(), row.accepted);
  EXPECT_EQ(IsFontLiteral(row.text), row.accepted);
  if (value) {
    EXPECT_EQ(value->attributes.has_value(), row.has_attributes);
  }
}

// Accepted: a lone string or integer, a flat tuple of them, or a pair of such a tuple and a
// dictionary with flat values; an empty dictionary still counts as attributes. Refused: an empty
// tuple, a tuple nested in the font part, a tuple in second place, a tuple as an attribute value,
// and a dictionary on its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, FontValueTest,
    ::testing::Values(FontRow{"TupleWithoutAttributes", "('Courier', 10)", true, false},
                      FontRow{"PairWithNoAttributes", "(('Courier', 10), {})", true, true},
                      FontRow{"ChooserAnswer",
                              "(('DejaVu Sans', 12, 'bold', 'italic'), {'background': 'lightgrey', "
                              "'foreground': 'black', 'relief': 'flat', 'borderwidth': 1})",
                              true, true},
                      FontRow{"LoneFamily", "'Courier'", true, false},
                      FontRow{"LoneNumber", "10", true, false},
                      FontRow{"EmptyTuple", "()", false, false},
                      FontRow{"NestedTupleIsNoFont", "('a', ('b',))", false, false},
                      FontRow{"PairWithTupleAttributes", "(('a',), ('b',))", false, false},
                      FontRow{"AttributeHoldingATuple", "(('a',), {'relief': ('flat',)})", false, false},
                      FontRow{"DictionaryAlone", "{'family': 'a'}", false, false}),
    [](const ::testing::TestParamInfo<FontRow>& info) { return info.param.name; });

// A family with a non-ASCII character and single quotes is printed as a u string in double quotes
// with a \x escape, and reading the printout back must give the same choice.
TEST(FontChoiceTest, PrintedChoiceReadsBackToTheSameChoice) {
  const FontChoice choice{.family = "D\xc3\xa9jaVu 'Sans'",
                          .size = 12,
                          .styles = {"bold", "underline"},
                          .attributes = {{"background", "#ff0000"}, {"relief", "ridge"}, {"borderwidth", "3"}}};
  const std::string printed = PrintFontChoice(choice);
  // Every printed byte must be below 0x80.
  for (const char c : printed) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << printed;
  // The borderwidth string is printed as a bare integer, yet it reads back as the same string, as
  // the attribute comparison below requires.
  EXPECT_EQ(printed,
            "((u\"D\\xe9jaVu 'Sans'\", 12, 'bold', 'underline'), {'background': '#ff0000', 'relief': 'ridge', "
            "'borderwidth': 3})");
  const std::optional<FontValue> value = ParseFontValue(printed);
  ASSERT_TRUE(value);
  const std::optional<FontChoice> back = ChoiceOf(*value);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->family, choice.family);
  EXPECT_EQ(back->size, choice.size);
  EXPECT_EQ(back->styles, choice.styles);
  EXPECT_EQ(back->attributes, choice.attributes);
}

// Styles are lowercased and kept in the order given; only the second element is tried as a size,
// so a 16 later in the tuple is not taken as one.
TEST(FontChoiceTest, StylesAreReadInAnyCaseAndKeptInTheirOrder) {
  const std::optional<FontValue> value = ParseFontValue("('Helvetica', 'ITALIC', 16, 'Bold')");
  ASSERT_TRUE(value);
  const std::optional<FontChoice> choice = ChoiceOf(*value);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->family, "Helvetica");
  EXPECT_EQ(choice->size, std::nullopt);  // the second element is no size
  EXPECT_EQ(choice->styles, (std::vector<std::string>{"bold", "italic"}));
  // A tuple whose first element is a number has no family, so ChoiceOf gives nothing.
  EXPECT_FALSE(ChoiceOf(*ParseFontValue("(10, 'Courier')")));
}

// Byte strings stay host bytes until ChoiceOf converts them with the function it is given, here a
// byte-by-byte mapping to two-byte sequences.
TEST(FontChoiceTest, ByteStringsAreHostBytes) {
  const std::optional<FontValue> value = ParseFontValue(R"(('Caf\xe9', 9))");
  ASSERT_TRUE(value);
  const auto latin1 = [](std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      // Bytes below 0x80 pass through unchanged; others become two bytes, for example 0xE9 gives
      // 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
      if (byte < 0x80) {
        out += c;
      } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return out;
  };
  EXPECT_EQ(ChoiceOf(*value, latin1)->family, "Caf\xc3\xa9");
}

}  // namespace
}  // namespace vantrel::prefs
