#include "platform/memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace vantrel::platform {

namespace {

void* Map(std::size_t bytes, int flags) noexcept {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

}  // namespace

void* MapMemory(std::size_t bytes) noexcept {
  // One call that faults in every page costs far less than a fault per page.
#ifdef MAP_POPULATE
  if (bytes < kHugePageBytes) return Map(bytes, MAP_POPULATE);
#else
  if (bytes < kHugePageBytes) return Map(bytes, 0);
#endif
  // Map one huge page more than asked and trim both ends, so that the block
  // starts on a huge page boundary: only aligned 2 MiB ranges can be backed
  // by huge pages.
  char* const raw = static_cast<char*>(Map(bytes + kHugePageBytes, 0));
  if (raw == nullptr) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  const std::size_t lead = (kHugePageBytes - address % kHugePageBytes) % kHugePageBytes;
  if (lead != 0) munmap(raw, lead);
  munmap(raw + lead + bytes, kHugePageBytes - lead);
#ifdef MADV_HUGEPAGE
  madvise(raw + lead, bytes, MADV_HUGEPAGE);  // advice only: without huge pages the block still works
#endif
  return raw + lead;
}

void UnmapMemory(void* block, std::size_t bytes) noexcept { munmap(block, bytes); }

void PrefaultForWriting(void* start, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kPage - 1);
  // Only worth a call when it saves many faults; a kernel without it says
  // EINVAL and the pages simply fault in as they are written.
  if (end > first && end - first >= 16 * kPage) {
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace vantrel::platform
