#pragma once
// The heap layout behind StreamValue, for the reader, writer and printer of
// object streams, which need to build and walk values without the checks and
// copies of the public interface. Internal to src/formats.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "formats/memory_budget.h"
#include "formats/stream_value.h"

namespace vantrel::formats::detail {

// Container flags.
inline constexpr std::uint32_t kInRegion = 1;    // decoded by a read; never changed again
inline constexpr std::uint32_t kUnhashable = 2;  // tuple holding a list or dictionary at some depth

// Every heap object starts with its reference count: the number of handles
// that point at it, wherever they are. For an item of a region the count
// only tells the writer whether the item is shared; the region's own count
// decides when memory is freed.
struct StringObject {
  std::uint32_t refs;
  std::uint32_t size;
  char* data() noexcept { return reinterpret_cast<char*>(this + 1); }
  std::string_view view() noexcept { return {data(), size}; }
};

struct ContainerHeader {
  std::uint32_t refs;
  std::uint32_t flags;
};

// A tuple's elements follow the header in the same allocation.
struct TupleObject : ContainerHeader {
  std::uint32_t size;
  std::uint32_t hash;  // 0 until computed
  StreamValue* items() noexcept { return reinterpret_cast<StreamValue*>(this + 1); }
};

struct ListObject : ContainerHeader {
  std::uint32_t size;
  std::uint32_t capacity;
  StreamValue* items;
};

// Open-addressing index of a larger dictionary: the key's hash and the
// entry's position plus one (0 marks a free slot).
struct DictSlot {
  std::uint32_t hash;
  std::uint32_t entry_plus_one;
};

struct DictObject : ContainerHeader {
  std::uint32_t size;
  std::uint32_t capacity;
  StreamEntry* entries;
  DictSlot* index;  // null while the dictionary is small enough to scan
  std::uint32_t index_mask;
};

// The memory of one read: small objects are cut from chunks of 16 KiB that
// double up to 2 MiB (a huge page: a large read then faults its memory in
// 2 MiB at a time), arrays from 16 KiB on get blocks of their own (so that
// growing them can give the old block back). Everything is freed at once when the last handle from
// outside the region goes.
class Region {
 public:
  Region() = default;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region();

  // 8-byte aligned memory that lives as long as the region.
  void* Allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (bytes <= static_cast<std::size_t>(limit_ - cursor_)) {
      void* memory = cursor_;
      cursor_ += bytes;
      return memory;
    }
    return AllocateSlow(bytes);
  }
  // An array that may later grow with Grow; `bytes` may be 0.
  void* AllocateArray(std::size_t bytes);
  // Replaces an array of `old_bytes` by one of `new_bytes`, keeping its
  // contents (moved bytewise: a StreamValue never points into itself).
  void* Grow(void* array, std::size_t old_bytes, std::size_t new_bytes);
  // Gives back an array that is no longer used (kept until the end when it
  // came from a chunk).
  void Free(void* array, std::size_t bytes);

  std::uint64_t handles = 0;  // handles from outside, plus one while the reader runs
  // While set (by the reader, for the length of one read), every chunk and
  // block is charged to it before it is taken, and given back when freed.
  MemoryBudget* budget = nullptr;

 private:
  void* AllocateSlow(std::size_t bytes);
  void* AllocateBlock(std::size_t bytes);

  static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;

  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t next_chunk_ = 16 * 1024;
  void* chunks_ = nullptr;  // singly linked through the first word
  std::unordered_map<void*, std::size_t> blocks_;  // block to its granted size
};

// `bytes` from the heap; throws std::bad_alloc when there are none.
void* HeapAllocate(std::size_t bytes);

// The size TakeMemory grants for a request of `bytes`.
std::size_t GrantedSize(std::size_t bytes);

// Memory in power-of-two blocks from 16 KiB, of which freed ones are kept
// for reuse up to a total; `granted` receives the size actually given, to be
// passed back to GiveMemory.
void* TakeMemory(std::size_t bytes, std::size_t* granted);
void GiveMemory(void* block, std::size_t granted);

struct ValueAccess {
  using Tag = StreamValue::Tag;
  static constexpr std::size_t kInlineCapacity = StreamValue::kInlineCapacity;

  static std::uint8_t TagOf(const StreamValue& value) noexcept { return value.RawTag(); }
  static void* PointerOf(const StreamValue& value) noexcept { return value.Pointer(); }
  static bool IsHeap(const StreamValue& value) noexcept { return value.IsHeap(); }

  static StringObject* String(const StreamValue& value) noexcept {
    return static_cast<StringObject*>(value.Pointer());
  }
  static TupleObject* Tuple(const StreamValue& value) noexcept {
    return static_cast<TupleObject*>(value.Pointer());
  }
  static ListObject* List(const StreamValue& value) noexcept {
    return static_cast<ListObject*>(value.Pointer());
  }
  static DictObject* Dict(const StreamValue& value) noexcept {
    return static_cast<DictObject*>(value.Pointer());
  }
  static ContainerHeader* Container(const StreamValue& value) noexcept {
    return static_cast<ContainerHeader*>(value.Pointer());
  }
  static bool IsInlineString(const StreamValue& value) noexcept {
    return value.RawTag() == Tag::kTagBytesInline || value.RawTag() == Tag::kTagTextInline;
  }

  // Heap objects go to `region` when it is given (the reader), else to the
  // general heap. Values made for a region are internal handles of it.
  // A string is stored inline when it fits and `force_heap` is false.
  static StreamValue MakeString(Region* region, std::string_view data, bool text, bool force_heap);
  // Moves an inline string to the region so that it gains an identity (a
  // memo store needs one); other values are left as they are.
  static void Promote(Region* region, StreamValue& value);
  // A tuple of `count` elements moved from `items` (left as no-value).
  static StreamValue MakeTuple(Region* region, StreamValue* items, std::size_t count);
  static StreamValue MakeList(Region* region, std::size_t reserve);
  static StreamValue MakeDict(Region* region);

  // Raw mutation: no copy-on-write, the caller knows the container is a list
  // (or dictionary), the key is hashable, and `region` is the container's.
  static void ListReserve(Region* region, ListObject* list, std::size_t extra);
  static void ListAppend(Region* region, ListObject* list, StreamValue&& item);
  static void DictSet(Region* region, DictObject* dict, StreamValue&& key, StreamValue&& value);

  // Another internal handle of the same region item (the memo fetch).
  static StreamValue CopyInternal(const StreamValue& value) noexcept;
  // Rebuilds an internal handle from a bare heap pointer and its tag, adding
  // one reference.
  static StreamValue FromPointer(Region* region, std::uint8_t tag, void* object) noexcept;
  // Turns the reader's handle to its result into one held by code.
  static void MakeExternal(StreamValue& value) noexcept;
  // Marks a fresh handle as an internal handle of `region` (no-op for null).
  static void Attach(StreamValue& value, Region* region) noexcept;

  // False for a list, a dictionary, or a tuple holding one.
  static bool IsHashable(const StreamValue& value) noexcept;
};

// The number of index places probed beyond the first, summed over every
// key's lookup in `dict` (a dictionary): about half the entry count when
// keys spread well, up to the square of it when they share hashes; 0 for a
// dictionary small enough to be scanned. For tests and benchmarks.
std::size_t DictProbeDistance(const StreamValue& dict);

// Equality of two dictionary keys (both hashable).
bool KeysEqual(const StreamValue& a, const StreamValue& b);

}  // namespace vantrel::formats::detail
