/*
 * Makes a fresh GUID with CoCreateGuid and returns it as text through FormatGuid, throwing
 * std::runtime_error when the system cannot make one.
 */
#include "platform/guid.h"

#include <stdexcept>

#include "platform/native.h"
#include "platform/win/windows_api.h"
#include <objbase.h>

namespace vantrel::platform::native {

std::string NewSystemGuid() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) throw std::runtime_error("CoCreateGuid failed");
  // The text form shows the first three fields as numbers, not in memory order.
  GuidBytes bytes{};
  // Data1 goes in most significant byte first, so 0x12345678 becomes 12 34 56 78 whatever the
  // machine's byte order.
  bytes[0] = static_cast<uint8_t>(guid.Data1 >> 24);
  bytes[1] = static_cast<uint8_t>(guid.Data1 >> 16);
  bytes[2] = static_cast<uint8_t>(guid.Data1 >> 8);
  bytes[3] = static_cast<uint8_t>(guid.Data1);
  bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(guid.Data2);
  bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(guid.Data3);
  // Data4 is already a byte array in text order and is copied unchanged.
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
  return FormatGuid(bytes);
}

}  // namespace vantrel::platform::native
