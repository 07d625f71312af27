#include "platform/terminal_text.h"

#include "platform/host_text.h"
#include "platform/utf8.h"

namespace vantrel::platform {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHexDigits[(value >> shift) & 0xF]);
}

bool IsFormatControl(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

// Printable ASCII and the tab: the bytes that every escape leaves alone.
constexpr bool IsPlain(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte < 0x7F) || c == '\t';
}

// The length of the run of plain bytes at the start of `text`.
std::size_t PlainRun(std::string_view text) noexcept {
  std::size_t length = 0;
  while (length < text.size() && IsPlain(text[length])) ++length;
  return length;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedControlCharacters(out, text);
  return out;
}

void AppendHostTextForTerminal(std::string& out, std::string_view host_bytes) {
  while (!host_bytes.empty()) {
    const std::size_t plain = PlainRun(host_bytes);
    out.append(host_bytes.substr(0, plain));
    host_bytes.remove_prefix(plain);
    if (host_bytes.empty()) break;
    // Each host byte is one whole character, so converting and escaping it
    // alone gives what the two steps give on the whole text.
    AppendEscapedControlCharacters(out, HostToUtf8(host_bytes.substr(0, 1)));
    host_bytes.remove_prefix(1);
  }
}

void AppendEscapedControlCharacters(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t plain = PlainRun(text.substr(at));
    if (plain > 0) {
      out.append(text.substr(at, plain));
      at += plain;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, at, code);
    if (length == 0) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[at]), 2);
      ++at;
      continue;
    }
    if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else if ((code < 0x20 && code != '\t') || code == 0x7F) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned>(code), 2);
    } else if (IsFormatControl(code)) {
      out += "\\u";
      AppendHex(out, static_cast<unsigned>(code), 4);
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
}

}  // namespace vantrel::platform
