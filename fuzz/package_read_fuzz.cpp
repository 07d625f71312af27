// Fuzz target for the package readers: any bytes are read as a session plan
// or preset package or refused with a PackageError, never crash; a package
// that is read comes back unchanged through writing and reading again.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transfer/packages.h"

namespace {

template <class Decode, class Encode>
void RoundTrip(std::string_view bytes, Decode decode, Encode encode) {
  try {
    const auto package = decode(bytes);
    if (decode(encode(package, 1700000000)) != package) std::abort();
  } catch (const vantrel::transfer::PackageError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RoundTrip(bytes, vantrel::transfer::DecodePresetPackage, vantrel::transfer::EncodePresetPackage);
  RoundTrip(bytes, vantrel::transfer::DecodeSessionPlanPackage, vantrel::transfer::EncodeSessionPlanPackage);
  return 0;
}
