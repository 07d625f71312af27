#pragma once
// Counts the synchronous flushes (fsync, fdatasync, syncfs, sync) that the
// program under test makes, by defining those functions in the test program
// itself: its own definitions take the calls of the libraries linked into it
// and pass them on to the C library's.
//
// Include in exactly one source file of a test program.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace vantrel::testing {

inline std::atomic<long> flush_calls{0};

// The flushes made since the program started.
inline long FlushCalls() { return flush_calls.load(); }

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace vantrel::testing

extern "C" int fsync(int fd) {
  static const auto real = vantrel::testing::Next<int (*)(int)>("fsync");
  ++vantrel::testing::flush_calls;
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = vantrel::testing::Next<int (*)(int)>("fdatasync");
  ++vantrel::testing::flush_calls;
  return real(fd);
}

extern "C" int syncfs(int fd) noexcept {
  static const auto real = vantrel::testing::Next<int (*)(int)>("syncfs");
  ++vantrel::testing::flush_calls;
  return real(fd);
}

extern "C" void sync() noexcept {
  static const auto real = vantrel::testing::Next<void (*)()>("sync");
  ++vantrel::testing::flush_calls;
  real();
}
