#include "platform/host_text.h"

#include <algorithm>
#include <array>

#include "platform/utf8.h"

namespace vantrel::platform {

namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined ones map to the C1 control of
// the same value, so that no byte is lost.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string HostBytesToUtf8(std::string_view host_bytes) {
  if (IsAscii(host_bytes)) return std::string(host_bytes);
  std::string utf8;
  utf8.reserve(host_bytes.size() * 2);
  for (const char c : host_bytes) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(utf8, byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char32_t{byte});
  }
  return utf8;
}

std::optional<std::string> Utf8ToHostBytes(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string host;
  host.reserve(utf8.size());
  for (std::size_t position = 0; position < utf8.size();) {
    char32_t code;
    const std::size_t length = DecodeUtf8(utf8, position, code);
    if (length == 0) return std::nullopt;
    position += length;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      host.push_back(static_cast<char>(code));
      continue;
    }
    const auto found = std::find(kHigh.begin(), kHigh.end(), code);
    if (found == kHigh.end()) return std::nullopt;
    host.push_back(static_cast<char>(0x80 + (found - kHigh.begin())));
  }
  return host;
}

}  // namespace vantrel::platform
