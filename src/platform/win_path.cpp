/*
 * Handles Windows paths as plain text, with no system calls: the drive, the root, components,
 * joining, the parent and the last name. Names compare the way Windows compares them, with ASCII
 * case folded and trailing dots and blanks dropped. Patterns match DOS-style with "*" and "?", and
 * ".*" also matches a name without an extension.
 */
#include "platform/win_path.h"

#include <cstddef>

namespace vantrel::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Only A to Z are folded; bytes above 0x7F compare as they stand.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the drive prefix ("X:"), or 0.
size_t DriveLength(std::string_view text) {
  // "c:\x" gives 2; "1:" gives 0 because a letter is required.
  return (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') ? 2 : 0;
}

// Where the root separator ends: after "X:\" or a leading "\", else after the drive.
size_t RootLength(std::string_view text) {
  const size_t drive = DriveLength(text);
  // "C:\a" gives 3, "\a" gives 1, "C:a" gives 2 and "a" gives 0.
  return (text.size() > drive && IsSeparator(text[drive])) ? drive + 1 : drive;
}

// DOS wildcard match without the ".*" rule; both sides already stripped.
// Iterative with one backtrack point, so hostile patterns stay linear-ish.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // After a mismatch that follows a "*", the star takes one more name character and matching
  // resumes just after the star. For "a*c" against "abbc", the star grows past each "b" until "c"
  // meets "c".
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::optional<char> WinPath::Drive() const {
  if (DriveLength(text_) == 0) return std::nullopt;
  const char letter = text_[0];
  // The letter is returned in upper case, so "c:" and "C:" compare equal in SamePath.
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
}

std::vector<std::string> WinPath::Components() const {
  std::vector<std::string> parts;
  // Either separator splits the path, and empty parts and "." are dropped while ".." is kept.
  // "C:\a\\.\b\" gives a and b.
  std::string_view rest = std::string_view(text_).substr(DriveLength(text_));
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      std::string_view part = rest.substr(start, i - start);
      if (!part.empty() && part != ".") parts.emplace_back(part);
      start = i + 1;
    }
  }
  return parts;
}

WinPath WinPath::Join(std::string_view name) const {
  // Joining onto an empty path gives the name unchanged.
  if (text_.empty()) return WinPath(std::string(name));
  const bool ends_with_separator = IsSeparator(text_.back());
  if (ends_with_separator) {
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    return WinPath(text_ + std::string(name));
  }
  // "C:\a" joined with "\x" keeps the name's separator as the only one; "C:\a" joined with "x"
  // gives "C:\a\x".
  if (!name.empty() && IsSeparator(name.front())) return WinPath(text_ + std::string(name));
  return WinPath(text_ + "\\" + std::string(name));
}

WinPath WinPath::Parent() const {
  // The parent never cuts into the root: "C:\a\b\" gives "C:\a", "C:\a" gives "C:\", and "C:\"
  // stays "C:\".
  const size_t root = RootLength(text_);
  size_t end = text_.size();
  while (end > root && IsSeparator(text_[end - 1])) --end;  // a trailing separator
  while (end > root && !IsSeparator(text_[end - 1])) --end;  // the last component
  while (end > root && IsSeparator(text_[end - 1])) --end;  // the separator before it
  return WinPath(text_.substr(0, end));
}

std::string WinPath::Name() const {
  // "C:\a\b\" gives "b", and a root such as "C:\" gives an empty name.
  const size_t root = RootLength(text_);
  size_t end = text_.size();
  while (end > root && IsSeparator(text_[end - 1])) --end;
  size_t start = end;
  while (start > root && !IsSeparator(text_[start - 1])) --start;
  return text_.substr(start, end - start);
}

std::string StripTrailingDotsAndBlanks(std::string_view name) {
  // An empty name and names made only of dots, such as "." and "..", are kept whole. "a. ."
  // becomes "a".
  if (name.find_first_not_of('.') == std::string_view::npos) return std::string(name);
  size_t end = name.size();
  while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
  return std::string(name.substr(0, end));
}

bool SameName(std::string_view a, std::string_view b) {
  const std::string left = StripTrailingDotsAndBlanks(a);
  const std::string right = StripTrailingDotsAndBlanks(b);
  // The sizes are compared after stripping, so "Readme.TXT. " and "readme.txt" are the same name.
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (AsciiLower(left[i]) != AsciiLower(right[i])) return false;
  }
  return true;
}

bool SamePath(std::string_view a, std::string_view b) {
  const WinPath left{std::string(a)};
  const WinPath right{std::string(b)};
  // Two different drives differ, and so do a path with a drive and one without.
  if (left.Drive() != right.Drive()) return false;
  const std::vector<std::string> left_parts = left.Components();
  const std::vector<std::string> right_parts = right.Components();
  if (left_parts.size() != right_parts.size()) return false;
  for (size_t i = 0; i < left_parts.size(); ++i) {
    if (!SameName(left_parts[i], right_parts[i])) return false;
  }
  return true;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  const std::string stripped_pattern = StripTrailingDotsAndBlanks(pattern);
  const std::string stripped_name = StripTrailingDotsAndBlanks(name);
  // "Stages.*" fails against "Stages" here, because nothing matches the pattern's dot; the retry
  // below without ".*" then matches.
  if (WildcardMatch(stripped_pattern, stripped_name)) return true;
  // The host lists "Stages" for "Stages.*": an empty extension matches ".*".
  const std::string_view view = stripped_pattern;
  if (view.size() >= 2 && view.substr(view.size() - 2) == ".*") {
    return WildcardMatch(view.substr(0, view.size() - 2), stripped_name);
  }
  return false;
}

}  // namespace vantrel::platform
