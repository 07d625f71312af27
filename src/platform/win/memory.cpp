#include "platform/memory.h"

#include "platform/win/windows_api.h"

namespace vantrel::platform {

void* MapMemory(std::size_t bytes) noexcept {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapMemory(void* block, std::size_t) noexcept { VirtualFree(block, 0, MEM_RELEASE); }

void PrefaultForWriting(void*, std::size_t) noexcept {
  // Committed memory is faulted in by the system as it is written; there is
  // no call that makes a heap block's pages present ahead of that.
}

}  // namespace vantrel::platform
