/*
 * Implements StreamValue, a tagged value that keeps none, booleans, integers, floats and short
 * strings in its own bytes, and keeps longer strings, tuples, lists and dictionaries in
 * reference-counted objects on the heap or in a detail::Region whose address is packed into the
 * value. Copying retains and destruction releases; a heap container whose count reaches zero is
 * freed through a thread-local worklist instead of recursion. Dictionaries keep entries in
 * insertion order, found by linear scan up to eight entries and through an open-addressing index
 * after that, with keys hashed by KeyHash and tuple hashes cached in the tuple. Equality walks
 * both values with an explicit work list, and Append and Set copy a shared or region-owned
 * container to the heap before changing it.
 */
#include "formats/stream_value.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_set>

#include "formats/key_hash.h"
#include "formats/object_stream.h"
#include "formats/stream_value_detail.h"
#include "platform/utf8.h"

namespace vantrel::formats {

using detail::ContainerHeader;
using detail::DictObject;
using detail::DictSlot;
using detail::ListObject;
using detail::StringObject;
using detail::TupleObject;
using detail::ValueAccess;

namespace {

using Tag = ValueAccess::Tag;

using detail::HeapAllocate;

// Containers grow their element arrays with realloc. That moves StreamValues
// bytewise, which is sound because a StreamValue never points into itself.
void* Reallocate(void* memory, std::size_t bytes) {
  // realloc leaves the old block in place when it fails, so the container's array pointer stays
  // valid while bad_alloc propagates.
  void* grown = std::realloc(memory, bytes);
  if (grown == nullptr) throw std::bad_alloc();
  return grown;
}

std::uint32_t CheckedSize(std::size_t size) {
  // Sizes and capacities are stored in 32-bit fields; rejecting anything above half the 32-bit
  // maximum means a stored count still fits after the containers double it once.
  if (size > std::numeric_limits<std::uint32_t>::max() / 2) {
    throw std::length_error("object stream item too large");
  }
  return static_cast<std::uint32_t>(size);
}


// ---- Freeing without recursion --------------------------------------------
//
// A container built by code whose count drops to zero is queued, and the
// first caller on the thread empties the queue; releasing its elements only
// queues more. A chain of a million nested tuples is thus freed in a loop,
// not a million nested calls.

struct PendingFree {
  // Chooses how FreeContainer reads object: tuple, list, or otherwise dictionary.
  std::uint8_t tag;
  void* object;
};

// Non-null only while a Dispose loop runs on this thread; nested Dispose calls made from inside it
// push onto this list instead of recursing.
thread_local std::vector<PendingFree>* active_worklist = nullptr;

// Destroys every element, which through Release may queue more containers, then frees the element
// arrays and the object itself; tuple items sit after the tuple header, so only the object block
// is freed for them.
void FreeContainer(PendingFree item) {
  const auto release = [](StreamValue& child) { child.~StreamValue(); };
  if (item.tag == Tag::kTagTuple) {
    auto* tuple = static_cast<TupleObject*>(item.object);
    for (std::uint32_t i = 0; i < tuple->size; ++i) release(tuple->items()[i]);
  } else if (item.tag == Tag::kTagList) {
    auto* list = static_cast<ListObject*>(item.object);
    for (std::uint32_t i = 0; i < list->size; ++i) release(list->items[i]);
    std::free(list->items);
  } else {
    auto* dict = static_cast<DictObject*>(item.object);
    for (std::uint32_t i = 0; i < dict->size; ++i) {
      release(dict->entries[i].key);
      release(dict->entries[i].value);
    }
    std::free(dict->entries);
    std::free(dict->index);
  }
  std::free(item.object);
}

// The outermost call owns the worklist and publishes it before freeing anything, so every release
// triggered below only enqueues; the list is drained last-in first-out and unpublished at the end.
void Dispose(PendingFree item) {
  if (active_worklist != nullptr) {
    active_worklist->push_back(item);
    return;
  }
  std::vector<PendingFree> worklist;
  active_worklist = &worklist;
  FreeContainer(item);
  while (!worklist.empty()) {
    const PendingFree next = worklist.back();
    worklist.pop_back();
    FreeContainer(next);
  }
  active_worklist = nullptr;
}

// Arrays of containers live in the region of their container, or on the heap.
void* ArrayAllocate(detail::Region* region, std::size_t bytes) {
  // Without a region an empty request yields nullptr, so an empty heap container holds no array at
  // all.
  if (region != nullptr) return region->AllocateArray(bytes);
  return bytes == 0 ? nullptr : HeapAllocate(bytes);
}
void* ArrayGrow(detail::Region* region, void* array, std::size_t old_bytes, std::size_t new_bytes) {
  if (region != nullptr) return region->Grow(array, old_bytes, new_bytes);
  return Reallocate(array, new_bytes);
}
// The region is given the byte count the array was allocated with, as RebuildIndex does with
// old_count * sizeof(DictSlot).
void ArrayFree(detail::Region* region, void* array, std::size_t bytes) {
  if (region != nullptr) {
    region->Free(array, bytes);
  } else {
    std::free(array);
  }
}

// ---- Hashing ---------------------------------------------------------------

std::uint64_t Mix(std::uint64_t h) {
  // Spreads every input bit across the 64-bit result; used for booleans, for combining tuple items
  // and for PairHash.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Keys come from outside, so strings and numbers go through the keyed hash
// (key_hash.h); no stream can be built whose keys share one hash.
std::uint32_t Fold(std::uint64_t h) {
  // XORs the two halves into 32 bits and turns 0 into 1, because a tuple hash of 0 means "not
  // computed yet" to TupleHash and DeepEqual.
  const auto folded = static_cast<std::uint32_t>(h ^ (h >> 32));
  return folded == 0 ? 1 : folded;
}

double NormalisedFloat(double value) {
  // Every NaN payload becomes one NaN, matching FloatsEqual, which treats any two NaNs as equal.
  if (std::isnan(value)) return std::numeric_limits<double>::quiet_NaN();
  if (value == 0) return 0.0;  // -0.0 equals 0.0, so it must hash alike
  return value;
}

// Declared ahead because KeyHash and TupleHash call each other.
std::uint32_t TupleHash(TupleObject* tuple);

// Gives keys that KeysEqual calls equal the same hash; different kinds may collide, which costs
// only a KeysEqual call since that compares kinds first.
std::uint32_t KeyHash(const StreamValue& key) {
  switch (ValueAccess::TagOf(key)) {
    case Tag::kTagNone:
      return 0x6E6F6E65;
    case Tag::kTagBool:
      return Fold(Mix(0x100 + (key.AsBool() ? 1 : 0)));
    case Tag::kTagInt:
      // Negative integers are hashed as their two's-complement word, so -1 becomes the all-ones
      // word.
      return Fold(HashKeyWord(static_cast<std::uint64_t>(key.AsInt())));
    case Tag::kTagFloat:
      // The float's normalised bit pattern is XORed with a constant before hashing, so a float is
      // not hashed like the integer with the same bits.
      return Fold(HashKeyWord(std::bit_cast<std::uint64_t>(NormalisedFloat(key.AsFloat())) ^
                              0x2222222222222222ULL));
    case Tag::kTagBytesHeap:
    case Tag::kTagBytesInline:
    case Tag::kTagTextHeap:
    case Tag::kTagTextInline:
      // A byte string and a text string with the same bytes share a hash;
      // KeysEqual tells them apart.
      return Fold(HashKeyBytes(key.AsStringData()));
    case Tag::kTagTuple:
      return TupleHash(ValueAccess::Tuple(key));
    default:
      return 0;  // unhashable kinds never reach here
  }
}

// Computed once per tuple, children first, with an explicit stack; only for
// hashable tuples, which cannot hold themselves.
std::uint32_t TupleHash(TupleObject* tuple) {
  // A nonzero hash is the cached result from an earlier call.
  if (tuple->hash != 0) return tuple->hash;
  // An explicit stack keeps deeply nested tuples from using deep recursion.
  std::vector<TupleObject*> pending{tuple};
  while (!pending.empty()) {
    TupleObject* top = pending.back();
    // A tuple shared twice inside one parent can be pushed twice; the second copy finds its hash
    // already set.
    if (top->hash != 0) {
      pending.pop_back();
      continue;
    }
    bool ready = true;
    // Every child tuple without a hash is pushed and top is left on the stack, to be revisited
    // once the children above it are done.
    for (std::uint32_t i = 0; i < top->size; ++i) {
      const StreamValue& item = top->items()[i];
      if (ValueAccess::TagOf(item) == Tag::kTagTuple && ValueAccess::Tuple(item)->hash == 0) {
        pending.push_back(ValueAccess::Tuple(item));
        ready = false;
      }
    }
    if (!ready) continue;
    // Mixing in the size first and then each item in order makes the result depend on item order,
    // so (a, b) and (b, a) usually hash differently.
    std::uint64_t h = 0x5555555555555555ULL ^ top->size;
    for (std::uint32_t i = 0; i < top->size; ++i) h = Mix(h ^ KeyHash(top->items()[i]));
    // Fold never yields 0, so writing the hash also marks the tuple as done.
    top->hash = Fold(h);
    pending.pop_back();
  }
  return tuple->hash;
}

// Makes NaN match NaN as a key, while 0.0 and -0.0 match through ==.
bool FloatsEqual(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// ---- Dictionaries ----------------------------------------------------------

constexpr std::uint32_t kScanLimit = 8;  // up to this many entries a scan beats hashing
// Entry counts stay at or below half the 32-bit maximum, so this sentinel is never a real entry
// position.
constexpr std::uint32_t kNotFound = std::numeric_limits<std::uint32_t>::max();

// Rebuilding reuses the hashes kept in the old slots, so that growing a
// large dictionary does not visit its keys again.
void RebuildIndex(detail::Region* region, DictObject* dict, std::uint32_t slot_count) {
  // slot_count is a power of two (32 at first, then doubled), so hash & mask picks the home slot;
  // with 32 slots a hash of 0x47 starts at slot 7.
  const std::size_t bytes = std::size_t{slot_count} * sizeof(DictSlot);
  auto* index = static_cast<DictSlot*>(ArrayAllocate(region, bytes));
  std::memset(index, 0, bytes);
  const std::uint32_t mask = slot_count - 1;
  const auto place = [index, mask](DictSlot slot) {
    std::uint32_t at = slot.hash & mask;
    while (index[at].entry_plus_one != 0) at = (at + 1) & mask;
    index[at] = slot;
  };
  // An existing index is copied slot by slot with its stored hashes, so no key is hashed again.
  if (dict->index != nullptr) {
    const std::uint32_t old_count = dict->index_mask + 1;
    for (std::uint32_t i = 0; i < old_count; ++i) {
      if (dict->index[i].entry_plus_one != 0) place(dict->index[i]);
    }
    ArrayFree(region, dict->index, std::size_t{old_count} * sizeof(DictSlot));
  } else {
    // First build, when the dictionary leaves scan mode: every key is hashed once, and
    // entry_plus_one is e + 1 so that 0 can mean an empty slot.
    for (std::uint32_t e = 0; e < dict->size; ++e) place({KeyHash(dict->entries[e].key), e + 1});
  }
  dict->index = index;
  dict->index_mask = mask;
}

template <typename Matches>
std::uint32_t Lookup(const DictObject* dict, std::uint32_t hash, Matches matches) {
  if (dict->index == nullptr) {
    for (std::uint32_t e = 0; e < dict->size; ++e) {
      if (matches(dict->entries[e].key)) return e;
    }
    return kNotFound;
  }
  // Probing from the home slot stops at the first empty slot, which always exists because the
  // index is at most half full.
  for (std::uint32_t at = hash & dict->index_mask;; at = (at + 1) & dict->index_mask) {
    const DictSlot slot = dict->index[at];
    if (slot.entry_plus_one == 0) return kNotFound;
    // The stored hash is compared first, so the costlier key comparison runs only on likely
    // matches.
    if (slot.hash == hash && matches(dict->entries[slot.entry_plus_one - 1].key)) {
      return slot.entry_plus_one - 1;
    }
  }
}

std::uint32_t LookupKey(const DictObject* dict, const StreamValue& key) {
  // In scan mode no hash is needed, so 0 is passed and never read.
  const std::uint32_t hash = dict->index != nullptr ? KeyHash(key) : 0;
  return Lookup(dict, hash, [&key](const StreamValue& candidate) {
    return detail::KeysEqual(candidate, key);
  });
}

// ---- Equality --------------------------------------------------------------

struct PairHash {
  // Combines the two addresses so that (p, q) and (q, p) usually fall into different buckets.
  std::size_t operator()(const std::pair<const void*, const void*>& pair) const noexcept {
    return Mix(reinterpret_cast<std::uintptr_t>(pair.first) * 31 +
               reinterpret_cast<std::uintptr_t>(pair.second));
  }
};

// Items are compared pair by pair from an explicit work list. A pair of
// containers met a second time is taken as equal: either it is still being
// compared further up (a value that holds itself), or it already compared
// equal, since any difference ends the whole comparison at once. Remembering
// the pairs keeps items shared many times over from being compared again.
bool DeepEqual(const StreamValue& a, const StreamValue& b) {
  std::vector<std::pair<const StreamValue*, const StreamValue*>> work{{&a, &b}};
  std::unordered_set<std::pair<const void*, const void*>, PairHash> seen;
  while (!work.empty()) {
    const auto [x, y] = work.back();
    work.pop_back();
    // Bytes and text are different kinds here, so a byte string never equals a text string with
    // the same bytes.
    const StreamKind kind = x->kind();
    if (kind != y->kind()) return false;
    switch (kind) {
      case StreamKind::kNone:
        break;
      case StreamKind::kBool:
        if (x->AsBool() != y->AsBool()) return false;
        break;
      case StreamKind::kInt:
        if (x->AsInt() != y->AsInt()) return false;
        break;
      case StreamKind::kFloat:
        if (!FloatsEqual(x->AsFloat(), y->AsFloat())) return false;
        break;
      case StreamKind::kBytes:
      case StreamKind::kText:
        // Inline and heap tags map to one kind, so a short inline string equals a heap string with
        // the same bytes.
        if (x->AsStringData() != y->AsStringData()) return false;
        break;
      case StreamKind::kTuple:
      case StreamKind::kList:
      case StreamKind::kDict: {
        const void* px = ValueAccess::PointerOf(*x);
        const void* py = ValueAccess::PointerOf(*y);
        // The same object on both sides is equal without descending into it.
        if (px == py) break;
        if (x->size() != y->size()) return false;
        if (kind == StreamKind::kTuple) {
          const std::uint32_t hx = ValueAccess::Tuple(*x)->hash;
          const std::uint32_t hy = ValueAccess::Tuple(*y)->hash;
          // A hash of 0 has not been computed yet, so only two computed hashes can rule the pair
          // unequal early.
          if (hx != 0 && hy != 0 && hx != hy) return false;
        }
        // A pair can come up twice only through an item with more than one
        // reference (and any cycle enters through such an item), so only
        // those pairs need remembering.
        const bool shared = static_cast<const ContainerHeader*>(px)->refs > 1 ||
                            static_cast<const ContainerHeader*>(py)->refs > 1;
        if (shared && !seen.insert({px, py}).second) break;
        if (kind == StreamKind::kDict) {
          const DictObject* other = ValueAccess::Dict(*y);
          // Sizes already match and keys in a dictionary are distinct, so finding every key of x
          // in y proves both key sets are the same.
          for (const StreamEntry& entry : x->entries()) {
            const std::uint32_t at = LookupKey(other, entry.key);
            if (at == kNotFound) return false;
            work.emplace_back(&entry.value, &other->entries[at].value);
          }
        } else {
          const auto xs = x->items();
          const auto ys = y->items();
          // Pushed in reverse so that item 0 is popped and compared first.
          for (std::size_t i = xs.size(); i-- > 0;) work.emplace_back(&xs[i], &ys[i]);
        }
        break;
      }
    }
  }
  return true;
}

[[noreturn]] void WrongKind(const char* operation, StreamKind kind) {
  // Builds messages such as "AsInt on a text string".
  throw StreamValueError(std::string(operation) + " on a " + std::string(StreamKindName(kind)));
}

}  // namespace

// ---- detail ----------------------------------------------------------------

namespace detail {

// Sums, over occupied slots, how far each entry sits from its home slot, wrapping around the
// table; with mask 31, home 30 and place 1 the term is (1 - 30) & 31 = 3. A dictionary in scan
// mode reports 0.
std::size_t DictProbeDistance(const StreamValue& value) {
  const DictObject* dict = ValueAccess::Dict(value);
  if (dict->index == nullptr) return 0;
  std::size_t total = 0;
  for (std::uint32_t place = 0; place <= dict->index_mask; ++place) {
    const DictSlot slot = dict->index[place];
    if (slot.entry_plus_one == 0) continue;
    total += (place - (slot.hash & dict->index_mask)) & dict->index_mask;
  }
  return total;
}

void ValueAccess::Attach(StreamValue& value, Region* region) noexcept {
  if (region == nullptr) return;
  // Stores the region address shifted right by 4 in six bytes, which RegionBits reverses, so the
  // region must be 16-byte aligned; the handle byte is marked internal, meaning this value is not
  // counted in region->handles.
  const auto bits = reinterpret_cast<std::uintptr_t>(region) >> 4;
  std::memcpy(value.raw_ + 8, &bits, 6);
  value.raw_[14] = StreamValue::kInternalHandle;
}

// A bitwise copy keeps the internal mark, so only the object's count rises and the region's handle
// count does not.
StreamValue ValueAccess::CopyInternal(const StreamValue& value) noexcept {
  StreamValue copy;
  std::memcpy(copy.raw_, value.raw_, sizeof copy.raw_);
  if (copy.IsHeap()) ++static_cast<StringObject*>(copy.Pointer())->refs;
  return copy;
}

StreamValue ValueAccess::FromPointer(Region* region, std::uint8_t tag, void* object) noexcept {
  StreamValue value;
  value.SetPointer(tag, object);
  Attach(value, region);
  // The count is read through StringObject because every heap object starts with its count.
  ++static_cast<StringObject*>(object)->refs;
  return value;
}

// Turns an internal handle into one counted in region->handles, so the region stays alive as long
// as this value does.
void ValueAccess::MakeExternal(StreamValue& value) noexcept {
  if (!value.IsHeap()) return;
  auto* region = static_cast<Region*>(value.RegionBits());
  if (region == nullptr) return;
  value.raw_[14] = 0;
  ++region->handles;
}

StreamValue ValueAccess::MakeString(Region* region, std::string_view data, bool text,
                                    bool force_heap) {
  StreamValue value;
  // Short strings are stored in the value's bytes with their length in raw_[14]; force_heap skips
  // this so the string gets an object of its own.
  if (!force_heap && data.size() <= kInlineCapacity) {
    if (!data.empty()) std::memcpy(value.raw_, data.data(), data.size());
    value.raw_[14] = static_cast<std::uint8_t>(data.size());
    value.RawTag() = text ? Tag::kTagTextInline : Tag::kTagBytesInline;
    return value;
  }
  const std::uint32_t size = CheckedSize(data.size());
  const std::size_t bytes = sizeof(StringObject) + size;
  // A heap string starts with one reference, held by the value returned.
  auto* string = static_cast<StringObject*>(region != nullptr ? region->Allocate(bytes)
                                                               : HeapAllocate(bytes));
  string->refs = 1;
  string->size = size;
  if (size != 0) std::memcpy(string->data(), data.data(), size);
  value.SetPointer(text ? Tag::kTagTextHeap : Tag::kTagBytesHeap, string);
  Attach(value, region);
  return value;
}

void ValueAccess::Promote(Region* region, StreamValue& value) {
  // Gives an inline string a heap or region object, so it has an address that SameItem can
  // compare; other values are left as they are.
  if (!IsInlineString(value)) return;
  value = MakeString(region, value.AsStringData(), value.RawTag() == Tag::kTagTextInline, true);
}

StreamValue ValueAccess::MakeTuple(Region* region, StreamValue* items, std::size_t count) {
  const std::uint32_t size = CheckedSize(count);
  const std::size_t bytes = sizeof(TupleObject) + static_cast<std::size_t>(size) * sizeof(StreamValue);
  auto* tuple = static_cast<TupleObject*>(region != nullptr ? region->Allocate(bytes)
                                                             : HeapAllocate(bytes));
  tuple->refs = 1;
  tuple->flags = region != nullptr ? kInRegion : 0;
  tuple->size = size;
  // 0 marks the hash as not yet computed; TupleHash fills it in on first use.
  tuple->hash = 0;
  // Each item is moved into the tuple's trailing storage, leaving the caller's slot as none.
  for (std::uint32_t i = 0; i < size; ++i) {
    StreamValue& item = items[i];
    const std::uint8_t tag = item.RawTag();
    // A list or dictionary item, or a child tuple already flagged, makes this tuple unhashable;
    // checking one level suffices because child tuples carry their own flag.
    if (tag == Tag::kTagList || tag == Tag::kTagDict ||
        (tag == Tag::kTagTuple && (Tuple(item)->flags & kUnhashable))) {
      tuple->flags |= kUnhashable;
    }
    new (&tuple->items()[i]) StreamValue(std::move(item));
  }
  StreamValue value;
  value.SetPointer(Tag::kTagTuple, tuple);
  Attach(value, region);
  return value;
}

StreamValue ValueAccess::MakeList(Region* region, std::size_t reserve) {
  auto* list = static_cast<ListObject*>(region != nullptr
                                            ? region->Allocate(sizeof(ListObject))
                                            : HeapAllocate(sizeof(ListObject)));
  list->refs = 1;
  list->flags = region != nullptr ? kInRegion : 0;
  list->size = 0;
  list->capacity = 0;
  list->items = nullptr;
  StreamValue value;
  value.SetPointer(Tag::kTagList, list);
  Attach(value, region);
  // Reserving up front lets List fill its items without regrowing.
  if (reserve != 0) ListReserve(region, list, reserve);
  return value;
}

StreamValue ValueAccess::MakeDict(Region* region) {
  auto* dict = static_cast<DictObject*>(region != nullptr
                                            ? region->Allocate(sizeof(DictObject))
                                            : HeapAllocate(sizeof(DictObject)));
  dict->refs = 1;
  dict->flags = region != nullptr ? kInRegion : 0;
  dict->size = 0;
  dict->capacity = 0;
  dict->entries = nullptr;
  dict->index = nullptr;
  dict->index_mask = 0;
  StreamValue value;
  value.SetPointer(Tag::kTagDict, dict);
  Attach(value, region);
  return value;
}

void ValueAccess::ListReserve(Region* region, ListObject* list, std::size_t extra) {
  // Grows to exactly size + extra; callers wanting doubling pass the larger amount.
  const std::size_t needed = list->size + extra;
  if (needed <= list->capacity) return;
  const std::uint32_t capacity = CheckedSize(needed);
  list->items = static_cast<StreamValue*>(
      ArrayGrow(region, list->items, std::size_t{list->capacity} * sizeof(StreamValue),
                std::size_t{capacity} * sizeof(StreamValue)));
  list->capacity = capacity;
}

void ValueAccess::ListAppend(Region* region, ListObject* list, StreamValue&& item) {
  if (list->size == list->capacity) {
    // Capacities go 4, 8, 16 and so on: a full list of 4 asks for 4 more slots and reaches 8.
    const std::size_t grown = list->capacity < 4 ? 4 : std::size_t{list->capacity} * 2;
    ListReserve(region, list, grown - list->size);
  }
  new (&list->items[list->size]) StreamValue(std::move(item));
  ++list->size;
}

void ValueAccess::DictSet(Region* region, DictObject* dict, StreamValue&& key, StreamValue&& value) {
  // Hashes are computed only once an index exists; in scan mode Lookup compares keys directly.
  const std::uint32_t hash = dict->index != nullptr ? KeyHash(key) : 0;
  const std::uint32_t found = Lookup(dict, hash, [&key](const StreamValue& candidate) {
    return KeysEqual(candidate, key);
  });
  if (found != kNotFound) {
    // An existing key keeps its key object and position; only the value is replaced, and the old
    // value is released by the assignment.
    dict->entries[found].value = std::move(value);
    return;
  }
  if (dict->size == dict->capacity) {
    // Entries grow by doubling from 4, like list items.
    const std::uint32_t capacity =
        CheckedSize(dict->capacity < 4 ? 4 : std::size_t{dict->capacity} * 2);
    dict->entries = static_cast<StreamEntry*>(
        ArrayGrow(region, dict->entries, std::size_t{dict->capacity} * sizeof(StreamEntry),
                  std::size_t{capacity} * sizeof(StreamEntry)));
    dict->capacity = capacity;
  }
  const std::uint32_t at = dict->size;
  new (&dict->entries[at].key) StreamValue(std::move(key));
  new (&dict->entries[at].value) StreamValue(std::move(value));
  ++dict->size;
  if (dict->index != nullptr) {
    // The index is at most half full before this insertion, so there is room.
    std::uint32_t slot = hash & dict->index_mask;
    while (dict->index[slot].entry_plus_one != 0) slot = (slot + 1) & dict->index_mask;
    dict->index[slot] = {hash, at + 1};
    // More than half full triggers a doubling; with 32 slots the seventeenth entry moves the index
    // to 64 slots.
    if (std::size_t{dict->size} * 2 > std::size_t{dict->index_mask} + 1) {
      RebuildIndex(region, dict, (dict->index_mask + 1) * 2);
    }
  } else if (dict->size > kScanLimit) {
    // The ninth entry switches from scanning to an index of 32 slots, which holds nine entries
    // well under half full.
    RebuildIndex(region, dict, 32);
  }
}

// Lists and dictionaries are never hashable; a tuple is hashable unless MakeTuple flagged it.
bool ValueAccess::IsHashable(const StreamValue& value) noexcept {
  const std::uint8_t tag = value.RawTag();
  if (tag == Tag::kTagList || tag == Tag::kTagDict) return false;
  if (tag == Tag::kTagTuple) return (Tuple(value)->flags & kUnhashable) == 0;
  return true;
}

// Key equality: values of different kinds never match, and lists and dictionaries only reach the
// default, which reports no match.
bool KeysEqual(const StreamValue& a, const StreamValue& b) {
  const StreamKind kind = a.kind();
  if (kind != b.kind()) return false;
  switch (kind) {
    case StreamKind::kNone:
      return true;
    case StreamKind::kBool:
      return a.AsBool() == b.AsBool();
    case StreamKind::kInt:
      return a.AsInt() == b.AsInt();
    case StreamKind::kFloat:
      return FloatsEqual(a.AsFloat(), b.AsFloat());
    case StreamKind::kBytes:
    case StreamKind::kText:
      return a.AsStringData() == b.AsStringData();
    case StreamKind::kTuple:
      if (SameItem(a, b)) return true;
      // Differing hashes rule out equality cheaply before the full DeepEqual walk.
      if (TupleHash(ValueAccess::Tuple(a)) != TupleHash(ValueAccess::Tuple(b))) return false;
      return DeepEqual(a, b);
    default:
      return false;
  }
}

}  // namespace detail

// ---- StreamValue -------------------------------------------------------------

std::string_view StreamKindName(StreamKind kind) {
  switch (kind) {
    case StreamKind::kNone: return "no-value";
    case StreamKind::kBool: return "boolean";
    case StreamKind::kInt: return "integer";
    case StreamKind::kFloat: return "floating-point number";
    case StreamKind::kBytes: return "byte string";
    case StreamKind::kText: return "text string";
    case StreamKind::kTuple: return "tuple";
    case StreamKind::kList: return "list";
    case StreamKind::kDict: return "dictionary";
  }
  // Reached only for a kind value outside the listed ones.
  return "value";
}

void* StreamValue::Pointer() const noexcept {
  void* object;
  // Reads the first pointer-sized bytes of raw_ as the object address.
  std::memcpy(&object, raw_, sizeof object);
  return object;
}

void* StreamValue::RegionBits() const noexcept {
  std::uint64_t bits = 0;
  std::memcpy(&bits, raw_ + 8, 6);
  // Reverses Attach; a result of nullptr means the value belongs to no region.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits << 4));
}

void StreamValue::SetPointer(std::uint8_t tag, void* object) noexcept {
  std::memcpy(raw_, &object, sizeof object);
  // Clears the region bytes and the handle byte after the pointer, so a fresh pointer value has no
  // region until Attach sets one.
  std::memset(raw_ + 8, 0, 7);
  RawTag() = tag;
}

// Called on a fresh bitwise copy: the copy is a handle held by code.
void StreamValue::Retain() noexcept {
  // Raises the object's count; for a region value it also clears the internal mark and counts one
  // more handle, so the region outlives this copy.
  if (!IsHeap()) return;
  ++static_cast<StringObject*>(Pointer())->refs;  // every heap object starts with its count
  if (auto* region = static_cast<detail::Region*>(RegionBits())) {
    raw_[14] = 0;
    ++region->handles;
  }
}

// For a region object only its count drops, since the region owns the memory; the region is
// deleted when its last counted handle is released. Heap objects are freed when their count
// reaches zero.
void StreamValue::Release() noexcept {
  if (!IsHeap()) return;
  void* object = Pointer();
  if (auto* region = static_cast<detail::Region*>(RegionBits())) {
    --static_cast<StringObject*>(object)->refs;
    if ((raw_[14] & kInternalHandle) == 0 && --region->handles == 0) delete region;
    return;
  }
  // Among heap tags, strings come before kTagTuple, so what follows is a plain string block.
  if (RawTag() < kTagTuple) {
    auto* string = static_cast<StringObject*>(object);
    if (--string->refs == 0) std::free(string);
    return;
  }
  if (--static_cast<ContainerHeader*>(object)->refs == 0) Dispose({RawTag(), object});
}

StreamValue::StreamValue(const StreamValue& other) noexcept {
  // A bitwise copy plus Retain, so the copy holds a reference of its own.
  std::memcpy(raw_, other.raw_, sizeof raw_);
  Retain();
}

StreamValue::StreamValue(StreamValue&& other) noexcept {
  std::memcpy(raw_, other.raw_, sizeof raw_);
  // Setting the source to none hands the reference over, so the source's destructor has nothing to
  // release.
  other.RawTag() = kTagNone;
}

StreamValue& StreamValue::operator=(const StreamValue& other) noexcept {
  // Copying first keeps self-assignment correct: the copy holds a reference before the old
  // contents are released.
  StreamValue copy(other);
  return *this = std::move(copy);
}

StreamValue& StreamValue::operator=(StreamValue&& other) noexcept {
  // Without this check, assigning a value to itself would release its own object before copying
  // from it.
  if (this != &other) {
    Release();
    std::memcpy(raw_, other.raw_, sizeof raw_);
    other.RawTag() = kTagNone;
  }
  return *this;
}

StreamValue::~StreamValue() { Release(); }

StreamValue StreamValue::Bool(bool value) noexcept {
  StreamValue result;
  result.raw_[0] = value ? 1 : 0;
  result.RawTag() = kTagBool;
  return result;
}

StreamValue StreamValue::Int(std::int64_t value) noexcept {
  StreamValue result;
  std::memcpy(result.raw_, &value, sizeof value);
  result.RawTag() = kTagInt;
  return result;
}

StreamValue StreamValue::Float(double value) noexcept {
  StreamValue result;
  std::memcpy(result.raw_, &value, sizeof value);
  result.RawTag() = kTagFloat;
  return result;
}

// Strings made by code live on the heap from two characters on, so that a
// copy placed elsewhere is the same item, as in the stream.
StreamValue StreamValue::Bytes(std::string_view bytes) {
  // One byte stays inline, as in "a"; from two bytes on, as in "ab", the string gets a heap
  // object.
  return ValueAccess::MakeString(nullptr, bytes, false, bytes.size() >= 2);
}

StreamValue StreamValue::Text(std::string_view utf8) {
  if (!platform::IsValidUtf8(utf8)) throw StreamValueError("text string is not valid UTF-8");
  // Counts code points, not bytes: a one-character text such as "é" stays inline although it takes
  // two bytes, while "ab" goes to the heap.
  return ValueAccess::MakeString(nullptr, utf8, true, platform::CountCodePoints(utf8, 2) >= 2);
}

StreamValue StreamValue::Tuple(std::vector<StreamValue> items) {
  // The vector is taken by value and its items are moved into the tuple.
  return ValueAccess::MakeTuple(nullptr, items.data(), items.size());
}

StreamValue StreamValue::Tuple(std::initializer_list<StreamValue> items) {
  return Tuple(std::vector<StreamValue>(items));
}

StreamValue StreamValue::List(std::vector<StreamValue> items) {
  // The list is created with exactly the needed capacity, so the appends never regrow it.
  StreamValue result = ValueAccess::MakeList(nullptr, items.size());
  ListObject* list = ValueAccess::List(result);
  for (StreamValue& item : items) ValueAccess::ListAppend(nullptr, list, std::move(item));
  return result;
}

StreamValue StreamValue::List(std::initializer_list<StreamValue> items) {
  return List(std::vector<StreamValue>(items));
}

StreamValue StreamValue::Dict() { return ValueAccess::MakeDict(nullptr); }

StreamKind StreamValue::kind() const noexcept {
  static constexpr StreamKind kKinds[] = {
      StreamKind::kNone,  StreamKind::kBool,  StreamKind::kInt,  StreamKind::kFloat,
      StreamKind::kBytes, StreamKind::kText,  StreamKind::kTuple, StreamKind::kList,
      StreamKind::kDict,  StreamKind::kBytes, StreamKind::kText,
  };
  // Indexed by the raw tag; the inline and heap tags of a string kind lead to the same kind.
  return kKinds[RawTag()];
}

bool StreamValue::AsBool() const {
  if (RawTag() != kTagBool) WrongKind("AsBool", kind());
  return raw_[0] != 0;
}

std::int64_t StreamValue::AsInt() const {
  if (RawTag() != kTagInt) WrongKind("AsInt", kind());
  std::int64_t value;
  std::memcpy(&value, raw_, sizeof value);
  return value;
}

double StreamValue::AsFloat() const {
  if (RawTag() != kTagFloat) WrongKind("AsFloat", kind());
  double value;
  std::memcpy(&value, raw_, sizeof value);
  return value;
}

std::string_view StreamValue::AsBytes() const {
  if (kind() != StreamKind::kBytes) WrongKind("AsBytes", kind());
  return AsStringData();
}

std::string_view StreamValue::AsText() const {
  if (kind() != StreamKind::kText) WrongKind("AsText", kind());
  return AsStringData();
}

std::string_view StreamValue::AsStringData() const {
  switch (RawTag()) {
    case kTagBytesInline:
    case kTagTextInline:
      // The length of an inline string is kept in raw_[14].
      return {reinterpret_cast<const char*>(raw_), raw_[14]};
    case kTagBytesHeap:
    case kTagTextHeap:
      return static_cast<StringObject*>(Pointer())->view();
    default:
      // WrongKind never returns, so no value is needed after it.
      WrongKind("AsStringData", kind());
  }
}

std::size_t StreamValue::size() const {
  switch (RawTag()) {
    case kTagTuple: return ValueAccess::Tuple(*this)->size;
    case kTagList: return ValueAccess::List(*this)->size;
    case kTagDict: return ValueAccess::Dict(*this)->size;
    default: WrongKind("size", kind());
  }
}

std::span<const StreamValue> StreamValue::items() const {
  if (RawTag() == kTagTuple) {
    TupleObject* tuple = ValueAccess::Tuple(*this);
    // The span stays valid only while the container is alive and unchanged; growing a list may
    // move its array.
    return {tuple->items(), tuple->size};
  }
  if (RawTag() == kTagList) {
    ListObject* list = ValueAccess::List(*this);
    return {list->items, list->size};
  }
  WrongKind("items", kind());
}

const StreamValue& StreamValue::operator[](std::size_t index) const {
  const std::span<const StreamValue> all = items();
  // Indexing is bounds-checked and throws instead of reading past the items.
  if (index >= all.size()) throw StreamValueError("element index out of range");
  return all[index];
}

std::span<const StreamEntry> StreamValue::entries() const {
  if (RawTag() != kTagDict) WrongKind("entries", kind());
  DictObject* dict = ValueAccess::Dict(*this);
  return {dict->entries, dict->size};
}

const StreamValue* StreamValue::Find(const StreamValue& key) const {
  if (RawTag() != kTagDict) WrongKind("Find", kind());
  // A list or dictionary can never be stored as a key, since Set rejects them, so looking one up
  // simply reports absence.
  if (!ValueAccess::IsHashable(key)) return nullptr;
  DictObject* dict = ValueAccess::Dict(*this);
  const std::uint32_t at = LookupKey(dict, key);
  return at == kNotFound ? nullptr : &dict->entries[at].value;
}

const StreamValue* StreamValue::Find(std::string_view byte_key) const {
  if (RawTag() != kTagDict) WrongKind("Find", kind());
  DictObject* dict = ValueAccess::Dict(*this);
  // For a byte string key this equals KeyHash, which also folds HashKeyBytes of the data, so the
  // probe finds the slot where DictSet placed it.
  const std::uint32_t hash = dict->index != nullptr ? Fold(HashKeyBytes(byte_key)) : 0;
  const std::uint32_t at = Lookup(dict, hash, [byte_key](const StreamValue& candidate) {
    // Only byte string keys match; a text key with the same bytes does not.
    return candidate.kind() == StreamKind::kBytes && candidate.AsStringData() == byte_key;
  });
  return at == kNotFound ? nullptr : &dict->entries[at].value;
}

void StreamValue::Append(StreamValue item) {
  if (RawTag() != kTagList) WrongKind("Append", kind());
  ListObject* list = ValueAccess::List(*this);
  // A list with other holders, or one inside a region, is first copied to a fresh heap list, so
  // other holders and the region's contents stay unchanged.
  if (list->refs != 1 || (list->flags & detail::kInRegion)) {
    StreamValue copy = ValueAccess::MakeList(nullptr, list->size + 1);
    ListObject* fresh = ValueAccess::List(copy);
    for (std::uint32_t i = 0; i < list->size; ++i) {
      // Each item is copied, which retains it, so the old and new lists share the items.
      ValueAccess::ListAppend(nullptr, fresh, StreamValue(list->items[i]));
    }
    *this = std::move(copy);
    list = fresh;
  }
  ValueAccess::ListAppend(nullptr, list, std::move(item));
}

void StreamValue::Set(StreamValue key, StreamValue value) {
  if (RawTag() != kTagDict) WrongKind("Set", kind());
  if (!ValueAccess::IsHashable(key)) {
    throw StreamValueError("a list, a dictionary, or a tuple holding one, cannot be a dictionary key");
  }
  DictObject* dict = ValueAccess::Dict(*this);
  // The same copy-before-write rule as Append; copying through DictSet keeps the entries in
  // insertion order.
  if (dict->refs != 1 || (dict->flags & detail::kInRegion)) {
    StreamValue copy = ValueAccess::MakeDict(nullptr);
    DictObject* fresh = ValueAccess::Dict(copy);
    for (std::uint32_t i = 0; i < dict->size; ++i) {
      ValueAccess::DictSet(nullptr, fresh, StreamValue(dict->entries[i].key),
                           StreamValue(dict->entries[i].value));
    }
    *this = std::move(copy);
    dict = fresh;
  }
  ValueAccess::DictSet(nullptr, dict, std::move(key), std::move(value));
}

// Structural equality, so 1 and 1.0 differ because their kinds differ.
bool operator==(const StreamValue& a, const StreamValue& b) { return DeepEqual(a, b); }

bool SameItem(const StreamValue& a, const StreamValue& b) noexcept {
  // Identity, not equality: only values with heap objects can be the same item, so two inline
  // strings never are.
  return a.IsHeap() && b.IsHeap() && a.Pointer() == b.Pointer();
}

}  // namespace vantrel::formats
