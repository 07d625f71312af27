#include "platform/win/wide.h"

#include <cstdint>
#include <optional>

#include "platform/host_text.h"

namespace vantrel::platform::win {

std::wstring Widen(std::string_view host_bytes) {
  std::wstring wide;
  wide.reserve(host_bytes.size());
  // Every Windows-1252 character lies in the basic plane: one unit each.
  for (const char byte : host_bytes) {
    wide.push_back(static_cast<wchar_t>(HostByteToCodePoint(static_cast<unsigned char>(byte))));
  }
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  std::string host;
  for (const wchar_t* unit = wide; *unit != L'\0'; ++unit) {
    const auto code = static_cast<char32_t>(static_cast<std::uint16_t>(*unit));
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // A surrogate pair is one character beyond the code page: one "?".
    if (code <= 0xDBFF && surrogate) {
      const auto next = static_cast<std::uint16_t>(unit[1]);
      if (next >= 0xDC00 && next <= 0xDFFF) ++unit;
    }
    const std::optional<unsigned char> byte = surrogate ? std::nullopt : CodePointToHostByte(code);
    host.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return host;
}

}  // namespace vantrel::platform::win
