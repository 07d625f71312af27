/*
 * Turns 16 bytes into upper-case braced GUID text and hands out new GUIDs, either from a test
 * source set through SetGuidSourceForTesting or from the system. The test source is shared state
 * behind source_mutex. NewGuid copies it under the lock and calls it after the lock is released,
 * so a source that itself sets or asks for a GUID does not block on the mutex.
 */
#include "platform/guid.h"

#include <cstdio>
#include <mutex>

#include "platform/native.h"

namespace vantrel::platform {

namespace {

std::mutex source_mutex;
std::function<std::string()> test_source;

}  // namespace

std::string FormatGuid(const GuidBytes& b) {
  // 39 bytes: 32 hex digits, 4 hyphens, 2 braces and the terminating NUL.
  char text[39];
  std::snprintf(text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

std::string NewGuid() {
  std::function<std::string()> source;
  {
    const std::lock_guard<std::mutex> lock(source_mutex);
    source = test_source;
  }
  // An empty copy means no test source is set, so the system makes the GUID.
  return source ? source() : native::NewSystemGuid();
}

void SetGuidSourceForTesting(std::function<std::string()> source) {
  const std::lock_guard<std::mutex> lock(source_mutex);
  test_source = std::move(source);
}

}  // namespace vantrel::platform
