#pragma once
// Lexical rules of Windows paths. Nothing here touches the disk.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

// A path string as the host writes it. Both "\" and "/" separate components;
// joins use "\". The text is kept exactly as given.
class WinPath {
 public:
  WinPath() = default;
  explicit WinPath(std::string text) : text_(std::move(text)) {}

  const std::string& str() const { return text_; }

  // The drive letter in upper case, when the path starts with "X:".
  std::optional<char> Drive() const;

  // The components after the drive (or from the start), split at "\" and "/";
  // empty components (doubled separators) are dropped, "." components too;
  // ".." stays (ResolveHostPath applies it, never above the root).
  std::vector<std::string> Components() const;

  // This path, "\" and `name`; no separator is doubled when this path
  // already ends in one or `name` starts with one. An empty path joins to
  // `name` alone. "C:" joins to "C:\name" (never the drive-relative "C:name").
  WinPath Join(std::string_view name) const;

  // Everything before the last component (without the separator between
  // them), and the last component itself as written. A root keeps its own
  // separator: the parent of "C:\Arvel" is "C:\", of "/tmp" is "/", and a
  // root is its own parent. A trailing separator is ignored: the name of
  // "C:\Arvel\" is "Arvel". A path without separators has the parent "".
  WinPath Parent() const;
  std::string Name() const;

  friend bool operator==(const WinPath& a, const WinPath& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};

// The name as Windows stores it: trailing dots and blanks removed ("CLIENT."
// names "CLIENT"). A name made only of dots stays as it is (".", "..").
std::string StripTrailingDotsAndBlanks(std::string_view name);

// Whether two names denote the same file: compared after stripping, ASCII
// letters without regard to case.
bool SameName(std::string_view a, std::string_view b);

// Whether two paths denote the same file, lexically: same drive, same number
// of components, each pair SameName. Separators may differ.
bool SamePath(std::string_view a, std::string_view b);

// DOS wildcard match of a file name: "*" any run, "?" one character, letters
// without regard to case, and a pattern ending in ".*" also matches the name
// without that extension ("Stages.*" matches "Stages"). Both sides are
// stripped of trailing dots and blanks first, so "CLIENT." matches "Client".
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace vantrel::platform
