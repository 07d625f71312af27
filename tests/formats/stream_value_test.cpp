// The value type: kinds, sharing by identity, copy-on-write, dictionary
// order and keys, and equality.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "formats/object_stream.h"
#include "formats/stream_value.h"

namespace vantrel::formats {
namespace {

using V = StreamValue;

TEST(StreamValue, DefaultIsNoValue) {
  EXPECT_EQ(V().kind(), StreamKind::kNone);
  EXPECT_TRUE(V().is_none());
}

TEST(StreamValue, ScalarsKeepTheirContent) {
  EXPECT_TRUE(V::Bool(true).AsBool());
  // Int holds the whole int64 range, down to its minimum.
  EXPECT_EQ(V::Int(std::numeric_limits<std::int64_t>::min()).AsInt(),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(V::Float(2.5).AsFloat(), 2.5);
  // Bytes built with an explicit length keep an embedded NUL.
  EXPECT_EQ(V::Bytes(std::string("a\0b", 3)).AsBytes(), std::string_view("a\0b", 3));
  EXPECT_EQ(V::Text("\xce\xa9").AsText(), "\xce\xa9");
}

// Each accessor checks the kind and throws StreamValueError on a mismatch, so Bool and Int are not
// interchangeable, and neither are Bytes and Text. The last line shows AsStringData accepting
// Text.
TEST(StreamValue, WrongKindAccessThrows) {
  EXPECT_THROW(V::Int(1).AsBool(), StreamValueError);
  EXPECT_THROW(V::Bool(true).AsInt(), StreamValueError);
  EXPECT_THROW(V::Text("a").AsBytes(), StreamValueError);
  EXPECT_THROW(V::Bytes("a").AsText(), StreamValueError);
  EXPECT_THROW(V::Int(1).size(), StreamValueError);
  EXPECT_THROW(V::Dict().items(), StreamValueError);
  EXPECT_THROW(V::List().entries(), StreamValueError);
  EXPECT_THROW(V::List()[0], StreamValueError);
  EXPECT_THROW(V::Tuple({V()}).Append(V()), StreamValueError);
  EXPECT_EQ(V::Text("ab").AsStringData(), "ab");
}

// Text is checked as UTF-8 when it is made, so a bad sequence throws at construction rather than
// on later use.
TEST(StreamValue, TextMustBeUtf8) {
  EXPECT_THROW(V::Text("\xff"), StreamValueError);
  EXPECT_THROW(V::Text("\xed\xa0\x80"), StreamValueError);  // a surrogate
  EXPECT_THROW(V::Text("\xc0\xaf"), StreamValueError);      // overlong
  EXPECT_NO_THROW(V::Text("\xf4\x8f\xbf\xbf"));             // U+10FFFF
}

// SameItem tests identity, not content. A copy shares the item, and an equal list built anew does
// not. Two Int(1) values are never the same item, yet a copied Bytes is.
TEST(StreamValue, CopiesShareTheItem) {
  const V list = V::List({V::Int(1)});
  const V copy = list;
  EXPECT_TRUE(SameItem(list, copy));
  EXPECT_FALSE(SameItem(list, V::List({V::Int(1)})));
  EXPECT_FALSE(SameItem(V::Int(1), V::Int(1)));
  const V word = V::Bytes("SMR");
  EXPECT_TRUE(SameItem(word, V(word)));
}

// Appending to a copy that shares its list first takes a private copy. The original keeps one
// element, and the two stop sharing.
TEST(StreamValue, AppendCopiesASharedList) {
  const V original = V::List({V::Int(1)});
  V changed = original;
  changed.Append(V::Int(2));
  EXPECT_EQ(original.size(), 1u);
  EXPECT_EQ(changed.size(), 2u);
  EXPECT_FALSE(SameItem(original, changed));
}

// Appending a list to itself adds a separate copy of its state before the append. So list[1]
// equals [1] and is a distinct item, not a cycle.
TEST(StreamValue, AppendingAListToItselfAppendsItsOldState) {
  V list = V::List({V::Int(1)});
  list.Append(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], V::List({V::Int(1)}));
  EXPECT_FALSE(SameItem(list, list[1]));
}

// Values from ReadObjectStream are copied when changed. The decoded list still has one element
// after its copy grows, and a decoded dict still accepts a new key.
TEST(StreamValue, DecodedValuesAreNeverChangedInPlace) {
  const V decoded = ReadObjectStream("(lp1\nI1\na.");
  V changed = decoded;
  changed.Append(V::Int(2));
  EXPECT_EQ(decoded.size(), 1u);
  EXPECT_EQ(changed.size(), 2u);
  V dict = ReadObjectStream("(dp1\nS'a'\nI1\ns.");
  dict.Set(V::Bytes("b"), V::Int(2));
  EXPECT_EQ(dict.size(), 2u);
}

// Set on an existing key replaces the value where it stands: "a" stays second and now holds 9.
TEST(StreamValue, DictKeepsInsertionOrderAndReplacesInPlace) {
  V dict = V::Dict();
  for (const char* key : {"c", "a", "b"}) dict.Set(V::Bytes(key), V::Int(1));
  dict.Set(V::Bytes("a"), V::Int(9));
  ASSERT_EQ(dict.size(), 3u);
  EXPECT_EQ(dict.entries()[0].key.AsBytes(), "c");
  EXPECT_EQ(dict.entries()[1].key.AsBytes(), "a");
  EXPECT_EQ(dict.entries()[1].value.AsInt(), 9);
  EXPECT_EQ(dict.entries()[2].key.AsBytes(), "b");
}

// Five thousand keys; every seventh one is looked up both by plain string and by Bytes value. A
// key past the last one gives nullptr.
TEST(StreamValue, LargeDictFindsEveryKey) {
  V dict = V::Dict();
  for (int i = 0; i < 5000; ++i) dict.Set(V::Bytes("key" + std::to_string(i)), V::Int(i));
  for (int i = 0; i < 5000; i += 7) {
    const std::string key = "key" + std::to_string(i);
    ASSERT_NE(dict.Find(key), nullptr) << key;
    EXPECT_EQ(dict.Find(key)->AsInt(), i);
    EXPECT_EQ(dict.Find(V::Bytes(key))->AsInt(), i);
  }
  EXPECT_EQ(dict.Find("key5000"), nullptr);
  EXPECT_EQ(dict.Find(V::Text("key1")), nullptr);  // a text key is another key
}

// Int 1, Bool true, Float 1.0, Bytes "1" and Text "1" are five separate keys. Find on Bool true
// gets its own value, not the Int's.
TEST(StreamValue, KeysOfDifferentKindsAreDifferentKeys) {
  V dict = V::Dict();
  dict.Set(V::Int(1), V::Bytes("int"));
  dict.Set(V::Bool(true), V::Bytes("bool"));
  dict.Set(V::Float(1.0), V::Bytes("float"));
  dict.Set(V::Bytes("1"), V::Bytes("bytes"));
  dict.Set(V::Text("1"), V::Bytes("text"));
  EXPECT_EQ(dict.size(), 5u);
  EXPECT_EQ(dict.Find(V::Bool(true))->AsBytes(), "bool");
}

// Float keys meet by equality with NaN counted as equal. 0.0 and -0.0 share one key and the two
// NaNs share another, so four Sets leave two entries.
TEST(StreamValue, EqualFloatKeysMeet) {
  V dict = V::Dict();
  dict.Set(V::Float(0.0), V::Int(1));
  dict.Set(V::Float(-0.0), V::Int(2));
  dict.Set(V::Float(std::nan("")), V::Int(3));
  dict.Set(V::Float(-std::nan("")), V::Int(4));
  EXPECT_EQ(dict.size(), 2u);
}

// Lists and dicts cannot be keys, nor can a tuple holding one at any depth; a tuple of hashable
// items can. Find with a list key returns nullptr instead of throwing.
TEST(StreamValue, UnhashableKeysRefused) {
  V dict = V::Dict();
  EXPECT_THROW(dict.Set(V::List(), V()), StreamValueError);
  EXPECT_THROW(dict.Set(V::Dict(), V()), StreamValueError);
  EXPECT_THROW(dict.Set(V::Tuple({V::Int(1), V::Tuple({V::List()})}), V()), StreamValueError);
  EXPECT_NO_THROW(dict.Set(V::Tuple({V::Int(1), V::Tuple({V::Bytes("x")})}), V()));
  EXPECT_EQ(dict.Find(V::List()), nullptr);
  EXPECT_NE(dict.Find(V::Tuple({V::Int(1), V::Tuple({V::Bytes("x")})})), nullptr);
}

struct EqualityRow {
  const char* name;
  V a;
  V b;
  bool equal;
};

// Rows print as their names in test output.
void PrintTo(const EqualityRow& row, std::ostream* out) { *out << row.name; }

class Equality : public ::testing::TestWithParam<EqualityRow> {};

// Compares both ways, so equality must be symmetric.
TEST_P(Equality, ComparesContent) {
  EXPECT_EQ(GetParam().a == GetParam().b, GetParam().equal);
  EXPECT_EQ(GetParam().b == GetParam().a, GetParam().equal);
}

// Builds a Bytes-to-Int dict, setting keys in the listed order.
V DictOf(std::initializer_list<std::pair<const char*, int>> entries) {
  V dict = V::Dict();
  for (const auto& [key, value] : entries) dict.Set(V::Bytes(key), V::Int(value));
  return dict;
}

// Equality needs the same kind and content. NaN equals NaN, -0.0 equals 0.0, and dicts ignore
// order. Two lists that hold themselves compare equal when their shapes match, but they differ
// from a plain nest of lists.
INSTANTIATE_TEST_SUITE_P(
    Rows, Equality,
    ::testing::Values(
        EqualityRow{"SameInts", V::Int(3), V::Int(3), true},
        EqualityRow{"IntIsNotBool", V::Int(1), V::Bool(true), false},
        EqualityRow{"IntIsNotFloat", V::Int(1), V::Float(1.0), false},
        EqualityRow{"BytesIsNotText", V::Bytes("ab"), V::Text("ab"), false},
        EqualityRow{"NanEqualsNan", V::Float(std::nan("")), V::Float(std::nan("")), true},
        EqualityRow{"NegativeZeroEqualsZero", V::Float(-0.0), V::Float(0.0), true},
        EqualityRow{"InlineAndHeapStringsCompareByContent", V::Bytes("a"), V::Bytes("a"), true},
        EqualityRow{"TupleIsNotList", V::Tuple({V::Int(1)}), V::List({V::Int(1)}), false},
        EqualityRow{"ListsByElement", V::List({V::Int(1), V::Int(2)}), V::List({V::Int(1), V::Int(2)}), true},
        EqualityRow{"ListsDifferInOrder", V::List({V::Int(1), V::Int(2)}), V::List({V::Int(2), V::Int(1)}), false},
        EqualityRow{"ListsDifferInLength", V::List({V::Int(1)}), V::List({V::Int(1), V::Int(1)}), false},
        EqualityRow{"DictsIgnoreOrder", DictOf({{"a", 1}, {"b", 2}}), DictOf({{"b", 2}, {"a", 1}}), true},
        EqualityRow{"DictsDifferInValue", DictOf({{"a", 1}}), DictOf({{"a", 2}}), false},
        EqualityRow{"DictsDifferInKey", DictOf({{"a", 1}}), DictOf({{"b", 1}}), false},
        EqualityRow{"SelfHoldingListsOfEqualShape", ReadObjectStream("(lp1\ng1\na."),
                    ReadObjectStream("(lp1\ng1\na."), true},
        EqualityRow{"SelfHoldingListAndPlainNesting", ReadObjectStream("(lp1\ng1\na."),
                    ReadObjectStream("(l(la."), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::formats
