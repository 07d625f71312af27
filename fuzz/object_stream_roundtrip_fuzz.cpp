// Decodes arbitrary bytes; whatever decodes must survive writing in the text
// form and reading back equal, and writing the read-back value must give the
// same bytes again (the writer keeps sharing and order). The binary form is
// checked the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/object_stream.h"

namespace {

void RoundTrip(const vantrel::formats::StreamValue& value, vantrel::formats::StreamForm form) {
  using namespace vantrel::formats;
  const std::string written = WriteObjectStream(value, form);
  const StreamValue back = ReadObjectStream(written);  // must not throw
  if (!(back == value)) __builtin_trap();
  if (WriteObjectStream(back, form) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel::formats;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  StreamValue value;
  try {
    value = ReadObjectStream(bytes);
  } catch (const ObjectStreamError&) {
    return 0;
  }
  RoundTrip(value, StreamForm::kText);
  RoundTrip(value, StreamForm::kBinary);
  return 0;
}
