#include "tk/text.h"

#include <tcl.h>

#include <array>
#include <cstdint>

#include "platform/host_text.h"
#include "platform/utf8.h"

namespace vantrel::tk {
namespace {

using platform::DecodeUtf8;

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
