// Opcode and operand rules of the object stream reader, one named row per
// quirk: what a stream decodes to (in the printed form), or how it fails.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "formats/object_stream.h"
#include "formats/stream_print.h"

namespace vantrel::formats {
namespace {

using namespace std::string_view_literals;

// One decode case: the name becomes the test name, the stream is the input, and printed is the
// exact text that PrintStreamValue must give.
struct DecodeRow {
  const char* name;
  // A string_view carries its length, so streams that hold zero bytes, such as \x8a\x00, are kept
  // whole where a C string would stop at the first zero.
  std::string_view stream;
  std::string_view printed;
};

// Rows print as their names in test output.
void PrintTo(const DecodeRow& row, std::ostream* out) { *out << row.name; }

class ReadDecodes : public ::testing::TestWithParam<DecodeRow> {};

// Comparing the printed text also checks kinds that print apart, such as True against 1 and u'a'
// against 'a'.
TEST_P(ReadDecodes, GivesThePrintedValue) {
  const DecodeRow& row = GetParam();
  EXPECT_EQ(PrintStreamValue(ReadObjectStream(row.stream)), row.printed);
}

// Integer lines read 01 and 00 as True and False but 1 and 0 as integers, and take their base from
// the prefix, so I017 is octal 15 and I0x1f is 31. Long lines are decimal only. Quoted byte
// strings take octal escapes of at most three digits, modulo 256: \101 is A, \777 is 511 % 256 =
// 0xff, and \1012 is A followed by 2. In text lines only an odd run of backslashes starts an
// escape.
const DecodeRow kDecodeRows[] = {
    {"NoValue", "N."sv, "None"sv},
    {"IntDecimal", "I42\n."sv, "42"sv},
    {"IntNegative", "I-7\n."sv, "-7"sv},
    {"IntLine01IsTrue", "I01\n."sv, "True"sv},
    {"IntLine00IsFalse", "I00\n."sv, "False"sv},
    {"IntLine1IsOne", "I1\n."sv, "1"sv},
    {"IntLine0IsZero", "I0\n."sv, "0"sv},
    {"IntHexAutoBase", "I0x1f\n."sv, "31"sv},
    {"IntHexUpperPrefix", "I0X1F\n."sv, "31"sv},
    {"IntOctalAutoBase", "I017\n."sv, "15"sv},
    {"IntExplicitPlus", "I+5\n."sv, "5"sv},
    {"IntNegativeHex", "I-0x10\n."sv, "-16"sv},
    {"IntBeyond32Bits", "I4294967296\n."sv, "4294967296"sv},
    {"IntSmallest64", "I-9223372036854775808\n."sv, "-9223372036854775808"sv},
    {"IntLargest64", "I9223372036854775807\n."sv, "9223372036854775807"sv},
    {"LongWithSuffix", "L12345678901L\n."sv, "12345678901"sv},
    {"LongWithoutSuffix", "L-5\n."sv, "-5"sv},
    {"LongLeadingZeros", "L0000000000000000000000000012L\n."sv, "12"sv},
    {"FloatDecimal", "F0.10000000000000001\n."sv, "0.10000000000000001"sv},
    {"FloatExponent", "F1e+100\n."sv, "1e+100"sv},
    {"FloatWholeNumber", "F3\n."sv, "3"sv},
    {"FloatPlusSign", "F+1.5\n."sv, "1.5"sv},
    {"FloatInfinity", "Finf\n."sv, "inf"sv},
    {"FloatNegativeZero", "F-0\n."sv, "-0"sv},
    {"BinaryFloatBigEndian", "G\x40\x08\x00\x00\x00\x00\x00\x00."sv, "3"sv},
    {"ByteStringSingleQuotes", "S'abc'\n."sv, "'abc'"sv},
    {"ByteStringDoubleQuotes", "S\"it's\"\n."sv, "\"it's\""sv},
    {"ByteStringTabAndNewlineEscapes", "S'a\\tb\\n'\n."sv, "'a\\tb\\n'"sv},
    {"ByteStringBellBackspaceFormfeedVtab", "S'\\a\\b\\f\\v\\r'\n."sv, "'\\x07\\x08\\x0c\\x0b\\r'"sv},
    {"ByteStringOctalModulo256", "S'\\101\\0\\777'\n."sv, "'A\\x00\\xff'"sv},
    {"ByteStringOctalStopsAtThreeDigits", "S'\\1012'\n."sv, "'A2'"sv},
    {"ByteStringHexEscape", "S'\\xb5'\n."sv, "'\\xb5'"sv},
    {"ByteStringEscapedQuotes", "S'\\'\\\"'\n."sv, "'\\'\"'"sv},
    {"ByteStringUnknownEscapeKept", "S'\\q'\n."sv, "'\\\\q'"sv},
    {"ByteStringTrailingBlanksAndCrDropped", "S'ab' \t\r\n."sv, "'ab'"sv},
    {"ByteStringEmpty", "S''\n."sv, "''"sv},
    {"ByteStringRawHighByte", "S'\xe9'\n."sv, "'\\xe9'"sv},
    {"TextRawLatin1AndEscape", "VD\xe9mo \\u03a9\n."sv, "u'D\\xe9mo \\u03a9'"sv},
    {"TextEscapeEqualsRawByte", "V\\u00e9\n."sv, "u'\\xe9'"sv},
    {"TextEvenBackslashRunIsLiteral", "V\\\\u0041\n."sv, "u'\\\\\\\\u0041'"sv},
    {"TextOddBackslashRunEscapes", "V\\\\\\u0041\n."sv, "u'\\\\\\\\A'"sv},
    {"TextLoneBackslashBeforeOtherLetter", "Va\\nb\n."sv, "u'a\\\\nb'"sv},
    {"TextSurrogatePairJoins", "V\\ud83d\\ude00\n."sv, "u'\\U0001f600'"sv},
    {"TextLongEscape", "V\\U0001F600\n."sv, "u'\\U0001f600'"sv},
    {"TextBackslashEscape", "Va\\u005cb\n."sv, "u'a\\\\b'"sv},
    {"BinaryByte", "K\xff."sv, "255"sv},
    {"BinaryTwoBytes", "M\x2c\x01."sv, "300"sv},
    {"BinaryFourBytesSigned", "J\xff\xff\xff\xff."sv, "-1"sv},
    {"BinaryShortBytes", "U\x03" "abc."sv, "'abc'"sv},
    {"BinaryLongBytes", "T\x02\x00\x00\x00hi."sv, "'hi'"sv},
    {"BinaryUtf8Text", "X\x02\x00\x00\x00\xc3\xa9."sv, "u'\\xe9'"sv},
    {"EmptyTupleOpcode", ")."sv, "()"sv},
    {"EmptyListOpcode", "]."sv, "[]"sv},
    {"EmptyDictOpcode", "}."sv, "{}"sv},
    {"TupleFromMark", "(I1\nI2\nt."sv, "(1, 2)"sv},
    {"TupleOfOneOpcode", "N\x85."sv, "(None,)"sv},
    {"TupleOfTwoOpcode", "NK\x01\x86."sv, "(None, 1)"sv},
    {"TupleOfThreeOpcode", "NNN\x87."sv, "(None, None, None)"sv},
    {"TrueOpcode", "\x88."sv, "True"sv},
    {"FalseOpcode", "\x89."sv, "False"sv},
    {"LongOneByteLengthZero", "\x8a\x00."sv, "0"sv},
    {"LongOneByteLength", "\x8a\x02\xff\x00."sv, "255"sv},
    {"LongNegative", "\x8a\x01\xff."sv, "-1"sv},
    {"LongNineBytesSignExtension", "\x8a\x09\x00\x00\x00\x00\x00\x00\x00\x80\xff."sv,
     "-9223372036854775808"sv},
    {"LongFourByteLength", "\x8b\x02\x00\x00\x00\x00\x01."sv, "256"sv},
    {"ListFromMark", "(I1\nI2\nl."sv, "[1, 2]"sv},
    {"ListAppend", "(lp1\nI1\na."sv, "[1]"sv},
    {"ListAppendRun", "](K\x01K\x02" "e."sv, "[1, 2]"sv},
    {"ListEmptyAppendRun", "](e."sv, "[]"sv},
    {"DictFromMark", "(S'a'\nI1\nd."sv, "{'a': 1}"sv},
    {"DictFromMarkDropsUnpairedValue", "(I1\nI2\nI3\nd."sv, "{1: 2}"sv},
    {"DictSetKeepsFirstPlaceTakesLastValue", "(dS'a'\nI1\nsS'b'\nI2\nsS'a'\nI3\ns."sv,
     "{'a': 3, 'b': 2}"sv},
    {"DictSetRun", "}(U\x01" "aK\x01U\x01" "bK\x02u."sv, "{'a': 1, 'b': 2}"sv},
    {"DictEmptyRunOfOtherWriters", "}(U\x01" "aK\x01u(u."sv, "{'a': 1}"sv},
    {"DictSetRunDropsUnpairedValue", "}(K\x01K\x02K\x03u."sv, "{1: 2}"sv},
    {"DictTupleKey", "}(NN\x86K\x01u."sv, "{(None, None): 1}"sv},
    {"DictKeysOfDifferentKindsDiffer", "}(U\x01" "aK\x01X\x01\x00\x00\x00" "aK\x02\x88K\x03K\x01K\x04u."sv,
     "{'a': 1, u'a': 2, True: 3, 1: 4}"sv},
    {"MemoFetchSharesItem", "(lp1\nI1\naI2\n\x86" "0g1\n."sv, "[1]"sv},
    {"MemoNumberingFromZero", "U\x02hiq\x00h\x00\x86."sv, "('hi', 'hi')"sv},
    {"MemoLargestIndex", "Nr\xff\xff\xff\x7fj\xff\xff\xff\x7f\x86."sv, "(None, None)"sv},
    {"MemoIndexReused", "I1\np5\nI2\np5\ng5\n."sv, "2"sv},
    {"MemoFarIndexThenDenseFill", "I1\np5000\nI2\np1\ng5000\n."sv, "1"sv},
    {"MemoFarStringIndexThenDenseFill", "U\x02" "abr\x88\x13\x00\x00U\x02" "cdq\x01j\x88\x13\x00\x00."sv, "'ab'"sv},
    {"SelfHoldingList", "(lp1\ng1\na."sv, "[[...]]"sv},
    {"SelfHoldingDict", "(dp1\nS'me'\ng1\ns."sv, "{'me': {...}}"sv},
    {"TupleInsideItsOwnList", "(lp1\n(g1\ntp2\na."sv, "[([...],)]"sv},
    {"PopDiscardsTopValue", "NI1\n0."sv, "None"sv},
    {"PopDiscardsMarkOnTop", "N(0."sv, "None"sv},
    {"PopMarkDiscardsValuesAndMark", "N(I1\nI2\n1."sv, "None"sv},
    {"DupPushesSameValue", "(I5\n2t."sv, "(5, 5)"sv},
    {"VersionHeaderTwo", "\x80\x02N."sv, "None"sv},
    {"VersionHeaderZeroMidStream", "N\x80\x00."sv, "None"sv},
    {"TextAndBinaryOpcodesMixed", "(lK\x05" "aU\x02hiaS'x'\na."sv, "[5, 'hi', 'x']"sv},
    {"BytesAfterEndIgnored", "N.garbage\xff"sv, "None"sv},
    {"ValuesBelowResultDropped", "I1\n(I2\n."sv, "2"sv},
};

// Setting a key that is already present keeps its first place and takes the last value, so a=1,
// b=2, a=3 gives {'a': 3, 'b': 2}. An unpaired value before d or u is dropped. True and 1 are
// distinct keys. A later store at an index replaces the earlier one, and a far index such as 5000
// stays reachable after index 1 is filled. Each test is named by its row name, which gtest
// requires to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Opcodes, ReadDecodes, ::testing::ValuesIn(kDecodeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// One refusal case: the stream must throw an ObjectStreamError of this kind at this offset.
struct FailRow {
  const char* name;
  std::string_view stream;
  StreamErrorKind kind;
  // The offset is the byte of the opcode being run when the error arises, or the data length when
  // the data ends before an opcode. So N\x8c fails at 1, N alone at 1, and I12, whose line is cut,
  // at 0.
  std::size_t offset;
};

// Rows print as their names in test output.
void PrintTo(const FailRow& row, std::ostream* out) { *out << row.name; }

class ReadFails : public ::testing::TestWithParam<FailRow> {};

// Each row must throw. FAIL() returns from the test when nothing is thrown.
TEST_P(ReadFails, WithKindAndOffset) {
  const FailRow& row = GetParam();
  try {
    ReadObjectStream(row.stream);
    FAIL() << "decoded without error";
  } catch (const ObjectStreamError& error) {
    // On a mismatch the message from what() is printed beside the failed check.
    EXPECT_EQ(error.kind(), row.kind) << error.what();
    EXPECT_EQ(error.offset(), row.offset) << error.what();
  }
}

using K = StreamErrorKind;

// Offsets traced for NestedTupleHoldingDictKeyRefused: } is at 0, ( at 1, N at 2, } at 3, \x86 at
// 4, \x85 at 5, K at 6, its operand at 7 and u at 8. The dict key, two tuples deep, is therefore
// refused by the set run at offset 8. Length fields are signed, so \xfe\xff\xff\xff is -2, and
// memo indices must lie below 2^31 = 2147483648.
const FailRow kFailRows[] = {
    {"EmptyData", ""sv, K::kTruncated, 0},
    {"NoEndOpcode", "N"sv, K::kTruncated, 1},
    {"LineWithoutLf", "I12"sv, K::kTruncated, 0},
    {"BinaryOperandCut", "K"sv, K::kTruncated, 0},
    {"ShortBytesCut", "U\x05" "ab"sv, K::kTruncated, 0},
    {"LongLengthBeyondData", "T\xff\xff\xff\x7f" "abc"sv, K::kTruncated, 0},
    {"TextLengthBeyondData", "X\x00\x00\x00\x10" "abc"sv, K::kTruncated, 0},
    {"NegativeBytesLength", "T\xff\xff\xff\xff."sv, K::kMalformedOperand, 0},
    {"NegativeTextLength", "X\x00\x00\x00\x80."sv, K::kMalformedOperand, 0},
    {"NegativeLongLength", "\x8b\xfe\xff\xff\xff."sv, K::kMalformedOperand, 0},
    {"UnknownOpcode", "\xff"sv, K::kUnknownOpcode, 0},
    {"UnknownOpcodeLater", "N\x8c"sv, K::kUnknownOpcode, 1},
    {"RefusedClassOpcode", "cos\nsystem\n(S'x'\ntR."sv, K::kRefusedOpcode, 0},
    {"RefusedOpcodeAfterValues", "N(c"sv, K::kRefusedOpcode, 2},
    {"IntNotANumber", "Iabc\n."sv, K::kMalformedOperand, 0},
    {"IntBadOctalDigit", "I08\n."sv, K::kMalformedOperand, 0},
    {"IntHexWithoutDigits", "I0x\n."sv, K::kMalformedOperand, 0},
    {"IntEmptyLine", "I\n."sv, K::kMalformedOperand, 0},
    {"IntLeadingBlank", "I 1\n."sv, K::kMalformedOperand, 0},
    {"IntFraction", "I1.5\n."sv, K::kMalformedOperand, 0},
    {"IntBeyond64Bits", "I9223372036854775808\n."sv, K::kMalformedOperand, 0},
    {"IntFarBeyond64Bits", "I-99999999999999999999999999\n."sv, K::kMalformedOperand, 0},
    {"LongEmpty", "L\n."sv, K::kMalformedOperand, 0},
    {"LongDoubleSuffix", "L12LL\n."sv, K::kMalformedOperand, 0},
    {"LongIsDecimalOnly", "L0x10\n."sv, K::kMalformedOperand, 0},
    {"LongBeyond64Bits", "L99999999999999999999L\n."sv, K::kMalformedOperand, 0},
    {"LongOpcodeBeyond64Bits", "\x8a\x09\x00\x00\x00\x00\x00\x00\x00\x00\x01."sv, K::kMalformedOperand, 0},
    {"LongOpcodeSignBitLost", "\x8a\x09\x00\x00\x00\x00\x00\x00\x00\x80\x00."sv, K::kMalformedOperand, 0},
    {"FloatEmpty", "F\n."sv, K::kMalformedOperand, 0},
    {"FloatTrailingGarbage", "F1.5x\n."sv, K::kMalformedOperand, 0},
    {"FloatHexNotDecimal", "F0x1p3\n."sv, K::kMalformedOperand, 0},
    {"FloatOutOfRange", "F1e999\n."sv, K::kMalformedOperand, 0},
    {"ByteStringUnclosed", "S'abc\n."sv, K::kMalformedOperand, 0},
    {"ByteStringMismatchedQuotes", "S'abc\"\n."sv, K::kMalformedOperand, 0},
    {"ByteStringUnquoted", "Sabc\n."sv, K::kMalformedOperand, 0},
    {"ByteStringLoneQuote", "S'\n."sv, K::kMalformedOperand, 0},
    {"ByteStringHexEscapeOneDigit", "S'\\x4'\n."sv, K::kMalformedOperand, 0},
    {"ByteStringBackslashAtEnd", "S'ab\\'\n."sv, K::kMalformedOperand, 0},
    {"TextEscapeTooFewDigits", "V\\u12\n."sv, K::kMalformedOperand, 0},
    {"TextLongEscapeTooFewDigits", "V\\U0001F60\n."sv, K::kMalformedOperand, 0},
    {"TextEscapeNonHexDigit", "V\\u12g4\n."sv, K::kMalformedOperand, 0},
    {"TextLoneHighSurrogate", "V\\ud83dx\n."sv, K::kMalformedOperand, 0},
    {"TextLoneLowSurrogate", "V\\ude00\n."sv, K::kMalformedOperand, 0},
    {"TextBeyondUnicode", "V\\U00110000\n."sv, K::kMalformedOperand, 0},
    {"Utf8InvalidByte", "X\x01\x00\x00\x00\xff."sv, K::kMalformedOperand, 0},
    {"Utf8Overlong", "X\x02\x00\x00\x00\xc0\x80."sv, K::kMalformedOperand, 0},
    {"Utf8Surrogate", "X\x03\x00\x00\x00\xed\xa0\x80."sv, K::kMalformedOperand, 0},
    {"Utf8CutSequence", "X\x01\x00\x00\x00\xc3."sv, K::kMalformedOperand, 0},
    {"MemoIndexNegative", "Np-1\n."sv, K::kMalformedOperand, 1},
    {"MemoIndexNotBelow2To31", "Np2147483648\n."sv, K::kMalformedOperand, 1},
    {"BinaryMemoIndexNotBelow2To31", "Nr\x00\x00\x00\x80."sv, K::kMalformedOperand, 1},
    {"VersionThree", "\x80\x03N."sv, K::kUnsupportedVersion, 0},
    {"EndOnEmptyStack", "."sv, K::kStackUnderflow, 0},
    {"EndWithMarkOnTop", "N(."sv, K::kStackUnderflow, 2},
    {"AppendOnEmptyStack", "a."sv, K::kStackUnderflow, 0},
    {"AppendAcrossMark", "](N"
                         "a."sv,
     K::kStackUnderflow, 3},
    {"TupleWithoutMark", "Nt."sv, K::kStackUnderflow, 1},
    {"ListWithoutMark", "l."sv, K::kStackUnderflow, 0},
    {"AppendRunWithoutMark", "]e."sv, K::kStackUnderflow, 1},
    {"AppendRunWithNothingBelowMark", "(e."sv, K::kStackUnderflow, 1},
    {"SetRunWithNothingBelowMark", "N((u."sv, K::kStackUnderflow, 3},
    {"SetWithTooFewValues", "}N"
                            "s."sv,
     K::kStackUnderflow, 2},
    {"TupleOfThreeOnTwo", "NN\x87."sv, K::kStackUnderflow, 2},
    {"PopOnEmptyStack", "0."sv, K::kStackUnderflow, 0},
    {"PopMarkWithoutMark", "N1."sv, K::kStackUnderflow, 1},
    {"DupOnEmptyStack", "2."sv, K::kStackUnderflow, 0},
    {"MemoStoreOnEmptyStack", "p1\n."sv, K::kStackUnderflow, 0},
    {"MemoStoreWithMarkOnTop", "N(p1\n."sv, K::kStackUnderflow, 2},
    {"AppendToNonList", "NNa."sv, K::kWrongContainer, 2},
    {"AppendToDict", "}Na."sv, K::kWrongContainer, 2},
    {"SetOnNonDict", "NNNs."sv, K::kWrongContainer, 3},
    {"AppendRunToNonList", "N(e."sv, K::kWrongContainer, 2},
    {"SetRunOnNonDict", "N(u."sv, K::kWrongContainer, 2},
    {"ListKeyRefused", "}]Ns."sv, K::kWrongContainer, 3},
    {"DictKeyRefusedInMarkDict", "(}Nd."sv, K::kWrongContainer, 3},
    {"TupleHoldingListKeyRefused", "}]\x85Ns."sv, K::kWrongContainer, 4},
    {"NestedTupleHoldingDictKeyRefused", "}(N}\x86\x85K\x01u."sv, K::kWrongContainer, 8},
    {"FetchNeverStored", "g1\n."sv, K::kUnknownMemoIndex, 0},
    {"BinaryFetchNeverStored", "Nq\x01h\x02."sv, K::kUnknownMemoIndex, 3},
    {"LongFetchNeverStored", "j\xff\xff\xff\x7f."sv, K::kUnknownMemoIndex, 0},
};

// The nine-byte long is little-endian and signed. Ending in 80 ff gives -2^63, which fits, while
// ending in 80 00 gives +2^63 and 00 01 gives 2^64, both past the signed 64-bit range.
INSTANTIATE_TEST_SUITE_P(Refusals, ReadFails, ::testing::ValuesIn(kFailRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is one opcode byte that the reader must refuse.
class RefusedOpcode : public ::testing::TestWithParam<unsigned char> {};

TEST_P(RefusedOpcode, FailsWhateverFollows) {
  // Whatever bytes follow, the refusal is reported at offset 1, the refused byte's own place after
  // the leading N.
  std::string stream = "N";
  stream.push_back(static_cast<char>(GetParam()));
  stream += "os\nsystem\n.";
  try {
    ReadObjectStream(stream);
    FAIL() << "decoded without error";
  } catch (const ObjectStreamError& error) {
    EXPECT_EQ(error.kind(), StreamErrorKind::kRefusedOpcode);
    EXPECT_EQ(error.offset(), 1u);
  }
}

// Test names use the byte's decimal value, so 'c' becomes Byte99 and 0x81 becomes Byte129.
INSTANTIATE_TEST_SUITE_P(Each, RefusedOpcode,
                         ::testing::Values('c', 'i', 'o', 'R', 'b', 'P', 'Q', 0x81, 0x82, 0x83, 0x84),
                         [](const auto& info) { return "Byte" + std::to_string(info.param); });

// Kinds are checked directly because prints can agree across kinds: F3 prints as 3, like an
// integer, yet it is a float equal to 3.0.
TEST(ReadObjectStream, BooleanAndIntegerKindsDiffer) {
  EXPECT_TRUE(ReadObjectStream("I01\n.").is_bool());
  EXPECT_TRUE(ReadObjectStream("I1\n.").is_int());
  EXPECT_TRUE(ReadObjectStream("F3\n.").is_float());
  EXPECT_EQ(ReadObjectStream("F3\n.").AsFloat(), 3.0);
}

// NaN compares unequal to every value, itself included, so it is checked with isnan rather than by
// equality.
TEST(ReadObjectStream, NotANumberReadsBack) {
  const StreamValue value = ReadObjectStream("Fnan\n.");
  ASSERT_TRUE(value.is_float());
  EXPECT_TRUE(std::isnan(value.AsFloat()));
}

TEST(ReadObjectStream, FetchGivesTheSameItemNotACopy) {
  // The list is stored at memo 1 and fetched, so both tuple items are one and the same list.
  const StreamValue value = ReadObjectStream("((lp1\ng1\nt.");
  ASSERT_TRUE(value.is_tuple());
  EXPECT_TRUE(SameItem(value[0], value[1]));
  // Two lists made by separate l opcodes are equal in contents, yet they are not the same item.
  const StreamValue equal_lists = ReadObjectStream("((l(lt.");
  EXPECT_FALSE(SameItem(equal_lists[0], equal_lists[1]));
  EXPECT_EQ(equal_lists[0], equal_lists[1]);
}

TEST(ReadObjectStream, SelfHoldingListHoldsItself) {
  // Through the memo fetch, the list's single item is the list itself.
  const StreamValue value = ReadObjectStream("(lp1\ng1\na.");
  ASSERT_TRUE(value.is_list());
  ASSERT_EQ(value.size(), 1u);
  EXPECT_TRUE(SameItem(value, value[0]));
}

TEST(ReadObjectStream, ErrorMessageNamesReasonAndOffset) {
  try {
    // The unknown byte 0xff sits at offset 2, after two N opcodes. The check looks for the phrase
    // anywhere in what(), so the message may carry more text.
    ReadObjectStream("NN\xff");
    FAIL();
  } catch (const ObjectStreamError& error) {
    EXPECT_NE(std::string(error.what()).find("unknown opcode at byte 2"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace vantrel::formats
