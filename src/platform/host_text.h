#pragma once
// Host bytes (Windows-1252) and UTF-8, for the platform layer's own needs:
// file names on a POSIX drive mapping, which the compatibility layer stores
// as UTF-8. Pure functions on bytes; nothing here touches the system.

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// Host bytes as UTF-8. Never fails: every byte has a character. The five
// bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// become U+0081, U+008D, U+008F, U+0090 and U+009D, so the round trip
// through Utf8ToHostBytes gives every byte string back.
std::string HostBytesToUtf8(std::string_view host_bytes);

// UTF-8 as host bytes. No value when `utf8` is not valid UTF-8 or holds a
// character that Windows-1252 cannot store; nothing is replaced.
std::optional<std::string> Utf8ToHostBytes(std::string_view utf8);

}  // namespace vantrel::platform
