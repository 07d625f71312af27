// ConfigDict order and lookup, SectionIndex building, numeric-aware order.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/settings_file.h"

namespace vantrel::formats {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

TEST(ConfigDictTest, IteratesInInsertionOrderAndUpdatesInPlace) {
  ConfigDict dict;
  dict.Set("b.x", "1");
  dict.Set("a.y", "2");
  dict.Set("c.z", "3");
  dict.Set("b.x", "changed");
  EXPECT_EQ(dict.Items(), (Items{{"b.x", "changed"}, {"a.y", "2"}, {"c.z", "3"}}));
  EXPECT_EQ(dict.size(), 3u);
}

TEST(ConfigDictTest, ErasedKeyIsGoneAndComesBackAtTheEnd) {
  ConfigDict dict{{"a", "1"}, {"b", "2"}, {"c", "3"}};
  EXPECT_TRUE(dict.Erase("a"));
  EXPECT_FALSE(dict.Erase("a"));
  EXPECT_EQ(dict.Find("a"), nullptr);
  EXPECT_FALSE(dict.Contains("a"));
  dict.Set("a", "again");
  EXPECT_EQ(dict.Keys(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_THROW(dict.At("missing"), std::out_of_range);
  EXPECT_EQ(dict.At("a"), "again");
}

// Many erases compact the storage; order and every lookup must survive it.
TEST(ConfigDictTest, OrderAndLookupSurviveManyErasesAndGrowth) {
  ConfigDict dict;
  std::vector<std::string> expected;
  for (int index = 0; index < 5000; ++index) dict.Set("k" + std::to_string(index), std::to_string(index));
  for (int index = 0; index < 5000; ++index) {
    if (index % 3 != 0) {
      ASSERT_TRUE(dict.Erase("k" + std::to_string(index)));
    } else {
      expected.push_back("k" + std::to_string(index));
    }
  }
  for (int index = 5000; index < 6000; ++index) {
    dict.Set("k" + std::to_string(index), std::to_string(index));
    expected.push_back("k" + std::to_string(index));
  }
  EXPECT_EQ(dict.Keys(), expected);
  for (const std::string& key : expected) {
    const std::string* value = dict.Find(key);
    ASSERT_NE(value, nullptr) << key;
    EXPECT_EQ("k" + *value, key);
  }
  EXPECT_EQ(dict.Find("k1"), nullptr);
  EXPECT_EQ(dict.size(), expected.size());
}

TEST(ConfigDictTest, ReserveAfterErasesKeepsOrderAndLookups) {
  ConfigDict dict;
  for (int index = 0; index < 100; ++index) dict.Set("k" + std::to_string(index), "v");
  for (int index = 0; index < 90; ++index) dict.Erase("k" + std::to_string(index));
  dict.Reserve(1000);
  for (int index = 100; index < 1100; ++index) dict.Set("k" + std::to_string(index), "v");
  const std::vector<std::string> keys = dict.Keys();
  ASSERT_EQ(keys.size(), 1010u);
  EXPECT_EQ(keys.front(), "k90");
  EXPECT_EQ(keys.back(), "k1099");
  for (const std::string& key : keys) EXPECT_TRUE(dict.Contains(key)) << key;
  EXPECT_FALSE(dict.Contains("k5"));
}

TEST(ConfigDictTest, KeysMayHoldAnyBytes) {
  ConfigDict dict;
  const std::string key("a\0b.\xff", 5);
  dict.Set(key, std::string("v\0", 2));
  dict.Set(std::string("a\0c.\xff", 5), "other");
  ASSERT_NE(dict.Find(key), nullptr);
  EXPECT_EQ(*dict.Find(key), std::string("v\0", 2));
  EXPECT_EQ(dict.size(), 2u);
}

TEST(ConfigDictTest, StandardSpellingsAgreeWithTheOwnOnes) {
  ConfigDict dict{{"a.x", "1"}, {"b.y", "2"}};
  const auto found = dict.find("b.y");
  ASSERT_NE(found, dict.end());
  EXPECT_EQ(found->first, "b.y");
  EXPECT_EQ(found->second, "2");
  EXPECT_EQ(dict.find("c.z"), dict.end());
  EXPECT_TRUE(dict.contains("a.x"));
  EXPECT_EQ(dict.count("a.x"), 1u);
  EXPECT_EQ(dict.at("a.x"), "1");
  EXPECT_EQ(dict.erase("a.x"), 1u);
  EXPECT_EQ(dict.erase("a.x"), 0u);
  EXPECT_EQ(dict.count("a.x"), 0u);
  EXPECT_THROW(dict.at("a.x"), std::out_of_range);
}

TEST(ConfigDictTest, EqualityIgnoresOrderButNotValues) {
  const ConfigDict a{{"x", "1"}, {"y", "2"}};
  const ConfigDict b{{"y", "2"}, {"x", "1"}};
  const ConfigDict c{{"y", "2"}, {"x", "9"}};
  const ConfigDict d{{"x", "1"}};
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == d);
}

// A dictionary charged to a budget refuses to grow past it before changing
// anything, and what it charged covers its arrays and long keys.
TEST(ConfigDictTest, ChargedDictionaryStopsAtItsBudgetUnchanged) {
  MemoryBudget budget = MemoryBudget::WithLimit(64 * 1024);
  ConfigDict dict;
  dict.ChargeTo(&budget);
  const std::string long_part(40, 'k');  // beyond the small-string buffer
  size_t added = 0;
  try {
    for (;; ++added) dict.Set(long_part + std::to_string(added), "v");
  } catch (const MemoryBudget::Exceeded&) {
  }
  ASSERT_GT(added, 100u);
  EXPECT_EQ(dict.size(), added);
  EXPECT_FALSE(dict.Contains(long_part + std::to_string(added)));
  EXPECT_EQ(dict.At(long_part + std::to_string(added - 1)), "v");
  EXPECT_LE(budget.used(), budget.limit());
  // Each entry's slot and key, and the table's places, were charged.
  EXPECT_GE(budget.used(), dict.MemoryBytes());
  EXPECT_GE(dict.MemoryBytes(), added * (ConfigDict::SlotBytes() + long_part.size() + 4));
  dict.ChargeTo(nullptr);
  EXPECT_EQ(budget.used(), 0u);
  dict.Set("after.detach", "free");  // no longer charged, so no longer refused
  EXPECT_EQ(budget.used(), 0u);
}

TEST(ConfigDictTest, CopiesAreNotCharged) {
  MemoryBudget budget = MemoryBudget::WithLimit(1 << 20);
  {
    ConfigDict dict;
    dict.ChargeTo(&budget);
    for (int i = 0; i < 100; ++i) dict.Set("section.option" + std::to_string(i) + std::string(20, 'x'), "v");
    const size_t charged = budget.used();
    ConfigDict copy = dict;
    copy.Set("another.key", "v");
    EXPECT_EQ(budget.used(), charged);
  }
  EXPECT_EQ(budget.used(), 0u);  // the charged dictionary gave everything back as it went
}

// Arrays past the size that is mapped from the system rather than taken from
// the heap: growth, erasing, copying and the charges must all still hold.
TEST(ConfigDictTest, LargeDictionaryKeepsOrderLookupsAndCharges) {
  constexpr size_t kCount = 100000;  // slots well beyond kMappedArrayBytes
  ASSERT_GE(kCount * ConfigDict::SlotBytes(), kMappedArrayBytes);
  MemoryBudget budget = MemoryBudget::WithLimit(size_t{1} << 30);
  {
    ConfigDict dict;
    dict.ChargeTo(&budget);
    dict.Reserve(kCount / 2);  // and then grow past it
    for (size_t i = 0; i < kCount; ++i) dict.Set("k" + std::to_string(i), std::to_string(i));
    EXPECT_GE(budget.used(), ArrayCost(kCount * ConfigDict::SlotBytes()));
    EXPECT_GE(budget.used(), dict.MemoryBytes());
    for (size_t i = 0; i < kCount; i += 2) ASSERT_TRUE(dict.Erase("k" + std::to_string(i)));
    const ConfigDict copy = dict;
    ASSERT_EQ(copy.size(), kCount / 2);
    size_t expected = 1;
    for (const auto& [key, value] : copy) {
      ASSERT_EQ(key, "k" + std::to_string(expected));
      ASSERT_EQ(value, std::to_string(expected));
      expected += 2;
    }
    EXPECT_EQ(dict, copy);
    EXPECT_FALSE(dict.Contains("k0"));
    EXPECT_EQ(dict.At("k99999"), "99999");
  }
  EXPECT_EQ(budget.used(), 0u);
}

// The memory of a large settings file is mostly its dictionary: each entry
// costs its value's string, its key's bytes and a small share of the table,
// not a slot sized for two strings and a separate heap block per key.
TEST(ConfigDictTest, EntriesCostLittleMoreThanTheirKeysAndValues) {
  constexpr size_t kCount = size_t{1} << 16;
  constexpr size_t kKeySize = 31;  // beyond the small-string buffer, as most keys of such files are
  MemoryBudget budget = MemoryBudget::WithLimit(size_t{1} << 30);
  ConfigDict dict;
  dict.ChargeTo(&budget);
  dict.Reserve(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    std::string key = "section.option" + std::to_string(i);
    key.insert(key.size() - std::to_string(i).size(), kKeySize - key.size(), '0');
    ASSERT_EQ(key.size(), kKeySize);
    dict.Set(key, "v");
  }
  ASSERT_EQ(dict.size(), kCount);
  EXPECT_EQ(dict.At("section.option00000000000065535"), "v");
  EXPECT_LE(budget.used(), kCount * (sizeof(std::string) + kKeySize + 32))
      << budget.used() / kCount << " bytes an entry";
  dict.ChargeTo(nullptr);
}

// Lookups touch another key only when its hash bits match, so crowded parts
// of the table stay cheap; still, every kind of lookup must find exactly its
// own key among keys that differ in one byte, also after erases.
TEST(ConfigDictTest, KeysThatDifferInOneByteAreToldApart) {
  ConfigDict dict;
  std::vector<std::string> keys;
  for (int c = 0; c < 256; ++c) keys.push_back(std::string("section.option") + static_cast<char>(c));
  for (size_t i = 0; i < keys.size(); ++i) dict.Set(keys[i], std::to_string(i));
  for (size_t i = 0; i < keys.size(); i += 2) ASSERT_TRUE(dict.Erase(keys[i]));
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % 2 == 0) {
      EXPECT_FALSE(dict.Contains(keys[i])) << i;
    } else {
      ASSERT_NE(dict.Find(keys[i]), nullptr) << i;
      EXPECT_EQ(*dict.Find(keys[i]), std::to_string(i));
    }
  }
  EXPECT_FALSE(dict.Contains("section.option"));
  EXPECT_FALSE(dict.Contains(std::string("section.option") + "xx"));
}

