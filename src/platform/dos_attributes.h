#pragma once
// The value of the extended attribute "user.DOSATTRIB", in which Wine and
// Samba keep a file's DOS attributes on file systems that have none.
//
// Forms read:
// - Wine's text: "0x" and hexadecimal digits ("0x2", "0x6"), as Wine writes
//   it, without a NUL; a decimal number ("6") is taken too, and one trailing
//   NUL is allowed.
// - Samba's binary form: a NUL-terminated ASCII text (the attributes in hex,
//   or empty), then, aligned to 2 bytes, a little-endian uint16 version and
//   the same version again as the union's uint16 switch, then, aligned to 4
//   bytes from the start, the info structure. Version 1 begins with the
//   uint32 attributes; versions 2 to 5 begin with a uint32 of flags and then
//   the uint32 attributes. A text alone (nothing after its NUL) is the form
//   of old Samba releases and is read as text.
//
// Nothing here touches the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

inline constexpr uint32_t kDosAttributeHidden = 0x2;
inline constexpr uint32_t kDosAttributeSystem = 0x4;

// The attribute bits held by `value`, or no value when it is in none of the
// forms above (empty, not a number, an unknown Samba version, cut short).
std::optional<uint32_t> ParseDosAttributeValue(std::string_view value);

// The value as Wine writes it: "0x" and lower-case hex digits, no NUL.
std::string FormatDosAttributeValue(uint32_t attributes);

}  // namespace vantrel::platform
