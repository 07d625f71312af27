#pragma once
// Character and line rules shared by the settings reader and writer. The
// host's files are Windows-1252 bytes, so every class here is ASCII only:
// bytes from 0x80 up are never white space, letters or digits.

#include <string>
#include <string_view>

namespace vantrel::formats::detail {

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

inline std::string_view TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsSpace(text[start])) ++start;
  return text.substr(start);
}
inline std::string_view TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) --end;
  return text.substr(0, end);
}
inline std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

// Comment or blank line, for reader and writer alike: only white space, or
// "#" or ";" in the first column, or a first word "rem" in any case that
// starts in the first column.
inline bool IsCommentOrBlank(std::string_view line) {
  if (TrimLeft(line).empty()) return true;
  const char first = line[0];
  if (first == '#' || first == ';') return true;
  if (first == 'r' || first == 'R') {
    size_t end = 0;
    while (end < line.size() && !IsSpace(line[end])) ++end;
    return end == 3 && LowerAscii(line[1]) == 'e' && LowerAscii(line[2]) == 'm';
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
