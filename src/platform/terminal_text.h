#pragma once
// Text from files for a terminal or a log line: a package title, a stages
// line, a client name. Such text comes from other installations, so it may
// hold bytes that a terminal takes as commands (ESC starts a control
// sequence, CR overwrites the line, NUL and the C1 characters do their own
// things) or bytes that are no UTF-8 at all. Showing it through
// EscapeControlCharacters keeps the output plain text on one line.
// Pure functions on bytes; nothing here touches the system.

#include <string>
#include <string_view>

namespace vantrel::platform {

// `text` (UTF-8, possibly malformed) with every character that is not plain
// text shown as an escape, so that the result is well-formed UTF-8 without
// any control character but the tab:
//   - the tab stays: it only moves the cursor along the line, and stages
//     lines use it between their fields;
//   - line feed and carriage return become "\n" and "\r";
//   - every other C0 control character (U+0000 to U+001F) and DEL become
//     "\x" and two upper-case hex digits ("\x1B" for ESC, "\x00" for NUL);
//   - the C1 control characters (U+0080 to U+009F), the line and paragraph
//     separators (U+2028, U+2029) and the bidirectional embedding, override
//     and isolate controls (U+202A to U+202E, U+2066 to U+2069) become "\u"
//     and four hex digits, since terminals and viewers act on them too;
//   - each byte that does not start a well-formed UTF-8 character becomes
//     "\x" and its two hex digits.
// Everything else, backslashes included, is copied unchanged: the result is
// for reading, not for parsing back.
std::string EscapeControlCharacters(std::string_view text);

// EscapeControlCharacters(text) appended to `out`, for printers that build
// many lines in one reused buffer.
void AppendEscapedControlCharacters(std::string& out, std::string_view text);

// EscapeControlCharacters(HostToUtf8(host_bytes)) appended to `out`: host
// bytes as terminal text. Plain ASCII, which is nearly all of it, is copied
// as it stands, without the two intermediate strings.
void AppendHostTextForTerminal(std::string& out, std::string_view host_bytes);

}  // namespace vantrel::platform
