#pragma once
// Character and line rules shared by the settings reader and writer. The
// host's files are Windows-1252 bytes, so every class here is ASCII only:
// bytes from 0x80 up are never white space, letters or digits.

#include <string>
#include <string_view>

#include "platform/host_text.h"

namespace vantrel::formats::detail {

// The host's ASCII letter case and white space.
using platform::AsciiLower;
using platform::IsWhiteSpace;
using platform::TrimWhiteSpace;
using platform::TrimWhiteSpaceLeft;
using platform::TrimWhiteSpaceRight;
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Comment or blank line, for reader and writer alike: only white space, or
// "#" or ";" in the first column, or a first word "rem" in any case that
// starts in the first column.
inline bool IsCommentOrBlank(std::string_view line) {
  if (TrimWhiteSpaceLeft(line).empty()) return true;
  const char first = line[0];
  if (first == '#' || first == ';') return true;
  if (first == 'r' || first == 'R') {
    size_t end = 0;
    while (end < line.size() && !IsWhiteSpace(line[end])) ++end;
    return end == 3 && AsciiLower(line[1]) == 'e' && AsciiLower(line[2]) == 'm';
  }
  return false;
}

// Calls `visit(line, number)` for each line of `text` (split at LF, the LF
// not included, numbered from 1). A final LF starts no further line. Stops
// early when `visit` returns false.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  size_t position = 0;
  size_t number = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    if (!visit(text.substr(position, end - position), ++number)) return;
    position = end + 1;
  }
}

}  // namespace vantrel::formats::detail
