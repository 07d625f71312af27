/*
 * Makes a random version 4 GUID from RandomBytes and formats it with FormatGuid.
 */
#include "platform/guid.h"

#include "platform/native.h"
#include "platform/random.h"

namespace vantrel::platform::native {

std::string NewSystemGuid() {
  GuidBytes bytes;
  RandomBytes(bytes.data(), bytes.size());
  // The high nibble of byte 6 holds the version; the top two bits of byte 8 are set to binary 10.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
  return FormatGuid(bytes);
}

}  // namespace vantrel::platform::native
