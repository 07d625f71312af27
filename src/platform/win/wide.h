#pragma once
// Host text as the wide-character calls of Windows take it. Paths and names
// in the program are host bytes (Windows-1252); the system's own code page
// plays no part, so a name means the same file whatever the machine's
// language settings. Private to src/platform/win.

#include <string>
#include <string_view>

namespace vantrel::platform::win {

// The UTF-16 form of host bytes: each byte is its Windows-1252 character
// (the five undefined bytes their control characters, as host_text.h maps
// them). Never fails.
std::wstring Widen(std::string_view host_bytes);

// The host bytes of a wide name from the system (NUL-terminated). A
// character that Windows-1252 cannot store becomes "?", which no file name
// on Windows holds: such an entry is listed but cannot be opened by that
// name. An unpaired surrogate is such a character too.
std::string Narrow(const wchar_t* wide);

}  // namespace vantrel::platform::win
