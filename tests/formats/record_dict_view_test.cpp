// The record dictionary view must say exactly what a decode says of every
// stream it takes, and take nothing whose decode could differ: each stream
// here is compared with ReadObjectStream's value, or must give no view.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/object_stream.h"
#include "formats/record_dict_view.h"

namespace vantrel::formats {
namespace {

using namespace std::string_literals;

// Pieces of binary streams, written by hand so that each row shows one way
// of encoding the shape.
std::string U(std::string_view text) { return "U"s + static_cast<char>(text.size()) + std::string(text); }
// Four bytes, least significant first: 300 (0x12C) becomes 0x2C, 0x01, 0x00, 0x00, the order in
// which the stream's long lengths and memo indices are read.
std::string Word(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}
// A string with a four-byte length; U keeps its length in a single byte, so strings longer than
// that, like the 300-byte name below, are written with T.
std::string T(std::string_view text) { return "T" + Word(static_cast<std::uint32_t>(text.size())) + std::string(text); }
// Put stores the value on top of the stack in the memo under a one-byte index, and Get pushes what
// was stored there again; LongPut and LongGet do the same with four-byte indices.
std::string Put(std::uint8_t index) { return "q"s + static_cast<char>(index); }
std::string Get(std::uint8_t index) { return "h"s + static_cast<char>(index); }
std::string LongPut(std::uint32_t index) { return "r" + Word(index); }
std::string LongGet(std::uint32_t index) { return "j" + Word(index); }
// A record as a tuple on a mark, its classes as an empty list and appends.
std::string Record(std::string_view id, std::string_view name, std::string_view code,
                   std::vector<std::string_view> classes) {
  // A mark, three strings and an empty list, then a tuple of everything above the mark:
  // Record("a", "A", "1", {}) is "(" U(a) U(A) U(1) "]t". With classes, a second mark and "e"
  // append them all to that list in one run before the tuple closes.
  std::string bytes = "(" + U(id) + U(name) + U(code) + "]";
  if (!classes.empty()) {
    bytes += "(";
    for (std::string_view pclass : classes) bytes += U(pclass);
    bytes += "e";
  }
  return bytes + "t";
}
// An empty dictionary, a mark, entries as key, record, key, record, and one "u" that sets every
// pair above the mark before the stream ends.
std::string Dict(const std::string& entries) { return "}(" + entries + "u."; }

// Every record of the view, as the decode gives it.
void ExpectSameAsDecoded(std::string_view stream) {
  // The view is taken first and must exist; the decode of the same bytes is then the reference it
  // is held to.
  const std::optional<RecordDictView> view = ViewRecordDict(stream);
  ASSERT_TRUE(view.has_value());
  const StreamValue value = ReadObjectStream(stream);
  ASSERT_TRUE(value.is_dict());
  // Records are compared index by index with the decoded entries, so the view must keep the
  // stream's order as well as its content.
  ASSERT_EQ(view->records().size(), value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const StreamRecordView& record = view->records()[i];
    const StreamEntry& entry = value.entries()[i];
    EXPECT_EQ(view->String(record.key), entry.key.AsBytes());
    // Each decoded value must be a four-item record: three strings, then the classes list at index
    // 3.
    ASSERT_EQ(entry.value.size(), 4u);
    for (std::size_t f = 0; f < 3; ++f) EXPECT_EQ(view->String(record.fields[f]), entry.value[f].AsBytes());
    const StreamValue& classes = entry.value[3];
    ASSERT_EQ(view->Items(record).size(), classes.size());
    for (std::size_t k = 0; k < classes.size(); ++k) {
      EXPECT_EQ(view->String(view->Items(record)[k]), classes[k].AsBytes());
    }
  }
}

// A named stream that the view must take.
struct StreamRow {
  const char* name;
  std::string stream;
};

// Only the name is printed, so the binary bytes of a row never reach test output.
void PrintTo(const StreamRow& row, std::ostream* out) { *out << row.name; }

class TakenTest : public ::testing::TestWithParam<StreamRow> {};

// Each row is checked through ExpectSameAsDecoded alone, so a row fails if the view refuses it or
// says anything the decode does not.
TEST_P(TakenTest, GivesWhatTheDecodeGives) { ExpectSameAsDecoded(GetParam().stream); }

// Each row encodes a dictionary of records in another way: single sets or runs, header, short or
// long memo indices, strings fetched from the memo, or bytes left after the end.
INSTANTIATE_TEST_SUITE_P(
    Rows, TakenTest,
    ::testing::Values(
        StreamRow{"EmptyDictionary", "}" + Put(0) + "."},
        StreamRow{"RunOfEntries", Dict(U("bob") + Record("bob", "Bob Brown", "C1", {"SMR", "AT"}) + U("amy") +
                                       Record("amy", "Amy", "C2", {}))},
        StreamRow{"EntriesOneAtATime",
                  "}" + U("bob") + Record("bob", "Bob", "C1", {"SMR"}) + "s" + U("amy") +
                      Record("amy", "Amy", "C2", {}) + "s."},
        StreamRow{"FormHeaderAndStores",
                  "\x80\x02}" + Put(1) + "(" + U("k") + Put(2) + "(" + U("k") + Put(3) + U("Name") + Put(4) +
                      U("C") + Put(5) + "]" + Put(6) + U("SMR") + Put(7) + "at" + Put(8) + "u."},
        StreamRow{"LongStoresAndLongStrings",
                  "}" + LongPut(1) + "(" + T("key") + LongPut(2) + "(" + T("id") + T(std::string(300, 'n')) +
                      T("") + "(" + T("AT") + "l" + LongPut(3) + "l" + LongPut(4) + "u."},
        StreamRow{"ClassesAsTupleOrEmptyTuple",
                  Dict(U("a") + "(" + U("a") + U("A") + U("1") + "(" + U("SMR") + U("EXP") + "tt" + U("b") + "(" +
                       U("b") + U("B") + U("2") + ")t")},
        StreamRow{"AppendsInSeveralRuns",
                  Dict(U("a") + "(" + U("a") + U("A") + U("1") + "](" + U("X") + "e(" + U("Y") + U("Z") + "e" +
                       U("W") + "at")},
        // Strings shared through the memo, as writers do for equal strings.
        StreamRow{"FetchedKeyFieldsAndClasses",
                  "}" + Put(0) + "(" + U("cl01") + Put(1) + "(" + Get(1) + U("Client One") + Put(2) + U("CODE") +
                      Put(3) + "]" + Put(4) + "(" + U("SMR") + Put(5) + "et" + Put(6) + LongGet(2) + "(" + Get(1) +
                      Get(2) + Get(3) + "]" + Get(5) + "at" + Put(7) + "u."},
        StreamRow{"StoreAgainReplacesTheString",
                  "}(" + U("a") + Put(1) + "(" + Get(1) + U("b") + Put(1) + Get(1) + "]t" + "u."},
        StreamRow{"KeysThatDifferOnlyInCase",
                  Dict(U("bob") + Record("bob", "B", "1", {}) + U("BOB") + Record("BOB", "B", "2", {}) + U("Bob") +
                       Record("Bob", "B", "3", {"AT"}))},
        StreamRow{"BytesAfterTheEndAreNotRead", Dict(U("a") + Record("a", "A", "1", {"SMR"})) + "garbage"},
        StreamRow{"NonAsciiAndControlBytes",
                  Dict(U("\xE9\x80") + Record("\x1A\x00\xFF"s, "Zo\xEB\r\n", "\x1A", {"\xC3\xA4"}))}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream the view must refuse, and whether the decode accepts it.
struct RefusedRow {
  const char* name;
  std::string stream;
  bool decodes;  // whether ReadObjectStream takes it
};

void PrintTo(const RefusedRow& row, std::ostream* out) { *out << row.name; }

// Parameterised over RefusedRow; the assertions are in GivesNoView below.
class RefusedTest : public ::testing::TestWithParam<RefusedRow> {};

// Whatever the decode makes of these (a value, a refusal, a value of another
// shape), the caller must go to the decode to learn it. The rows that decode
// show that the view turns them away for the reason in their name.
TEST_P(RefusedTest, GivesNoView) {
  // The view's refusal is checked first and for every row; decodes then decides whether the decode
  // must succeed or must throw ObjectStreamError.
  const RefusedRow& row = GetParam();
  EXPECT_FALSE(ViewRecordDict(row.stream).has_value());
  if (row.decodes) {
    EXPECT_NO_THROW(ReadObjectStream(row.stream));
  } else {
    EXPECT_THROW(ReadObjectStream(row.stream), ObjectStreamError);
  }
}

// One key and its record, ("a", "A", "1", ["SMR"]), reused to build rows with a repeated key, a
// missing end or a dictionary on a mark.
const std::string kOne = U("a") + Record("a", "A", "1", {"SMR"});

// Rows with decodes true show that the view refuses valid streams too; for the others the decode
// throws as well.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedTest,
    ::testing::Values(
        RefusedRow{"Empty", "", false},
        RefusedRow{"NoEnd", "}(" + kOne + "u", false},
        RefusedRow{"TextKey", "}(X\x01\x00\x00\x00" "a"s + Record("a", "A", "1", {}) + "u."s, true},
        RefusedRow{"TextField", "}(" + U("a") + "(" + U("a") + "X\x01\x00\x00\x00" "A"s + U("1") + "]tu.", true},
        RefusedRow{"TextForm", "(dp0\nS'a'\np1\n(S'a'\nS'A'\nS'1'\n(lp2\ntp3\ns.", true},
        RefusedRow{"DictionaryOnAMark", "(" + kOne + "d.", true},
        RefusedRow{"RepeatedKey", Dict(kOne + U("b") + Record("b", "B", "2", {}) + kOne), true},
        RefusedRow{"RepeatedKeyAmongCaseVariants",
                   Dict(U("ab") + Record("ab", "", "", {}) + U("AB") + Record("AB", "", "", {}) + U("Ab") +
                        Record("Ab", "", "", {}) + U("AB") + Record("AB", "", "", {})),
                   true},
        RefusedRow{"RepeatedKeyThroughTheMemo",
                  "}(" + U("a") + Put(1) + Record("a", "A", "1", {}) + Get(1) + Record("a", "A", "2", {}) + "u.", true},
        RefusedRow{"FetchedRecord", "}(" + U("a") + "(" + U("a") + U("A") + U("1") + "]t" + Put(1) + U("b") + Get(1) +
                                       "u.", true},
        RefusedRow{"FetchNeverStored", "}(" + U("a") + "(" + Get(9) + U("A") + U("1") + "]tu.", false},
        RefusedRow{"FetchFarBeyondTheStores",
                  "}(" + U("a") + LongPut(100000) + "(" + LongGet(100000) + U("A") + U("1") + "]tu.", true},
        RefusedRow{"StoreAboveTheMemoLimit", "}(" + U("a") + LongPut(0x80000000u) + Record("a", "A", "1", {}) + "u.", false},
        RefusedRow{"NegativeLength", "}(T\xff\xff\xff\xff" + Record("a", "A", "1", {}) + "u.", false},
        RefusedRow{"LengthBeyondTheBytes", "}(U\x09" "abc"s, false},
        RefusedRow{"OddRunDropsAKey", "}(" + kOne + U("b") + "u.", true},
        RefusedRow{"RecordOfThree", "}(" + U("a") + "(" + U("a") + U("A") + U("1") + "tu.", true},
        RefusedRow{"RecordOfFive", "}(" + U("a") + "(" + U("a") + U("A") + U("1") + "]" + U("x") + "tu.", true},
        RefusedRow{"NumberForAClass", "}(" + U("a") + "(" + U("a") + U("A") + U("1") + "](K\x01" "etu."s, true},
        RefusedRow{"ClassesAsAString", "}(" + U("a") + "(" + U("a") + U("A") + U("1") + U("SMR") + "tu.", true},
        RefusedRow{"FormVersionThree", "\x80\x03}" + Put(0) + ".", false},
        RefusedRow{"StoreAfterTheAppends", "}(" + U("a") + "(" + U("a") + U("A") + U("1") + "](" + U("X") + "e" +
                                              Put(4) + "tu.", true},
        RefusedRow{"TopValueNotADictionary", "]" + Put(0) + ".", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream cut anywhere is no view, whatever the decode makes of the cut.
TEST(RecordDictView, EveryCutOfAStreamGivesNoView) {
  // One stream that mixes a form header, a key fetched from the memo, T and U strings, an appended
  // class run and a long store, so that its cuts stop inside many kinds of step.
  const std::string stream = "\x80\x02}" + Put(0) + "(" + U("k") + Put(1) + "(" + Get(1) + T("Name") + U("C") +
                             "](" + U("SMR") + U("AT") + "et" + LongPut(2) + "u.";
  // The whole stream must give a view first; without this a cut's refusal could come from the
  // stream itself and not from the cut.
  ExpectSameAsDecoded(stream);
  // Sizes run from 0 to one byte short of the whole, so every proper prefix is tried, the empty
  // one included, and the failing size is printed.
  for (std::size_t size = 0; size < stream.size(); ++size) {
    EXPECT_FALSE(ViewRecordDict(std::string_view(stream).substr(0, size)).has_value()) << size;
  }
}

// What the writer makes of client dictionaries: plain, with strings shared
// between records, and large enough to need long memo indices.
TEST(RecordDictView, TakesWhatTheWriterWrites) {
  // Built as values and handed to the writer, so this stream comes from the writer rather than
  // from hand-written bytes.
  StreamValue index = StreamValue::Dict();
  const StreamValue shared_name = StreamValue::Bytes("Shared Name");
  const StreamValue shared_class = StreamValue::Bytes("SMR");
  // Of the 400 entries, those where i % 3 == 0 also get EXP, those where i % 7 == 0 get an empty
  // list (i = 21 loses both), and even entries share one name value, so the writer can reuse
  // strings across records.
  for (int i = 0; i < 400; ++i) {
    const std::string id = "Client" + std::to_string(i);
    std::vector<StreamValue> classes = {shared_class};
    if (i % 3 == 0) classes.push_back(StreamValue::Bytes("EXP"));
    if (i % 7 == 0) classes.clear();
    index.Set(StreamValue::Bytes(id),
              StreamValue::Tuple({StreamValue::Bytes(id), i % 2 == 0 ? shared_name : StreamValue::Bytes("N" + id),
                                  StreamValue::Bytes("C" + std::to_string(i)), StreamValue::List(std::move(classes))}));
  }
  ExpectSameAsDecoded(WriteObjectStream(index, StreamForm::kBinary));
}

}  // namespace
}  // namespace vantrel::formats
