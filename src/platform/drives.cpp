/*
 * Builds the error text for an unmapped drive: the letter is upper-cased for the VANTREL_DRIVE_
 * name and lower-cased for the dosdevices link, and kept as given when native::UpperDriveLetter
 * gives no value.
 */
#include "platform/drives.h"

#include "platform/native.h"

namespace vantrel::platform {

std::string NoDriveMappingMessage(char letter) {
  const char upper = native::UpperDriveLetter(letter).value_or(letter);
  const char lower = (upper >= 'A' && upper <= 'Z') ? static_cast<char>(upper - 'A' + 'a') : upper;
  return std::string("Drive ") + upper + ": is not mapped to a folder. Set VANTREL_DRIVE_" + upper +
         " to the folder that stands for it, or give the Wine prefix (WINEPREFIX, else ~/.wine) "
         "the link dosdevices/" + lower + ": to it.";
}

}  // namespace vantrel::platform
