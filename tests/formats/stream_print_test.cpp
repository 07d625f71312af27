// The printed form, one row per kind and quirk.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/object_stream.h"
#include "formats/stream_print.h"

namespace vantrel::formats {
namespace {

using V = StreamValue;

// A value and the exact text PrintStreamValue must give for it; name labels the generated test.
struct PrintRow {
  const char* name;
  V value;
  const char* printed;
};

// Rows print as their names in test output.
void PrintTo(const PrintRow& row, std::ostream* out) { *out << row.name; }

class Printed : public ::testing::TestWithParam<PrintRow> {};

TEST_P(Printed, Form) { EXPECT_EQ(PrintStreamValue(GetParam().value), GetParam().printed); }

// A tuple holding a tuple and a dict. The dict prints in the order its keys were set, background
// before borderwidth.
V FontValue() {
  V attributes = V::Dict();
  attributes.Set(V::Bytes("background"), V::Bytes("lightgrey"));
  attributes.Set(V::Bytes("borderwidth"), V::Int(1));
  return V::Tuple({V::Tuple({V::Bytes("Courier"), V::Int(10), V::Bytes("bold")}), attributes});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Printed,
    ::testing::Values(
        PrintRow{"NoValue", V(), "None"},
        PrintRow{"True", V::Bool(true), "True"},
        PrintRow{"False", V::Bool(false), "False"},
        PrintRow{"NegativeInt", V::Int(-12), "-12"},
        PrintRow{"FloatWhole", V::Float(3.0), "3"},
        PrintRow{"FloatSeventeenDigits", V::Float(0.1), "0.10000000000000001"},
        PrintRow{"FloatExponent", V::Float(1e-5), "1.0000000000000001e-05"},
        PrintRow{"FloatInfinity", V::Float(-INFINITY), "-inf"},
        PrintRow{"BytesPlain", V::Bytes("abc"), "'abc'"},
        PrintRow{"BytesWithSingleQuote", V::Bytes("it's"), "\"it's\""},
        PrintRow{"BytesWithBothQuotes", V::Bytes("'\""), "'\\'\"'"},
        PrintRow{"BytesEscapes", V::Bytes("\t\n\r\\\x01\xb5"), "'\\t\\n\\r\\\\\\x01\\xb5'"},
        PrintRow{"TextAscii", V::Text("ab"), "u'ab'"},
        PrintRow{"TextLatin1", V::Text("D\xc3\xa9mo"), "u'D\\xe9mo'"},
        PrintRow{"TextBmp", V::Text("\xce\xa9"), "u'\\u03a9'"},
        PrintRow{"TextAstral", V::Text("\xf0\x9f\x98\x80"), "u'\\U0001f600'"},
        PrintRow{"TextControlAndDelete", V::Text("\t\x7f"), "u'\\t\\x7f'"},
        PrintRow{"TextQuoteChoice", V::Text("it's"), "u\"it's\""},
        PrintRow{"EmptyTuple", V::Tuple(std::vector<V>{}), "()"},
        PrintRow{"TupleOfOne", V::Tuple({V::Int(1)}), "(1,)"},
        PrintRow{"TupleOfTwo", V::Tuple({V::Int(1), V::Bytes("a")}), "(1, 'a')"},
        PrintRow{"EmptyList", V::List(), "[]"},
        PrintRow{"ListOfOne", V::List({V::Int(1)}), "[1]"},
        PrintRow{"NestedList", V::List({V::List(), V::List({V()})}), "[[], [None]]"},
        PrintRow{"EmptyDict", V::Dict(), "{}"},
        PrintRow{"FontValue", FontValue(),
                 "(('Courier', 10, 'bold'), {'background': 'lightgrey', 'borderwidth': 1})"},
        PrintRow{"SharedNotCyclicPrintedTwice",
                 [] {
                   // The same list placed twice is shared but not a cycle, so it prints in full
                   // both times.
                   const V shared = V::List({V::Int(1)});
                   return V::Tuple({shared, shared});
                 }(),
                 "([1], [1])"},
        PrintRow{"SelfHoldingList", ReadObjectStream("(lp1\ng1\na."), "[[...]]"},
        PrintRow{"SelfHoldingDict", ReadObjectStream("(dp1\nS'me'\ng1\ns."), "{'me': {...}}"},
        PrintRow{"TupleMetInsideItself", ReadObjectStream("(lp1\n(g1\ntp2\nag2\n."), "([(...)],)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The full text is exactly 20 characters long, so a limit of 20 still returns it and a limit of 19
// returns no value.
TEST(PrintStreamValueWithin, GivesUpPastTheLimit) {
  const V value = V::List({V::Bytes("abcdef"), V::Bytes("ghijkl")});
  EXPECT_EQ(PrintStreamValueWithin(value, 100), "['abcdef', 'ghijkl']");
  EXPECT_EQ(PrintStreamValueWithin(value, 20), "['abcdef', 'ghijkl']");
  EXPECT_FALSE(PrintStreamValueWithin(value, 19).has_value());
}

}  // namespace
}  // namespace vantrel::formats
