#pragma once
// Text at the toolkit boundary, converted in this one module.
//
// C++ text is UTF-8. The host's files hold bytes in the Windows-1252 code
// page; they are turned into UTF-8 only to be shown by the toolkit and back
// only when the user typed text meant for a host file. Tcl keeps strings in
// its own form of UTF-8 (NUL as C0 80, characters above U+FFFF as surrogate
// pairs); ToTclObj and FromTclObj hide that form from the rest of the program.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_text.h"

struct Tcl_Obj;

namespace vantrel::tk {

// Host bytes and UTF-8: the host-text module's conversions (see
// platform/host_text.h), named here too for the toolkit's callers.
using platform::FirstNonHostCharacter;
using platform::HostToUtf8;
using platform::Utf8ToHost;

// Whether every character of `utf8` fits Windows-1252 (typed text meant for a
// host file is checked with this before it is accepted).
bool FitsHostCodePage(std::string_view utf8);

// A new Tcl string object (reference count 0) holding `utf8`. NUL bytes and
// characters above U+FFFF survive; a byte that is not valid UTF-8 is taken as
// the Latin-1 character of that byte, as Tcl itself reads such bytes.
Tcl_Obj* ToTclObj(std::string_view utf8);

// The text of a Tcl object as standard UTF-8 (the inverse of ToTclObj for
// valid UTF-8).
std::string FromTclObj(Tcl_Obj* object);

// The same for a string in Tcl's internal form (a command's argument bytes,
// the result of Tcl_GetString).
std::string FromTclString(const char* bytes, std::size_t length);

}  // namespace vantrel::tk
