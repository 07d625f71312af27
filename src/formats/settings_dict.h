#pragma once
// The dictionaries of sectioned settings files: ConfigDict ("section.option"
// to value) and SectionIndex (section to its option names).
//
// Both keep their entries in insertion order and look keys up by hash.
// Setting a key that is already present changes its value in place, so a
// file that is read, changed and written again keeps a stable, readable
// order. Keys are hashed with the process's keyed hash (key_hash.h), since
// they come from files of other installations. Nothing here touches the disk.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/array_allocator.h"
#include "formats/key_hash.h"
#include "formats/memory_budget.h"

namespace vantrel::formats {

// A map from byte-string keys to values that iterates in insertion order.
//
// Lookups, inserts and erases take constant time on average. Iterators and
// pointers to values stay valid until the next insert of a new key or the
// next erase; setting the value of an existing key invalidates nothing.
template <class Value>
class OrderedDict {
  struct Slot;
  using Slots = std::vector<Slot, LargeArrayAllocator<Slot>>;
  using Table = std::vector<uint32_t, LargeArrayAllocator<uint32_t>>;

 public:
  using Entry = std::pair<std::string, Value>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator() = default;
    reference operator*() const { return (*slots_)[position_].entry; }
    pointer operator->() const { return &(*slots_)[position_].entry; }
    const_iterator& operator++() {
      ++position_;
      SkipErased();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.position_ == b.position_;
    }

   private:
    friend class OrderedDict;
    const_iterator(const Slots* slots, size_t position)
        : slots_(slots), position_(position) {
      SkipErased();
    }
    void SkipErased() {
      while (position_ < slots_->size() && !(*slots_)[position_].live) ++position_;
    }
    const Slots* slots_ = nullptr;
    size_t position_ = 0;
  };

