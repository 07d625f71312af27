// Fuzz target for the reader of the "user.DOSATTRIB" extended attribute: any
// bytes are read as attributes or refused, never crash; attributes that are
// read come back unchanged through the text form that is written.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/dos_attributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const auto attributes = vantrel::platform::ParseDosAttributeValue(value);
  if (attributes) {
    const auto again = vantrel::platform::ParseDosAttributeValue(vantrel::platform::FormatDosAttributeValue(*attributes));
    if (again != attributes) std::abort();
  }
  return 0;
}