// A key taken from the dictionary's own entries (a part of one) may be set
// as a new key, though adding it moves the storage the view points into.
TEST(ConfigDictTest, PartOfAnOwnKeyCanBecomeANewKey) {
  ConfigDict dict;
  std::string first;
  for (int i = 0; i < 300; ++i) first += static_cast<char>('a' + i % 26);
  dict.Set(first, "whole");
  for (size_t length = 1; length < first.size(); ++length) {
    const std::string_view own = dict.begin()->first;  // valid until the next new key
    dict.Set(own.substr(0, length), std::to_string(length));
  }
  ASSERT_EQ(dict.size(), first.size());
  EXPECT_EQ(dict.Keys().front(), first);
  for (size_t length = 1; length < first.size(); ++length) {
    ASSERT_EQ(dict.At(first.substr(0, length)), std::to_string(length)) << length;
  }
}

TEST(ArrayCostTest, MappedArraysCostWholePagesAndSmallOnesTheHeapsShare) {
  EXPECT_EQ(ArrayCost(0), 0u);
  EXPECT_EQ(ArrayCost(100), HeapCost(100));
  EXPECT_EQ(ArrayCost(kMappedArrayBytes), kMappedArrayBytes);
  EXPECT_EQ(ArrayCost(kMappedArrayBytes + 1), kMappedArrayBytes + 4096);
}

