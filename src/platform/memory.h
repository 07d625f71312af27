#pragma once
// Large blocks of memory straight from the operating system, for allocators
// that hand out big blocks and want them to cost few page faults.

#include <cstddef>

namespace vantrel::platform {

// The size in which blocks of MapMemory are backed by huge pages where the
// system offers them (2 MiB on x86-64 Linux).
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Zero-filled, read-write memory of `bytes` (a multiple of 4 KiB), or nullptr
// when the system refuses; meant to be used at once. A smaller block than
// kHugePageBytes comes with all its pages present, in one call instead of a
// page fault per 4 KiB. A larger one starts on a kHugePageBytes boundary and
// asks for transparent huge pages, so that touching it faults in 2 MiB at a
// time; where the system has no huge pages it is ordinary memory.
void* MapMemory(std::size_t bytes) noexcept;

// Asks the system to make present, in one call, the whole pages inside
// [start, start + bytes) of a buffer that is about to be written through,
// instead of taking a page fault per 4 KiB as it is filled. Advice only:
// where the system cannot, the pages come one fault at a time as before.
void PrefaultForWriting(void* start, std::size_t bytes) noexcept;

// Returns a block of MapMemory, given with the same size, to the system.
void UnmapMemory(void* block, std::size_t bytes) noexcept;

}  // namespace vantrel::platform
