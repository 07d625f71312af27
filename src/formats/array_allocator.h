#pragma once
// An allocator for the large arrays of the settings dictionaries. A fresh
// process that reads a settings file of a few megabytes spends much of its
// time in page faults on those arrays; blocks of platform::MapMemory cost
// one fault per huge page instead of one per 4 KiB. Small arrays stay on
// the heap, where a whole page would be wasted on them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "formats/memory_budget.h"
#include "platform/memory.h"

namespace vantrel::formats {

// Arrays of at least this many bytes come from MapMemory.
inline constexpr std::size_t kMappedArrayBytes = platform::kHugePageBytes;

// What the allocator really takes for an array of `bytes`: whole 4 KiB
// pages for a mapped block, the heap's cost otherwise.
constexpr std::size_t ArrayCost(std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  return bytes >= kMappedArrayBytes ? (bytes + kPage - 1) & ~(kPage - 1) : HeapCost(bytes);
}

template <class T>
class LargeArrayAllocator {
 public:
  using value_type = T;

  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMappedArrayBytes) return std::allocator<T>().allocate(count);
    void* block = platform::MapMemory(ArrayCost(bytes));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* array, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMappedArrayBytes) {
      std::allocator<T>().deallocate(array, count);
    } else {
      platform::UnmapMemory(array, ArrayCost(bytes));
    }
  }

  template <class U>
  friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace vantrel::formats
