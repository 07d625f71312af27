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
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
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
// Laid out for files of millions of entries, which a fresh process fills
// while every page it touches is new: the keys' bytes lie one after another
// in one array (the key arena), each entry is a slot holding its value and
// where its key starts in the arena, and the hash table holds 4-byte places
// whose low bits number a slot and whose other bits repeat bits of the key's
// hash. Most probes that meet another key are rejected on those bits alone,
// without touching that key's slot or bytes, so filling the dictionary
// touches the table at random and the slots and keys only in order.
//
// Lookups, inserts and erases take constant time on average. Iteration gives
// each entry as an EntryRef: the key as a view into the arena and the value.
// Iterators, key views and pointers to values stay valid until the next
// insert of a new key or the next erase; setting the value of an existing
// key invalidates nothing.
template <class Value>
class OrderedDict {
  struct Slot;
  using Slots = std::vector<Slot, LargeArrayAllocator<Slot>>;
  using Table = std::vector<uint32_t, LargeArrayAllocator<uint32_t>>;
  using Arena = std::vector<char, LargeArrayAllocator<char>>;

 public:
  // An entry as a copy (Items, the initializer list).
  using Entry = std::pair<std::string, Value>;

  // An entry as iteration gives it, in the spelling of std::pair.
  struct EntryRef {
    std::string_view first;
    const Value& second;
  };

  class const_iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;  // it yields EntryRef by value
    using value_type = EntryRef;
    using difference_type = std::ptrdiff_t;
    using reference = EntryRef;

    // What operator-> points at: the entry, held for the expression.
    class Arrow {
     public:
      explicit Arrow(EntryRef entry) : entry_(entry) {}
      const EntryRef* operator->() const { return &entry_; }

     private:
      EntryRef entry_;
    };
    using pointer = Arrow;

