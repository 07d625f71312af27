// What the writer produces in both forms, byte for byte, and that what it
// writes reads back as the same value with the same sharing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "formats/object_stream.h"
#include "formats/stream_print.h"

namespace vantrel::formats {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using V = StreamValue;

struct WriteRow {
  const char* name;
  // Builds a fresh value on each call; a row that needs sharing builds it inside the lambda, so
  // every test gets its own copy of the structure.
  std::function<StreamValue()> make;
  std::string_view text;
  // Expected binary form. Floats are `G` plus eight big-endian IEEE-754 bytes (3.0 is 40 08 00 00
  // 00 00 00 00). Byte strings are `U` plus a one-byte length. Text is `X` plus a four-byte
  // little-endian length and the UTF-8 bytes.
  std::string_view binary;
};

// Rows print as their names in test output.
void PrintTo(const WriteRow& row, std::ostream* out) { *out << row.name; }

class WriteForms : public ::testing::TestWithParam<WriteRow> {};

TEST_P(WriteForms, TextForm) {
  const WriteRow& row = GetParam();
  EXPECT_EQ(WriteObjectStream(row.make(), StreamForm::kText), row.text);
}

TEST_P(WriteForms, BinaryForm) {
  const WriteRow& row = GetParam();
  EXPECT_EQ(WriteObjectStream(row.make(), StreamForm::kBinary), row.binary);
}

// The same expected bytes are fed to the reader, so each row checks reading against exactly what
// the writer must emit.
TEST_P(WriteForms, BothFormsReadBackEqual) {
  const WriteRow& row = GetParam();
  const StreamValue value = row.make();
  EXPECT_EQ(ReadObjectStream(row.text), value);
  EXPECT_EQ(ReadObjectStream(row.binary), value);
}

// Int rows sit on each width boundary. In binary, 0 to 255 take `K` plus one byte. Up to 65535
// take `M` plus two little-endian bytes: 300 is 0x012C, giving 2c 01. Signed 32-bit values take
// `J`: 70000 is 0x00011170, giving 70 11 01 00, and -1 gives four ff bytes. Beyond 32 bits, both
// forms fall back to the text `L...L` line. Booleans are I01/I00 in both forms, so they stay
// distinct from Int(0).
const WriteRow kWriteRows[] = {
    {"NoValue", [] { return V(); }, "N."sv, "N."sv},
    {"True", [] { return V::Bool(true); }, "I01\n."sv, "I01\n."sv},
    {"False", [] { return V::Bool(false); }, "I00\n."sv, "I00\n."sv},
    {"ZeroIsNotFalse", [] { return V::Int(0); }, "I0\n."sv, "K\x00."sv},
    {"ByteSizedInt", [] { return V::Int(255); }, "I255\n."sv, "K\xff."sv},
    {"TwoByteInt", [] { return V::Int(300); }, "I300\n."sv, "M\x2c\x01."sv},
    {"LargestTwoByteInt", [] { return V::Int(65535); }, "I65535\n."sv, "M\xff\xff."sv},
    {"FourByteInt", [] { return V::Int(70000); }, "I70000\n."sv, "J\x70\x11\x01\x00."sv},
    {"NegativeInt", [] { return V::Int(-1); }, "I-1\n."sv, "J\xff\xff\xff\xff."sv},
    {"Smallest32BitInt", [] { return V::Int(-2147483648LL); }, "I-2147483648\n."sv, "J\x00\x00\x00\x80."sv},
    {"Beyond32BitsUsesLong", [] { return V::Int(2147483648LL); }, "L2147483648L\n."sv, "L2147483648L\n."sv},
    {"NegativeBeyond32Bits", [] { return V::Int(-2147483649LL); }, "L-2147483649L\n."sv, "L-2147483649L\n."sv},
    {"FloatWhole", [] { return V::Float(3.0); }, "F3\n."sv, "G\x40\x08\x00\x00\x00\x00\x00\x00."sv},
    {"FloatSeventeenDigits", [] { return V::Float(0.1); }, "F0.10000000000000001\n."sv,
     "G\x3f\xb9\x99\x99\x99\x99\x99\x9a."sv},
    {"FloatSmallUsesExponent", [] { return V::Float(1e-5); }, "F1.0000000000000001e-05\n."sv,
     "G\x3e\xe4\xf8\xb5\x88\xe3\x68\xf1."sv},
    {"FloatLargeUsesExponent", [] { return V::Float(1e17); }, "F1e+17\n."sv,
     "G\x43\x76\x34\x57\x85\xd8\xa0\x00."sv},
    {"FloatNegativeZero", [] { return V::Float(-0.0); }, "F-0\n."sv, "G\x80\x00\x00\x00\x00\x00\x00\x00."sv},
    {"OneByteStringHasNoMemo", [] { return V::Bytes("5"); }, "S'5'\n."sv, "U\x01" "5."sv},
    {"EmptyStringHasNoMemo", [] { return V::Bytes(""); }, "S''\n."sv, "U\x00."sv},
    {"TwoByteStringHasMemo", [] { return V::Bytes("ab"); }, "S'ab'\np1\n."sv, "U\x02" "abq\x01."sv},
    {"SingleQuoteOnlyUsesDoubleQuotes", [] { return V::Bytes("it's"); }, "S\"it's\"\np1\n."sv,
     "U\x04it'sq\x01."sv},
    {"BothQuotesEscapeSingle", [] { return V::Bytes("it's \"x\""); }, "S'it\\'s \"x\"'\np1\n."sv,
     "U\x08it's \"x\"q\x01."sv},
    {"HighByteAndTab", [] { return V::Bytes("\xb5\t"); }, "S'\\xb5\\t'\np1\n."sv, "U\x02\xb5\tq\x01."sv},
    {"ControlBytesAndBackslash", [] { return V::Bytes("\x01\r\n\\\x7f"sv); },
     "S'\\x01\\r\\n\\\\\\x7f'\np1\n."sv, "U\x05\x01\r\n\\\x7fq\x01."sv},
    {"OneCharacterTextHasNoMemo", [] { return V::Text("\xc3\xa9"); }, "V\xe9\n."sv,
     "X\x02\x00\x00\x00\xc3\xa9."sv},
    {"TextBackslashAndNewline", [] { return V::Text("a\\b\n"); }, "Va\\u005cb\\u000a\np1\n."sv,
     "X\x04\x00\x00\x00" "a\\b\nq\x01."sv},
    {"TextAboveFfff", [] { return V::Text("\xf0\x9f\x98\x80"); }, "V\\ud83d\\ude00\n."sv,
     "X\x04\x00\x00\x00\xf0\x9f\x98\x80."sv},
    {"TextTitleOfWorkedExample", [] { return V::Text("D\xc3\xa9mo \xce\xa9"); },
     "VD\xe9mo \\u03a9\np1\n."sv, "X\x08\x00\x00\x00" "D\xc3\xa9mo \xce\xa9q\x01."sv},
    {"EmptyTuple", [] { return V::Tuple(std::vector<V>{}); }, "(t."sv, ")."sv},
    {"TupleOfOne", [] { return V::Tuple({V::Int(1)}); }, "(I1\ntp1\n."sv, "(K\x01tq\x01."sv},
    {"EmptyList", [] { return V::List(); }, "(lp1\n."sv, "]q\x01."sv},
    {"ListOfOneWithoutMark", [] { return V::List({V::Int(1)}); }, "(lp1\nI1\na."sv, "]q\x01K\x01" "a."sv},
    {"ListOfTwoAsRun", [] { return V::List({V::Int(1), V::Int(2)}); }, "(lp1\nI1\naI2\na."sv,
     "]q\x01(K\x01K\x02" "e."sv},
    {"EmptyDict", [] { return V::Dict(); }, "(dp1\n."sv, "}q\x01."sv},
    {"DictOfOneEntry",
     [] {
       // One entry is written as key, value, `s`, with no mark.
       V dict = V::Dict();
       dict.Set(V::Bytes("a"), V::Int(1));
       return dict;
     },
     "(dp1\nS'a'\nI1\ns."sv, "}q\x01U\x01" "aK\x01s."sv},
    {"DictOfTwoEntriesAsRun",
     [] {
       // Two or more entries form a run: text still ends each with `s`, but binary wraps them in a
       // mark closed by one `u`.
       V dict = V::Dict();
       dict.Set(V::Bytes("a"), V::Int(1));
       dict.Set(V::Bytes("b"), V::Int(2));
       return dict;
     },
     "(dp1\nS'a'\nI1\nsS'b'\nI2\ns."sv, "}q\x01(U\x01" "aK\x01U\x01" "bK\x02u."sv},
    {"SharedListFetched",
     [] {
       // Both elements are one item, so the second is a fetch of memo 2 (g2 in text, h\x02 in
       // binary).
       const V shared = V::List();
       return V::List({shared, shared});
     },
     "(lp1\n(lp2\nag2\na."sv, "]q\x01(]q\x02h\x02" "e."sv},
    {"EqualListsNotShared", [] { return V::List({V::List(), V::List()}); }, "(lp1\n(lp2\na(lp3\na."sv,
     "]q\x01(]q\x02]q\x03" "e."sv},
    {"SharedStringFetched",
     [] {
       // A string of two or more bytes gets a memo store, so its second use is written as fetch g1
       // / h\x01.
       const V word = V::Bytes("SMR");
       return V::Tuple({word, word});
     },
     "(S'SMR'\np1\ng1\ntp2\n."sv, "(U\x03SMRq\x01h\x01tq\x02."sv},
    {"SharedOneCharacterStringWrittenInFull",
     [] {
       // One-byte strings never get a memo store, so even a shared one is written in full each
       // time.
       const V letter = V::Bytes("5");
       return V::Tuple({letter, letter});
     },
     "(S'5'\nS'5'\ntp1\n."sv, "(U\x01" "5U\x01" "5tq\x01."sv},
    {"SharedEmptyTupleWrittenInFull",
     [] {
       // An empty tuple gets no memo store either (`(t` in text, `)` in binary), so it is repeated
       // rather than fetched.
       const V empty = V::Tuple(std::vector<V>{});
       return V::List({empty, empty});
     },
     "(lp1\n(ta(ta."sv, "]q\x01())e."sv},
};

INSTANTIATE_TEST_SUITE_P(Values, WriteForms, ::testing::ValuesIn(kWriteRows),
                         [](const auto& info) { return std::string(info.param.name); });


// Lengths of 256 and up switch from `U` with one length byte to `T` with four little-endian bytes
// (256 is 00 01 00 00), while 255 still fits as U\xff.
TEST(WriteObjectStream, ByteStringFrom256BytesUsesFourByteLength) {
  const std::string bytes(256, 'z');
  EXPECT_EQ(WriteObjectStream(V::Bytes(bytes), StreamForm::kBinary),
            "T\x00\x01\x00\x00"s + bytes + "q\x01.");
  EXPECT_EQ(WriteObjectStream(V::Bytes(std::string(255, 'z')), StreamForm::kBinary),
            "U\xff"s + std::string(255, 'z') + "q\x01.");
}

TEST(WriteObjectStream, Memo256UsesFourByteStoreAndFetch) {
  // Entry 1 is the list, so its element 254 gets entry 256.
  std::vector<V> items;
  for (int i = 0; i < 300; ++i) items.push_back(V::Bytes("s" + std::to_string(i)));
  // Appending element 254 again makes element 300 the same item, so the writer emits a fetch of
  // entry 256 instead of a second copy.
  items.push_back(items[254]);
  const V list = V::List(items);
  const std::string binary = WriteObjectStream(list, StreamForm::kBinary);
  // Entry 256 no longer fits a one-byte `q`, so the store becomes `r` with four bytes. Element 253
  // is entry 255 and still takes q\xff.
  EXPECT_NE(binary.find("U\x04s254r\x00\x01\x00\x00"s), std::string::npos);
  EXPECT_NE(binary.find("U\x04s253q\xff"s), std::string::npos);
  // The last seven bytes are the four-byte fetch `j` plus its index, then the run's `e` and the
  // stop.
  EXPECT_EQ(binary.substr(binary.size() - 7), "j\x00\x01\x00\x00" "e."s);
  const std::string text = WriteObjectStream(list, StreamForm::kText);
  EXPECT_NE(text.find("S's254'\np256\n"), std::string::npos);
  // In text, memo numbers are plain decimals, so the same fetch is just g256 followed by an
  // append.
  EXPECT_EQ(text.substr(text.size() - 8), "ag256\na.");
  for (const std::string& stream : {binary, text}) {
    const V back = ReadObjectStream(stream);
    EXPECT_EQ(back, list);
    EXPECT_TRUE(SameItem(back[254], back[300]));
    EXPECT_FALSE(SameItem(back[253], back[254]));
  }
}

TEST(WriteObjectStream, BinaryRunsHoldAtMostAThousand) {
  // A binary run holds at most 1000 elements. Of 1001 elements, the leftover one is appended alone
  // with `a`, and 2002 elements give two full runs plus a run of two.
  EXPECT_EQ(WriteObjectStream(V::List(std::vector<V>(1001)), StreamForm::kBinary),
            "]q\x01(" + std::string(1000, 'N') + "eNa.");
  EXPECT_EQ(WriteObjectStream(V::List(std::vector<V>(1000)), StreamForm::kBinary),
            "]q\x01(" + std::string(1000, 'N') + "e.");
  EXPECT_EQ(WriteObjectStream(V::List(std::vector<V>(2002)), StreamForm::kBinary),
            "]q\x01(" + std::string(1000, 'N') + "e(" + std::string(1000, 'N') + "e(NNe.");
  V dict = V::Dict();
  for (int i = 0; i < 1001; ++i) dict.Set(V::Int(i), V());
  std::string expected = "}q\x01(";
  for (int i = 0; i < 1000; ++i) {
    // Keys 0 to 255 take `K`, and larger keys take `M` with the low byte first.
    expected += i < 256 ? "K"s + static_cast<char>(i) : "M"s + static_cast<char>(i & 0xFF) + static_cast<char>(i >> 8);
    expected += 'N';
  }
  // The 1001st entry, key 1000 (0x03E8, so e8 03), falls outside the first run and is set alone
  // with `s`.
  expected += "uM\xe8\x03Ns.";
  EXPECT_EQ(WriteObjectStream(dict, StreamForm::kBinary), expected);
}

// The session plan payload of the text form's worked example, entries in the
// example's order.
V WorkedTextPayload() {
  V payload = V::Dict();
  payload.Set(V::Bytes("TITLE"), V::Bytes("Demo"));
  payload.Set(V::Bytes("LAYOUT"), V::Bytes("5"));
  payload.Set(V::Bytes("PCLASS"), V::Bytes("SMR"));
  payload.Set(V::Bytes("STAGE"), V::List({V::Bytes("first line\n"), V::Bytes("it's done\n")}));
  return payload;
}

// Memo numbers follow write order: the dict is 1, then each key and each value of two or more
// bytes. "5" gets none, so PCLASS is p5. The second line uses double quotes because it holds a
// single quote.
constexpr std::string_view kWorkedText =
    "(dp1\nS'TITLE'\np2\nS'Demo'\np3\nsS'LAYOUT'\np4\nS'5'\nsS'PCLASS'\np5\nS'SMR'\np6\n"
    "sS'STAGE'\np7\n(lp8\nS'first line\\n'\np9\naS\"it's done\\n\"\np10\nas.";

TEST(WorkedExample, TextFormWritten) {
  EXPECT_EQ(WriteObjectStream(WorkedTextPayload(), StreamForm::kText), kWorkedText);
}

TEST(WorkedExample, TextFormRead) {
  EXPECT_EQ(ReadObjectStream(kWorkedText), WorkedTextPayload());
}

// The two-record client index of the binary form's worked example: each
// record's first element is the key itself, and the class codes are shared.
V WorkedBinaryIndex() {
  // The two class lists share smr, and each key object is reused as its record's first element.
  // The binary form therefore fetches h\x02, h\x09 and h\x06 instead of repeating them.
  const V smr = V::Bytes("SMR");
  const V at = V::Bytes("AT");
  const V cl01 = V::Bytes("cl01");
  const V cl02 = V::Bytes("cl02");
  V index = V::Dict();
  index.Set(cl01, V::Tuple({cl01, V::Bytes("Client One"), V::Bytes("0H7K2M9P4R6T8V1X3Z5B7D9F2G"),
                            V::List({smr, at})}));
  index.Set(cl02, V::Tuple({cl02, V::Bytes("Client Two"), V::Bytes("Q4W8E2R6T0Y3U7I1O5P9A2S6D0"),
                            V::List({smr})}));
  return index;
}

// Each four-element record is a mark closed by `t` and stored (q\x08, q\x0d). The second record's
// one-element list is a single `a` without a run, and both entries form one run closed by `u`.
std::string WorkedBinaryBytes() {
  return "}q\x01("s + "U\x04" "cl01q\x02" + "(h\x02" + "U\x0a" "Client Oneq\x03" +
         "U\x1a" "0H7K2M9P4R6T8V1X3Z5B7D9F2Gq\x04" + "]q\x05(U\x03SMRq\x06U\x02" "ATq\x07" "e" +
         "tq\x08" + "U\x04" "cl02q\x09(h\x09" + "U\x0a" "Client Twoq\x0a" +
         "U\x1aQ4W8E2R6T0Y3U7I1O5P9A2S6D0q\x0b" + "]q\x0ch\x06" "a" + "tq\x0d" + "u" + ".";
}

TEST(WorkedExample, BinaryFormWritten) {
  EXPECT_EQ(WriteObjectStream(WorkedBinaryIndex(), StreamForm::kBinary), WorkedBinaryBytes());
}

// Reading must keep the sharing, not just equality: each key is the same item as its record's
// first element.
TEST(WorkedExample, BinaryFormReadKeepsKeyAsFirstElement) {
  const V index = ReadObjectStream(WorkedBinaryBytes());
  EXPECT_EQ(index, WorkedBinaryIndex());
  for (const StreamEntry& entry : index.entries()) {
    EXPECT_TRUE(SameItem(entry.key, entry.value[0]));
  }
  EXPECT_TRUE(SameItem(index.entries()[0].value[3][0], index.entries()[1].value[3][0]));
}

TEST(WriteObjectStream, SharingSurvivesBothForms) {
  const V shared = V::List({V::Int(1)});
  const V value = V::Dict();
  V dict = value;
  dict.Set(V::Bytes("a"), shared);
  // Reading back either form must make `a` and both tuple elements a single item.
  dict.Set(V::Bytes("b"), V::Tuple({shared, shared}));
  for (const StreamForm form : {StreamForm::kText, StreamForm::kBinary}) {
    const V back = ReadObjectStream(WriteObjectStream(dict, form));
    EXPECT_EQ(back, dict);
    const V& a = *back.Find("a");
    const V& b = *back.Find("b");
    EXPECT_TRUE(SameItem(a, b[0]));
    EXPECT_TRUE(SameItem(a, b[1]));
  }
}

struct CycleRow {
  const char* name;
  // A text-form stream; the cyclic values are built by reading it, since a fetch (g1) before the
  // closing append makes the container hold itself.
  std::string_view stream;
};

// Rows print as their names in test output.
void PrintTo(const CycleRow& row, std::ostream* out) { *out << row.name; }

class CyclicValues : public ::testing::TestWithParam<CycleRow> {};

// A value that holds itself is written with fetches (and, for a tuple, the
// pop-to-mark that replaces its second copy) and reads back alike.
TEST_P(CyclicValues, RoundTripInBothForms) {
  const V value = ReadObjectStream(GetParam().stream);
  // The printed form is compared as a further check alongside equality.
  const std::string printed = PrintStreamValue(value);
  for (const StreamForm form : {StreamForm::kText, StreamForm::kBinary}) {
    const std::string bytes = WriteObjectStream(value, form);
    const V back = ReadObjectStream(bytes);
    EXPECT_EQ(back, value);
    EXPECT_EQ(PrintStreamValue(back), printed);
    // Writing the read-back value must give identical bytes, so memo numbering and fetch placement
    // are stable over a round trip.
    EXPECT_EQ(WriteObjectStream(back, form), bytes);
  }
}

const CycleRow kCycleRows[] = {
    {"ListHoldingItself", "(lp1\ng1\na."sv},
    {"DictHoldingItself", "(dp1\nS'me'\ng1\ns."sv},
    {"TupleInsideItsOwnList", "(lp1\n(g1\ntp2\na."sv},
    {"TupleHoldingItsOwnList", "(lp1\n(g1\ntp2\nag2\n."sv},
    {"TwoTuplesOnOneCycle", "(lp1\n(g1\ntp2\n\x85p3\nag3\n."sv},
    {"ListsHoldingEachOther", "(lp1\n(lp2\ng1\naag2\n."sv},
};

INSTANTIATE_TEST_SUITE_P(Streams, CyclicValues, ::testing::ValuesIn(kCycleRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteObjectStream, SelfHoldingListWritesAFetch) {
  const V value = ReadObjectStream("(lp1\ng1\na.");
  EXPECT_EQ(WriteObjectStream(value, StreamForm::kText), "(lp1\ng1\na.");
  // In binary, `]` makes the empty list, q\x01 stores it, h\x01 fetches it and `a` appends it to
  // itself.
  EXPECT_EQ(WriteObjectStream(value, StreamForm::kBinary), "]q\x01h\x01" "a.");
}

TEST(WriteObjectStream, TupleHoldingItselfIsOneTupleAfterReading) {
  // The stream ends with a fetch of memo 2, so the value read is the tuple, whose only element is
  // the list that holds it.
  const V value = ReadObjectStream("(lp1\n(g1\ntp2\nag2\n.");
  ASSERT_TRUE(value.is_tuple());
  // The outer tuple's list must be written first, and that list already holds the tuple as memo 2.
  // The writer therefore drops the pending contents back to the mark with `1` and fetches g2.
  EXPECT_EQ(WriteObjectStream(value, StreamForm::kText), "((lp1\n(g1\ntp2\na1g2\n.");
  const V back = ReadObjectStream(WriteObjectStream(value, StreamForm::kBinary));
  ASSERT_TRUE(back.is_tuple());
  // After a binary round trip, the list inside the tuple still holds the tuple itself.
  EXPECT_TRUE(SameItem(back[0][0], back));
}

}  // namespace
}  // namespace vantrel::formats
