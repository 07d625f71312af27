#include "platform/guid.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#ifdef _WIN32
#include "platform/windows_api.h"
#include <objbase.h>
#else
#include "platform/random.h"
#endif

namespace vantrel::platform {

namespace {

std::mutex source_mutex;
std::function<std::string()> test_source;

#ifdef _WIN32

std::string PlatformGuid() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) throw std::runtime_error("CoCreateGuid failed");
  // The text form shows the first three fields as numbers, not in memory order.
  GuidBytes bytes{};
  bytes[0] = static_cast<uint8_t>(guid.Data1 >> 24);
  bytes[1] = static_cast<uint8_t>(guid.Data1 >> 16);
  bytes[2] = static_cast<uint8_t>(guid.Data1 >> 8);
  bytes[3] = static_cast<uint8_t>(guid.Data1);
  bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(guid.Data2);
  bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(guid.Data3);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
  return FormatGuid(bytes);
}

#else

std::string PlatformGuid() {
  GuidBytes bytes;
  RandomBytes(bytes.data(), bytes.size());
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
  return FormatGuid(bytes);
}

#endif

}  // namespace

std::string FormatGuid(const GuidBytes& b) {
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
  return source ? source() : PlatformGuid();
}

void SetGuidSourceForTesting(std::function<std::string()> source) {
  const std::lock_guard<std::mutex> lock(source_mutex);
  test_source = std::move(source);
}

}  // namespace vantrel::platform
