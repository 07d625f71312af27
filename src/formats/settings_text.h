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

// Splits text that arrives in pieces into the lines ForEachLine gives for
// the whole text, calling `visit(line, number)` for each. A line that lies
// inside one piece is passed as a view into it; a line that spans pieces is
// gathered in a buffer of its own first, so memory follows the longest line,
// not the text. A line is valid during its call only.
template <class Visit>
class LineSplitter {
 public:
  explicit LineSplitter(Visit& visit) : visit_(visit) {}

  // Takes the next piece; answers false once `visit` has returned false.
  bool Take(std::string_view piece) {
    if (stopped_) return false;
    size_t position = 0;
    while (position < piece.size()) {
      const size_t end = piece.find('\n', position);
      if (end == std::string_view::npos) {
        partial_.append(piece.substr(position));
        return true;
      }
      const std::string_view part = piece.substr(position, end - position);
      position = end + 1;
      if (partial_.empty()) {
        if (!Give(part)) return false;
      } else {
        partial_.append(part);
        const bool go_on = Give(partial_);
        partial_.clear();
        if (!go_on) return false;
      }
    }
    return true;
  }

  // Ends the text: a last line without LF is visited now.
  void Finish() {
    if (!stopped_ && !partial_.empty()) Give(partial_);
    partial_.clear();
  }

 private:
  bool Give(std::string_view line) {
    stopped_ = !visit_(line, ++number_);
    return !stopped_;
  }

  Visit& visit_;
  std::string partial_;  // the start of a line whose end is still to come
  size_t number_ = 0;
  bool stopped_ = false;
};

}  // namespace vantrel::formats::detail