  OrderedDict() = default;
  OrderedDict(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) Set(entry.first, entry.second);
  }

  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  const_iterator begin() const { return const_iterator(&slots_, 0); }
  const_iterator end() const { return const_iterator(&slots_, slots_.size()); }

  bool Contains(std::string_view key) const { return FindSlot(key) != kNotFound; }

  // The value of `key`, or nullptr when the key is absent.
  const Value* Find(std::string_view key) const {
    const size_t slot = FindSlot(key);
    return slot == kNotFound ? nullptr : &slots_[slot].entry.second;
  }
  Value* Find(std::string_view key) {
    const size_t slot = FindSlot(key);
    return slot == kNotFound ? nullptr : &slots_[slot].entry.second;
  }

  // The value of `key`; throws std::out_of_range when the key is absent.
  const Value& At(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) throw std::out_of_range("no entry " + std::string(key));
    return *value;
  }

  // Sets `key` to `value`. A new key goes to the end; an existing key keeps
  // its place. Returns the stored value.
  Value& Set(std::string_view key, Value value) {
    Value& stored = Emplace(key, [&] { return std::string(key); });
    stored = std::move(value);
    return stored;
  }
  Value& Set(const char* key, Value value) { return Set(std::string_view(key), std::move(value)); }
  // As above, taking over the key's storage when the key is new.
  Value& Set(std::string&& key, Value value) {
    Value& stored = Emplace(key, [&] { return std::move(key); });
    stored = std::move(value);
    return stored;
  }

  // The value of `key`, added at the end with a default value when absent.
  Value& operator[](std::string_view key) {
    return Emplace(key, [&] { return std::string(key); });
  }
  // As above, taking over the key's storage when the key is new.
  Value& operator[](std::string&& key) {
    return Emplace(key, [&] { return std::move(key); });
  }
  Value& operator[](const char* key) { return (*this)[std::string_view(key)]; }

  // Makes room for `count` entries in all, so that filling a large
  // dictionary does not move its entries again and again.
  void Reserve(size_t count) {
    size_t capacity = table_.empty() ? 16 : table_.size();
    while ((count + 1) * 2 > capacity) capacity *= 2;
    const size_t slot_capacity = std::max(count, slots_.capacity());
    Charge(capacity > table_.size() ? capacity : 0, slot_capacity);
    if (capacity > table_.size()) Rebuild(capacity);
    ReserveSlots(slot_capacity);
  }

  // From now on, charges to `budget` every array this dictionary allocates
  // and the heap storage of every new key, before allocating, and gives
  // them back when freed; a charge past the limit throws
  // MemoryBudget::Exceeded with the dictionary unchanged. Values are the
  // caller's to charge. A copy or move of the dictionary is not charged;
  // detach (nullptr) before `budget` goes.
  void ChargeTo(MemoryBudget* budget) {
    if (link_.budget != nullptr) link_.budget->Give(link_.charged);
    link_.budget = budget;
    link_.charged = 0;
  }

  // The number of places probed beyond the first, summed over every key's
  // lookup: about half the entry count when keys spread well, and up to
  // the square of it when they share hashes. For tests and benchmarks.
  size_t ProbeDistance() const {
    size_t total = 0;
    for (size_t place = 0; place < table_.size(); ++place) {
      const uint32_t mark = table_[place];
      if (mark == kEmptyMark || mark == kErasedMark) continue;
      const size_t home = slots_[mark - 1].hash & Mask();
      total += (place - home) & Mask();
    }
    return total;
  }

  // Removes `key`; returns whether it was present.
  bool Erase(std::string_view key) {
    if (table_.empty()) return false;
    const size_t hash = Hash(key);
    for (size_t probe = hash & Mask();; probe = (probe + 1) & Mask()) {
      const uint32_t mark = table_[probe];
      if (mark == kEmptyMark) return false;
      if (mark == kErasedMark) continue;
      Slot& slot = slots_[mark - 1];
      if (slot.hash == hash && slot.entry.first == key) {
        table_[probe] = kErasedMark;
        slot.live = false;
        GiveKey(slot.entry.first);
        slot.entry = Entry();
        --live_;
        ++erased_;
        if (erased_ > 32 && erased_ > live_) Rebuild(table_.size());
        return true;
      }
    }
  }

  // The standard containers' spellings, for code written in their habits:
  // find gives end() when the key is absent, erase the number removed.
  const_iterator find(std::string_view key) const {
    const size_t slot = FindSlot(key);
    return slot == kNotFound ? end() : const_iterator(&slots_, slot);
  }
  bool contains(std::string_view key) const { return Contains(key); }
  size_t count(std::string_view key) const { return Contains(key) ? 1 : 0; }
  const Value& at(std::string_view key) const { return At(key); }
  size_t erase(std::string_view key) { return Erase(key) ? 1 : 0; }

  void Clear() {
    for (const Slot& slot : slots_) {
      if (slot.live) GiveKey(slot.entry.first);
    }
    slots_.clear();
    table_.clear();
    live_ = 0;
    erased_ = 0;
  }

  // The keys in iteration order.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    keys.reserve(live_);
    for (const Entry& entry : *this) keys.push_back(entry.first);
    return keys;
  }

  // The entries in iteration order (for comparisons that care about order).
  std::vector<Entry> Items() const { return std::vector<Entry>(begin(), end()); }

  // Equal when both hold the same keys with equal values, in any order.
  friend bool operator==(const OrderedDict& a, const OrderedDict& b) {
    if (a.size() != b.size()) return false;
    for (const Entry& entry : a) {
      const Value* other = b.Find(entry.first);
      if (other == nullptr || !(*other == entry.second)) return false;
    }
    return true;
  }

 private:
  struct Slot {
    Entry entry;
    size_t hash = 0;
    bool live = true;
  };

  // Marks in the hash table: 0 is a free place, kErasedMark a place whose key
  // was erased (probing goes on past it), anything else a slot index plus one.
  static constexpr uint32_t kEmptyMark = 0;
  static constexpr uint32_t kErasedMark = UINT32_MAX;
  static constexpr size_t kNotFound = SIZE_MAX;

  static size_t Hash(std::string_view key) { return static_cast<size_t>(HashKeyBytes(key)); }
  size_t Mask() const { return table_.size() - 1; }

  size_t FindSlot(std::string_view key) const { return FindSlot(key, Hash(key)); }

  size_t FindSlot(std::string_view key, size_t hash) const {
    if (table_.empty()) return kNotFound;
    for (size_t probe = hash & Mask();; probe = (probe + 1) & Mask()) {
      const uint32_t mark = table_[probe];
      if (mark == kEmptyMark) return kNotFound;
      if (mark == kErasedMark) continue;
      const Slot& slot = slots_[mark - 1];
      if (slot.hash == hash && slot.entry.first == key) return mark - 1;
    }
  }

  // The value of `key`; a new entry at the end, its key made by `make_key`,
  // when the key is absent.
  template <class MakeKey>
  Value& Emplace(std::string_view key, MakeKey&& make_key) {
    const size_t hash = Hash(key);
    const size_t found = FindSlot(key, hash);
    if (found != kNotFound) return slots_[found].entry.second;
    if (slots_.size() >= kErasedMark - 1) throw std::length_error("settings dictionary too large");
    // Keep the table at most half full, counting erased places, so that every
    // probe sequence meets a free place.
    size_t table_capacity = 0;
    if ((slots_.size() + 1) * 2 > table_.size()) {
      table_capacity = table_.empty() ? 16 : table_.size();
      while ((live_ + 1) * 2 > table_capacity) table_capacity *= 2;
    }
    // The slots grow by doubling, decided here so that the charge is exact.
    const size_t slot_capacity = slots_.size() < slots_.capacity()
                                     ? slots_.capacity()
                                     : std::max<size_t>(16, slots_.capacity() * 2);
    std::string new_key = make_key();
    const size_t key_cost = StringHeapCost(new_key);
    Charge(table_capacity, slot_capacity, key_cost);
    if (table_capacity != 0) Rebuild(table_capacity);
    ReserveSlots(slot_capacity);
    slots_.push_back(Slot{Entry(std::move(new_key), Value()), hash, true});
    Place(hash, static_cast<uint32_t>(slots_.size()));
    ++live_;
    return slots_.back().entry.second;
  }

  // Charges the arrays about to be allocated (a table of `table_capacity`
  // places unless 0, slots for `slot_capacity` entries unless already there)
  // and `extra` bytes, all at once, before anything changes.
  void Charge(size_t table_capacity, size_t slot_capacity, size_t extra = 0) {
    if (link_.budget == nullptr) return;
    size_t bytes = extra + ArrayCost(table_capacity * sizeof(uint32_t));
    if (slot_capacity > slots_.capacity()) bytes += ArrayCost(slot_capacity * sizeof(Slot));
    link_.budget->Take(bytes);
    link_.charged += bytes;
  }
  void Give(size_t bytes) {
    if (link_.budget == nullptr) return;
    bytes = std::min(bytes, link_.charged);
    link_.budget->Give(bytes);
    link_.charged -= bytes;
  }
  void GiveKey(const std::string& key) { Give(StringHeapCost(key)); }

  void ReserveSlots(size_t capacity) {
    if (capacity <= slots_.capacity()) return;
    const size_t old_bytes = ArrayCost(slots_.capacity() * sizeof(Slot));
    slots_.reserve(capacity);
    Give(old_bytes);
  }

  void Place(size_t hash, uint32_t mark) {
    size_t probe = hash & Mask();
    while (table_[probe] != kEmptyMark) probe = (probe + 1) & Mask();
    table_[probe] = mark;
  }

  // Drops erased slots and rehashes into a table of `capacity` places.
  void Rebuild(size_t capacity) {
    const size_t old_table_bytes = ArrayCost(table_.capacity() * sizeof(uint32_t));
    if (erased_ != 0) {
      Slots kept;
      kept.reserve(live_);
      for (Slot& slot : slots_) {
        if (slot.live) kept.push_back(std::move(slot));
      }
      slots_ = std::move(kept);
      erased_ = 0;
    }
    if (capacity != table_.size()) {
      Table(capacity, kEmptyMark).swap(table_);
      Give(old_table_bytes);
    } else {
      table_.assign(capacity, kEmptyMark);
    }
    for (size_t index = 0; index < slots_.size(); ++index) {
      Place(slots_[index].hash, static_cast<uint32_t>(index + 1));
    }
  }

  // The budget of the read filling this dictionary and what was charged to
  // it; neither carries over to a copy or a moved-to dictionary.
  struct BudgetLink {
    MemoryBudget* budget = nullptr;
    size_t charged = 0;
    BudgetLink() = default;
    BudgetLink(const BudgetLink&) noexcept {}
    BudgetLink& operator=(const BudgetLink&) noexcept { return *this; }
    ~BudgetLink() {
      if (budget != nullptr) budget->Give(charged);
    }
  };

  BudgetLink link_;
  Slots slots_;                 // insertion order; erased slots stay until a rebuild
  Table table_;                  // open addressing, linear probing, size a power of two
  size_t live_ = 0;
  size_t erased_ = 0;
};

// The flat dictionary of a settings file: "section.option" in lower case to
// the trimmed value, plus "__filename" when read from a file.
using ConfigDict = OrderedDict<std::string>;

// A section name to the option names filed under it (see MakesXdict).
using SectionIndex = OrderedDict<std::vector<std::string>>;

}  // namespace vantrel::formats
