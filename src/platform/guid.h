#pragma once
// Fresh GUIDs from the platform, in the text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel::platform {

using GuidBytes = std::array<uint8_t, 16>;

// A new GUID: CoCreateGuid on Windows; elsewhere 16 bytes of RandomBytes
// (platform/random.h) with the version-4 and variant bits set. Throws std::runtime_error
// when the platform gives no randomness.
std::string NewGuid();

// Renders 16 bytes in the text form, in byte order (the text's digits are the
// bytes' hexadecimal digits, first byte first).
std::string FormatGuid(const GuidBytes& bytes);

// Replaces the source of NewGuid (tests fix the value with it); an empty
// function restores the platform's source.
void SetGuidSourceForTesting(std::function<std::string()> source);

}  // namespace vantrel::platform
