// Feeds arbitrary bytes to the object stream reader. Whatever decodes is
// also printed, compared with itself and written in both forms, since those
// walks meet the same hostile shapes (cycles, deep nesting, heavy sharing).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/object_stream.h"
#include "formats/stream_print.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel::formats;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const StreamValue value = ReadObjectStream(bytes);
    (void)PrintStreamValueWithin(value, std::size_t{1} << 20);
    if (!(value == value)) __builtin_trap();
    (void)WriteObjectStream(value, StreamForm::kText);
    (void)WriteObjectStream(value, StreamForm::kBinary);
  } catch (const ObjectStreamError&) {
    // A refusal is a correct answer to bad bytes.
  }
  return 0;
}
