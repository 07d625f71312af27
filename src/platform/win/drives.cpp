#include "platform/drives.h"

#include "platform/native.h"

namespace vantrel::platform {

// Windows maps its drives itself.
std::optional<std::string> DriveRoot(char letter) {
  const std::optional<char> upper = native::UpperDriveLetter(letter);
  if (!upper) return std::nullopt;
  return std::string{*upper, ':', '\\'};
}

}  // namespace vantrel::platform