TEST(MakesXdictTest, SplitsAtTheLastFullStopAndSkipsKeysWithoutOne) {
  const ConfigDict dict{{"__filename", "C:\\x"}, {"a.b.c", "1"}, {"a.d", "2"},
                        {"layouts.8z", "3"},     {"version", "4"}, {"a.e", "5"}};
  const SectionIndex index = MakesXdict(dict);
  using Index = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(index.Items(), (Index{{"a.b", {"c"}}, {"a", {"d", "e"}}, {"layouts", {"8z"}}}));
  EXPECT_FALSE(index.Contains("__filename"));
}

struct NumsortCase {
  const char* name;
  std::string a;
  std::string b;
  int expected;
};

// Rows print as their names in test output.
void PrintTo(const NumsortCase& row, std::ostream* out) { *out << row.name; }

class NumsortTest : public ::testing::TestWithParam<NumsortCase> {};

TEST_P(NumsortTest, ComparesAsDescribed) {
  const NumsortCase& row = GetParam();
  EXPECT_EQ(numsort(row.a, row.b), row.expected);
  EXPECT_EQ(numsort(row.b, row.a), -row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NumsortTest,
    ::testing::Values(
        NumsortCase{"SmallerNumberFirst", "5", "10c", -1},
        NumsortCase{"NumbersByValueNotText", "9", "10", -1},
        NumsortCase{"LeadingZerosIgnored", "007", "7", 0},
        NumsortCase{"TextAfterDigitsIgnored", "6i", "6r", 0},
        NumsortCase{"NumberBeforeAnyString", "99999", "a", -1},
        NumsortCase{"NumberBeforeEmptyString", "0", "", -1},
        NumsortCase{"StringsByteWise", "abc", "b", -1},
        NumsortCase{"UpperCaseBeforeLowerCase", "B", "a", -1},
        NumsortCase{"HighBytesAfterAscii", "z", "\xe9", -1},
        NumsortCase{"NumbersLongerThanAnyInteger", "123456789012345678901234567890", "99", 1},
        NumsortCase{"LongNumbersEqualWithZeros", "000123456789012345678901234567890x",
                    "123456789012345678901234567890y", 0},
        NumsortCase{"DigitsInsideTextDoNotCount", "a10", "a9", -1},
        NumsortCase{"EqualStrings", "same", "same", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumsortOrderTest, SortsTheExampleListStably) {
  std::vector<std::string> keys{"b", "14ab", "8", "abc", "6i", "10c", "5"};
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return numsort(a, b) < 0;
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"5", "6i", "8", "10c", "14ab", "abc", "b"}));

  std::vector<std::string> equal{"7b", "007a", "7", "07"};
  std::stable_sort(equal.begin(), equal.end(), [](const std::string& a, const std::string& b) {
    return numsort(a, b) < 0;
  });
  EXPECT_EQ(equal, (std::vector<std::string>{"7b", "007a", "7", "07"}));
}

}  // namespace
}  // namespace vantrel::formats
