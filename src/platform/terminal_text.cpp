#include "platform/terminal_text.h"

namespace vantrel::platform {

std::string EscapeControlCharacters(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped.push_back(c);
      continue;
    }
    escaped += "\\x";
    escaped.push_back(kDigits[byte >> 4]);
    escaped.push_back(kDigits[byte & 0xF]);
  }
  return escaped;
}

}  // namespace vantrel::platform