    const_iterator() = default;
    reference operator*() const {
      const Slot& slot = (*dict_).slots_[position_];
      return EntryRef{dict_->KeyOf(slot), slot.value};
    }
    Arrow operator->() const { return Arrow(**this); }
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
    const_iterator(const OrderedDict* dict, size_t position) : dict_(dict), position_(position) { SkipErased(); }
    void SkipErased() {
      while (position_ < dict_->slots_.size() && !dict_->slots_[position_].live()) ++position_;
    }
    const OrderedDict* dict_ = nullptr;
    size_t position_ = 0;
  };

  // What one entry takes in the slot array, whatever its key: for callers
  // that check charges.
  static constexpr size_t SlotBytes() { return sizeof(Slot); }

  OrderedDict() = default;
  OrderedDict(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) Set(entry.first, entry.second);
  }

  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, slots_.size()); }

  bool Contains(std::string_view key) const { return FindSlot(key) != kNotFound; }

  // The value of `key`, or nullptr when the key is absent.
  const Value* Find(std::string_view key) const {
    const size_t slot = FindSlot(key);
    return slot == kNotFound ? nullptr : &slots_[slot].value;
  }
  Value* Find(std::string_view key) {
    const size_t slot = FindSlot(key);
    return slot == kNotFound ? nullptr : &slots_[slot].value;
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
    Value& stored = Emplace(key);
    stored = std::move(value);
    return stored;
  }
  Value& Set(const char* key, Value value) { return Set(std::string_view(key), std::move(value)); }

  // The value of `key`, added at the end with a default value when absent.
  Value& operator[](std::string_view key) { return Emplace(key); }
  Value& operator[](const char* key) { return Emplace(std::string_view(key)); }

  // Makes room for `count` entries in all and for `key_bytes` more bytes of
  // keys (a key takes its length and a byte or two more), so that filling a
  // large dictionary does not move its arrays again and again. Too small a
  // guess only costs a later move; room never used in a large array costs
  // address space, not memory, since its pages are never touched.
  void Reserve(size_t count, size_t key_bytes = 0) {
    const size_t capacity = TableCapacityFor(count, table_.empty() ? 16 : table_.size());
    const size_t slot_capacity = std::max(count, slots_.capacity());
    const size_t key_capacity = std::max(keys_.size() + key_bytes, keys_.capacity());
    Charge(capacity > table_.size() ? capacity : 0, slot_capacity, key_capacity);
    if (capacity > table_.size()) Rebuild(capacity);
    ReserveSlots(slot_capacity);
    ReserveKeys(key_capacity);
  }

  // From now on, charges to `budget` every array this dictionary allocates
  // (its slots, table and key arena), before allocating, and gives them back
  // when freed; a charge past the limit throws MemoryBudget::Exceeded with
  // the dictionary unchanged. Values are the caller's to charge. A copy or
  // move of the dictionary is not charged; detach (nullptr) before `budget`
  // goes.
  void ChargeTo(MemoryBudget* budget) {
    if (link_.budget != nullptr) link_.budget->Give(link_.charged);
    link_.budget = budget;
    link_.charged = 0;
  }

  // The bytes held by this dictionary's own arrays (slots, table and key
  // arena, as ArrayCost counts them); what values hold outside their slots
  // is not included. For tests and benchmarks.
  size_t MemoryBytes() const {
    return ArrayCost(slots_.capacity() * sizeof(Slot)) + ArrayCost(table_.capacity() * sizeof(uint32_t)) +
           ArrayCost(keys_.capacity());
  }

  // The number of places probed beyond the first, summed over every key's
  // lookup: below the entry count when keys spread well, and up to the
  // square of it when they share hashes. For tests and benchmarks.
  size_t ProbeDistance() const {
    size_t total = 0;
    const uint32_t mask = Mask();
    for (size_t place = 0; place < table_.size(); ++place) {
      const uint32_t number = table_[place] & mask;
      if (number == kEmptyNumber || number == mask) continue;
      const size_t home = Hash(KeyOf(slots_[number - 1])) & mask;
      total += (place - home) & mask;
    }
    return total;
  }

  // Removes `key`; returns whether it was present.
  bool Erase(std::string_view key) {
    const size_t place = FindPlace(key, Hash(key));
    if (place == kNotFound) return false;
    Slot& slot = slots_[(table_[place] & Mask()) - 1];
    table_[place] = Mask();  // erased: probing goes on past it
    slot.key |= kErasedKey;
    slot.value = Value();
    --live_;
    ++erased_;
    if (erased_ > 32 && erased_ > live_) Rebuild(table_.size());
    return true;
  }

  // The standard containers' spellings, for code written in their habits:
  // find gives end() when the key is absent, erase the number removed.
  const_iterator find(std::string_view key) const {
    const size_t slot = FindSlot(key);
    return slot == kNotFound ? end() : const_iterator(this, slot);
  }
  bool contains(std::string_view key) const { return Contains(key); }
  size_t count(std::string_view key) const { return Contains(key) ? 1 : 0; }
  const Value& at(std::string_view key) const { return At(key); }
  size_t erase(std::string_view key) { return Erase(key) ? 1 : 0; }

  // Removes every entry; the arrays are kept (and stay charged) for the
  // entries to come.
  void Clear() {
    slots_.clear();
    keys_.clear();
    table_.clear();
    live_ = 0;
    erased_ = 0;
  }

  // The keys in iteration order.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    keys.reserve(live_);
    for (const EntryRef entry : *this) keys.emplace_back(entry.first);
    return keys;
  }

  // The entries in iteration order (for comparisons that care about order).
  std::vector<Entry> Items() const {
    std::vector<Entry> items;
    items.reserve(live_);
    for (const EntryRef entry : *this) items.emplace_back(std::string(entry.first), entry.second);
    return items;
  }

  // Equal when both hold the same keys with equal values, in any order.
  friend bool operator==(const OrderedDict& a, const OrderedDict& b) {
    if (a.size() != b.size()) return false;
    for (const EntryRef entry : a) {
      const Value* other = b.Find(entry.first);
      if (other == nullptr || !(*other == entry.second)) return false;
    }
    return true;
  }

 private:
  struct Slot {
    Value value;
    uint64_t key = 0;  // where the key's length starts in the arena; kErasedKey set once erased
    bool live() const { return (key & kErasedKey) == 0; }
  };

  // A place of the table holds a slot number (index plus one) in its low
  // bits, as many as the table's size needs, and above them the same bits of
  // the key's hash (bits 32 and up), so most other keys are told apart
  // without looking at them. Number 0 is a free place; the all-ones number,
  // which no slot reaches while the table is at most three quarters full, is
  // a place whose key was erased.
  static constexpr uint32_t kEmptyNumber = 0;
  static constexpr uint64_t kErasedKey = uint64_t{1} << 63;
  static constexpr size_t kNotFound = SIZE_MAX;
  static constexpr size_t kMaxSlots = size_t{1} << 31;
  static constexpr size_t kFirstArenaBytes = 256;

  static uint64_t Hash(std::string_view key) { return HashKeyBytes(key); }
  uint32_t Mask() const { return static_cast<uint32_t>(table_.size() - 1); }
  static uint32_t TagOf(uint64_t hash, uint32_t mask) { return static_cast<uint32_t>(hash >> 32) & ~mask; }

  // The smallest table of at least `start` places that holds `count`
  // entries at most three quarters full.
  static size_t TableCapacityFor(size_t count, size_t start) {
    size_t capacity = start;
    while ((count + 1) * 4 > capacity * 3) capacity *= 2;
    return capacity;
  }

  // Keys are stored as their length (7 bits a byte, low bits first, the top
  // bit set on every byte but the last) and then their bytes.
  static size_t KeyRecordBytes(size_t size) {
    size_t bytes = 1;
    for (size_t rest = size >> 7; rest != 0; rest >>= 7) ++bytes;
    return bytes + size;
  }
  void AppendKey(std::string_view key) {
    size_t rest = key.size();
    for (; rest >= 0x80; rest >>= 7) keys_.push_back(static_cast<char>((rest & 0x7f) | 0x80));
    keys_.push_back(static_cast<char>(rest));
    keys_.insert(keys_.end(), key.begin(), key.end());
  }
  std::string_view KeyAt(uint64_t offset) const {
    const char* bytes = keys_.data() + offset;
    size_t size = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(*bytes++);
      size |= static_cast<size_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) break;
    }
    return std::string_view(bytes, size);
  }
  std::string_view KeyOf(const Slot& slot) const { return KeyAt(slot.key & ~kErasedKey); }

  size_t FindSlot(std::string_view key) const {
    const size_t place = FindPlace(key, Hash(key));
    return place == kNotFound ? kNotFound : (table_[place] & Mask()) - 1;
  }

  // The table place of `key`, or kNotFound.
  size_t FindPlace(std::string_view key, uint64_t hash) const {
    if (table_.empty()) return kNotFound;
    const uint32_t mask = Mask();
    const uint32_t tag = TagOf(hash, mask);
    for (size_t probe = hash & mask;; probe = (probe + 1) & mask) {
      const uint32_t place = table_[probe];
      if (place == kEmptyNumber) return kNotFound;
      if ((place & ~mask) != tag) continue;
      const uint32_t number = place & mask;
      if (number == mask) continue;  // erased
      if (KeyOf(slots_[number - 1]) == key) return probe;
    }
  }

  // The value of `key`; a new entry at the end when the key is absent.
  Value& Emplace(std::string_view key) {
    const uint64_t hash = Hash(key);
    const size_t found = FindPlace(key, hash);
    if (found != kNotFound) return slots_[(table_[found] & Mask()) - 1].value;
    // A view into this dictionary's own keys (a part of one of them) would
    // not survive the arena's moves below.
    std::string own_copy;
    if (!keys_.empty() && std::less_equal<const char*>()(keys_.data(), key.data()) &&
        std::less<const char*>()(key.data(), keys_.data() + keys_.size())) {
      own_copy.assign(key);
      key = own_copy;
    }
    if (slots_.size() >= kMaxSlots) throw std::length_error("settings dictionary too large");
    // Keep the table at most three quarters full, counting erased places, so
    // that every probe sequence meets a free place.
    size_t table_capacity = 0;
    if ((slots_.size() + 1) * 4 > table_.size() * 3) {
      table_capacity = TableCapacityFor(live_ + 1, table_.empty() ? 16 : table_.size());
    }
    // The slots and the arena grow by doubling, decided here so that the
    // charge is exact.
    const size_t slot_capacity = slots_.size() < slots_.capacity()
                                     ? slots_.capacity()
                                     : std::max<size_t>(16, slots_.capacity() * 2);
    const size_t record = KeyRecordBytes(key.size());
    const size_t key_capacity = keys_.size() + record <= keys_.capacity()
                                    ? keys_.capacity()
                                    : std::max({kFirstArenaBytes, keys_.capacity() * 2, keys_.size() + record});
    Charge(table_capacity, slot_capacity, key_capacity);
    if (table_capacity != 0) Rebuild(table_capacity);
    ReserveSlots(slot_capacity);
    ReserveKeys(key_capacity);
    const uint64_t offset = keys_.size();
    AppendKey(key);
    slots_.push_back(Slot{Value(), offset});
    Place(hash, static_cast<uint32_t>(slots_.size()));
    ++live_;
    return slots_.back().value;
  }

  // Charges the arrays about to be allocated (a table of `table_capacity`
  // places unless 0, slots for `slot_capacity` entries and an arena of
  // `key_capacity` bytes unless already there), all at once, before anything
  // changes.
  void Charge(size_t table_capacity, size_t slot_capacity, size_t key_capacity) {
    if (link_.budget == nullptr) return;
    size_t bytes = ArrayCost(table_capacity * sizeof(uint32_t));
    if (slot_capacity > slots_.capacity()) bytes += ArrayCost(slot_capacity * sizeof(Slot));
    if (key_capacity > keys_.capacity()) bytes += ArrayCost(key_capacity);
    link_.budget->Take(bytes);
    link_.charged += bytes;
  }
  void Give(size_t bytes) {
    if (link_.budget == nullptr) return;
    bytes = std::min(bytes, link_.charged);
    link_.budget->Give(bytes);
    link_.charged -= bytes;
  }

  void ReserveSlots(size_t capacity) {
    if (capacity <= slots_.capacity()) return;
    const size_t old_bytes = ArrayCost(slots_.capacity() * sizeof(Slot));
    slots_.reserve(capacity);
    Give(old_bytes);
  }
  void ReserveKeys(size_t capacity) {
    if (capacity <= keys_.capacity()) return;
    const size_t old_bytes = ArrayCost(keys_.capacity());
    keys_.reserve(capacity);
    Give(old_bytes);
  }

  void Place(uint64_t hash, uint32_t number) {
    const uint32_t mask = Mask();
    size_t probe = hash & mask;
    while (table_[probe] != kEmptyNumber) probe = (probe + 1) & mask;
    table_[probe] = TagOf(hash, mask) | number;
  }

  // Moves the live slots and their keys to the front, in order, within the
  // arrays they are in.
  void Compact() {
    size_t kept = 0;
    size_t key_end = 0;
    for (Slot& slot : slots_) {
      if (!slot.live()) continue;
      const uint64_t from = slot.key;
      const std::string_view key = KeyOf(slot);
      const size_t record = static_cast<size_t>(key.data() + key.size() - (keys_.data() + from));
      std::memmove(keys_.data() + key_end, keys_.data() + from, record);
      slot.key = key_end;
      key_end += record;
      if (&slots_[kept] != &slot) slots_[kept] = std::move(slot);
      ++kept;
    }
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(kept), slots_.end());
    keys_.resize(key_end);
    erased_ = 0;
  }

  // Drops erased slots and rehashes into a table of `capacity` places.
  void Rebuild(size_t capacity) {
    const size_t old_table_bytes = ArrayCost(table_.capacity() * sizeof(uint32_t));
    if (erased_ != 0) Compact();
    if (capacity != table_.size()) {
      Table(capacity, kEmptyNumber).swap(table_);
      Give(old_table_bytes);
    } else {
      table_.assign(capacity, kEmptyNumber);
    }
    for (size_t index = 0; index < slots_.size(); ++index) {
      Place(Hash(KeyOf(slots_[index])), static_cast<uint32_t>(index + 1));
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
  Slots slots_;  // insertion order; erased slots stay until a rebuild
  Table table_;  // open addressing, linear probing, size a power of two
  Arena keys_;   // every slot's key, erased ones too until a rebuild
  size_t live_ = 0;
  size_t erased_ = 0;
};

// The flat dictionary of a settings file: "section.option" in lower case to
// the trimmed value, plus "__filename" when read from a file.
using ConfigDict = OrderedDict<std::string>;

// A section name to the option names filed under it (see MakesXdict).
using SectionIndex = OrderedDict<std::vector<std::string>>;

}  // namespace vantrel::formats
