#pragma once
// The seams between the portable code of src/platform and its two halves,
// posix/ and win/: each half defines the functions here with its own system
// calls. Private to src/platform.

#include <ctime>
#include <optional>
#include <string>

namespace vantrel::platform::native {

// The local time of `now` broken into its parts; false when the system
// cannot convert it.
bool LocalTimeParts(std::time_t now, std::tm& parts);

// A new GUID from the system, in FormatGuid's text form.
std::string NewSystemGuid();

// The upper-case letter of a drive letter; no value for anything else.
// Portable; shared by both halves of DriveRoot.
constexpr std::optional<char> UpperDriveLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return letter;
  return std::nullopt;
}

}  // namespace vantrel::platform::native
