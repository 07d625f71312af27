#pragma once
// Mapping of Windows drive letters to host folders.
//
// On Windows the mapping is the identity. Elsewhere a letter maps, in this
// order, to: the environment setting VANTREL_DRIVE_<letter> (upper-case
// letter, e.g. VANTREL_DRIVE_C=/srv/arvel-c); the Wine prefix's link
// ${WINEPREFIX:-$HOME/.wine}/dosdevices/<letter>: (resolved relative to
// dosdevices); for C: also the folder drive_c beside dosdevices.
// An empty setting counts as none. A link counts even when its folder is
// missing: the mapping is explicit, and the file operation then reports the
// missing folder.

#include <optional>
#include <string>

namespace vantrel::platform {

// The host folder of `letter` ('A'..'Z', either case), or no value when none
// of the sources maps it.
std::optional<std::string> DriveRoot(char letter);

// The text of the error for an unmapped drive, naming both ways to map it.
std::string NoDriveMappingMessage(char letter);

}  // namespace vantrel::platform
