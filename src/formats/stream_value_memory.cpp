// The memory of decoded values: the regions that hold the values of one
// read, and the cache of large blocks that regions and the stream writer
// take and give back.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "formats/stream_value.h"
#include "formats/stream_value_detail.h"
#include "platform/memory.h"

namespace vantrel::formats {

namespace detail {

void* HeapAllocate(std::size_t bytes) {
  void* memory = std::malloc(bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

constexpr std::size_t kBlockBytes = 16 * 1024;  // arrays from this size get blocks of their own

namespace {

// Blocks come in power-of-two sizes from 16 KiB to 32 MiB; freed ones are
// kept for the next read, up to a total. Handing them back to the system and
// faulting their pages in again costs more than a read of the client index.
// Blocks from 64 KiB on are mapped from the system directly, those of 2 MiB
// and more on huge pages where it has them, the smaller ones with their pages
// present: a cold decode of the client index otherwise spends five sixths of
// its time in 4 KiB page faults (measured: 8,000 faults, 160 ms of processor
// time against 26 ms warm).
//
// Sanitizer builds keep every block on the heap, where the sanitizer sees
// an access past a block's end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapBlocks = false;
#else
constexpr bool kMapBlocks = true;
#endif
#else
constexpr bool kMapBlocks = true;
#endif
constexpr int kSmallestClass = 14;
constexpr int kMappedClass = 16;
constexpr int kLargestClass = 25;
constexpr std::size_t kCacheLimit = std::size_t{48} << 20;

struct BlockCache {
  std::mutex mutex;
  std::vector<void*> free[kLargestClass + 1];
  std::size_t bytes = 0;
};
BlockCache& Blocks() {
  static auto* cache = new BlockCache;  // never destroyed: regions may die during exit
  return *cache;
}

int SizeClass(std::size_t bytes) {
  int size_class = kSmallestClass;
  while ((std::size_t{1} << size_class) < bytes) ++size_class;
  return size_class;
}

void* NewBlock(int size_class) {
  const std::size_t bytes = std::size_t{1} << size_class;
  if (!kMapBlocks || size_class < kMappedClass) return HeapAllocate(bytes);
  void* block = platform::MapMemory(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void DeleteBlock(void* block, int size_class) {
  if (!kMapBlocks || size_class < kMappedClass) {
    std::free(block);
  } else {
    platform::UnmapMemory(block, std::size_t{1} << size_class);
  }
}

}  // namespace

std::size_t GrantedSize(std::size_t bytes) {
  const int size_class = SizeClass(bytes);
  return size_class > kLargestClass ? bytes : std::size_t{1} << size_class;
}

void* TakeMemory(std::size_t bytes, std::size_t* granted) {
  const int size_class = SizeClass(bytes);
  if (size_class > kLargestClass) {
    *granted = bytes;
    return HeapAllocate(bytes);
  }
  *granted = std::size_t{1} << size_class;
  {
    BlockCache& cache = Blocks();
    std::lock_guard lock(cache.mutex);
    std::vector<void*>& list = cache.free[size_class];
    if (!list.empty()) {
      void* block = list.back();
      list.pop_back();
      cache.bytes -= *granted;
      return block;
    }
  }
  return NewBlock(size_class);
}

void GiveMemory(void* block, std::size_t granted) {
  const int size_class = SizeClass(granted);
  if (size_class <= kLargestClass && (std::size_t{1} << size_class) == granted) {
    {
      BlockCache& cache = Blocks();
      std::lock_guard lock(cache.mutex);
      if (cache.bytes + granted <= kCacheLimit) {
        cache.free[size_class].push_back(block);
        cache.bytes += granted;
        return;
      }
    }
    DeleteBlock(block, size_class);
    return;
  }
  std::free(block);
}

}  // namespace detail

void ReleaseCachedBlocks() {
  using namespace detail;
  BlockCache& cache = Blocks();
  std::lock_guard lock(cache.mutex);
  for (int size_class = kSmallestClass; size_class <= kLargestClass; ++size_class) {
    for (void* block : cache.free[size_class]) DeleteBlock(block, size_class);
    cache.free[size_class].clear();
    cache.free[size_class].shrink_to_fit();
  }
  cache.bytes = 0;
}

namespace detail {

Region::~Region() {
  while (chunks_ != nullptr) {
    void* next;
    std::size_t granted;
    std::memcpy(&next, chunks_, sizeof next);
    std::memcpy(&granted, static_cast<char*>(chunks_) + sizeof next, sizeof granted);
    GiveMemory(chunks_, granted);
    if (budget != nullptr) budget->Give(granted);
    chunks_ = next;
  }
  for (const auto& [block, granted] : blocks_) {
    GiveMemory(block, granted);
    if (budget != nullptr) budget->Give(granted);
  }
}

// Block sizes are kept beside the blocks, not in a header: arrays grow to
// powers of two, and a header would double every block.
void* Region::AllocateBlock(std::size_t bytes) {
  if (budget != nullptr) budget->Take(GrantedSize(bytes));
  std::size_t granted;
  void* block = TakeMemory(bytes, &granted);
  try {
    blocks_.emplace(block, granted);
  } catch (...) {
    GiveMemory(block, granted);
    if (budget != nullptr) budget->Give(granted);
    throw;
  }
  return block;
}

void* Region::AllocateSlow(std::size_t bytes) {
  if (bytes >= kBlockBytes) return AllocateBlock(bytes);
  // Chunks start small, so that a value decoded from a small stream holds
  // little, and double up to kChunkBytes.
  const std::size_t request = std::max(next_chunk_, bytes + 16);
  if (budget != nullptr) budget->Take(GrantedSize(request));
  std::size_t granted;
  char* chunk = static_cast<char*>(TakeMemory(request, &granted));
  next_chunk_ = std::min(next_chunk_ * 2, kChunkBytes);
  std::memcpy(chunk, &chunks_, sizeof chunks_);
  std::memcpy(chunk + sizeof chunks_, &granted, sizeof granted);
  chunks_ = chunk;
  cursor_ = chunk + 16;
  limit_ = chunk + granted;
  void* memory = cursor_;
  cursor_ += bytes;
  return memory;
}

void* Region::AllocateArray(std::size_t bytes) {
  if (bytes >= kBlockBytes) return AllocateBlock(bytes);
  // Small arrays come from the region's own chunks and go with the region.
  return bytes == 0 ? nullptr : Allocate(bytes);
}

void* Region::Grow(void* array, std::size_t old_bytes, std::size_t new_bytes) {
  if (old_bytes >= kBlockBytes) {
    const auto found = blocks_.find(array);
    if (new_bytes <= found->second) return array;
    void* fresh = AllocateBlock(new_bytes);
    std::memcpy(fresh, array, old_bytes);
    GiveMemory(array, found->second);
    if (budget != nullptr) budget->Give(found->second);
    blocks_.erase(found);
    return fresh;
  }
  void* fresh = AllocateArray(new_bytes);
  if (old_bytes != 0) std::memcpy(fresh, array, old_bytes);
  return fresh;
}

void Region::Free(void* array, std::size_t bytes) {
  if (bytes < kBlockBytes) return;
  const auto found = blocks_.find(array);
  GiveMemory(array, found->second);
  if (budget != nullptr) budget->Give(found->second);
  blocks_.erase(found);
}

}  // namespace detail

}  // namespace vantrel::formats
