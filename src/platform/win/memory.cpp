#include "platform/memory.h"

#include "platform/win/windows_api.h"

namespace vantrel::platform {

void* MapMemory(std::size_t bytes) noexcept {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapMemory(void* block, std::size_t) noexcept { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace vantrel::platform
