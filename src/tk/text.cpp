#include "tk/text.h"

#include <tcl.h>

#include <array>
#include <cstdint>

#include "platform/utf8.h"

namespace vantrel::tk {
namespace {

using platform::AppendUtf8;
using platform::DecodeUtf8;

// Windows-1252 bytes 0x80..0x9F. The undefined bytes map to the C1 control
// of the same value so that host data survives a trip through the toolkit.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char32_t HostByteToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

std::optional<unsigned char> CodePointToHostByte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Text that Tcl stores exactly as standard UTF-8: valid, no NUL and no
// character above U+FFFF. Most text takes this path unconverted.
bool SameInTcl(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if (lead == 0 || lead >= 0xF0) return false;
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp;
    const std::size_t used = DecodeUtf8(utf8, pos, cp);
    if (used == 0) return false;
    pos += used;
  }
  return true;
}

// Tcl's internal form differs from standard UTF-8 only by C0 80 (NUL) and
// by surrogate pairs (ED A0..BF ..).
bool SameOutsideTcl(const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i + 1 < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    if (b == 0xC0 && next == 0x80) return false;
    if (b == 0xED && next >= 0xA0) return false;
  }
  return true;
}

Tcl_Encoding Utf8Encoding() {
  // Looked up once; Tcl keeps the encoding for the life of the process. The
  // encoding tables need Tcl's subsystems, which may not be up yet when text
  // is converted before any interpreter exists.
  static Tcl_Encoding encoding = [] {
    Tcl_FindExecutable(nullptr);
    return Tcl_GetEncoding(nullptr, "utf-8");
  }();
  return encoding;
}

}  // namespace

std::string HostToUtf8(std::string_view host_bytes) {
  std::string out;
  out.reserve(host_bytes.size() + host_bytes.size() / 4);
  for (const char c : host_bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, HostByteToCodePoint(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

std::optional<std::size_t> FirstNonHostCharacter(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp;
    const std::size_t used = DecodeUtf8(utf8, pos, cp);
    if (used == 0 || !CodePointToHostByte(cp)) return pos;
    pos += used;
  }
  return std::nullopt;
}

std::optional<std::string> Utf8ToHost(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      out.push_back(utf8[pos++]);
      continue;
    }
    char32_t cp;
    const std::size_t used = DecodeUtf8(utf8, pos, cp);
    if (used == 0) return std::nullopt;
    const auto byte = CodePointToHostByte(cp);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
    pos += used;
  }
  return out;
}

bool FitsHostCodePage(std::string_view utf8) { return !FirstNonHostCharacter(utf8).has_value(); }

Tcl_Obj* ToTclObj(std::string_view utf8) {
  Utf8Encoding();  // Tcl's allocator and encodings must be up, with or without an interpreter
  if (SameInTcl(utf8)) return Tcl_NewStringObj(utf8.data(), static_cast<int>(utf8.size()));
  Tcl_DString converted;
  Tcl_ExternalToUtfDString(Utf8Encoding(), utf8.data(), static_cast<int>(utf8.size()), &converted);
  Tcl_Obj* object = Tcl_NewStringObj(Tcl_DStringValue(&converted), Tcl_DStringLength(&converted));
  Tcl_DStringFree(&converted);
  return object;
}

std::string FromTclString(const char* bytes, std::size_t length) {
  if (SameOutsideTcl(bytes, length)) return std::string(bytes, length);
  Tcl_DString converted;
  Tcl_UtfToExternalDString(Utf8Encoding(), bytes, static_cast<int>(length), &converted);
  std::string out(Tcl_DStringValue(&converted), static_cast<std::size_t>(Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
  return out;
}

std::string FromTclObj(Tcl_Obj* object) {
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(object, &length);
  return FromTclString(bytes, static_cast<std::size_t>(length));
}

}  // namespace vantrel::tk
