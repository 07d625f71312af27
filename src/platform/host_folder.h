#pragma once
// A folder read once for walks that touch thousands of entries below it
// (the client folders of a data path).
//
// files.h resolves every path component by component, as Windows matches
// names, on every call; for a walk over 10,000 folders that resolution costs
// many times the reads themselves. A HostFolder resolves its path once, reads
// its entry names once, finds names in that listing as Windows finds them,
// and reaches the entries it found through the resolved path.
//
// Paths given are Windows or host paths as in files.h; entry names are the
// names as listed (what Find and Matching answer): host bytes, converted from
// the UTF-8 names on disk as files.h converts them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vantrel::platform {

class HostFolder {
 public:
  // Resolves `path` and lists it. Throws FileError when the folder cannot
  // be listed (missing, a file, no rights, no drive mapping).
  static HostFolder Open(std::string_view path);

  // The path as given (Open) or joined with "\" (Sub).
  const std::string& path() const { return path_; }
  // The entry names, "." and ".." left out, in byte order.
  const std::vector<std::string>& names() const { return names_; }

  // The entry that `name` denotes as Windows would find it: trailing dots
  // and blanks stripped, the exact name first, else the first entry in byte
  // order that differs only in letter case. No value when there is none.
  std::optional<std::string> Find(std::string_view name) const;
  // The entries matching the DOS wildcard `pattern` (see MatchesPattern).
  std::vector<std::string> Matching(std::string_view pattern) const;

  // On an entry name from the listing. None of the tests throws.
  bool IsFolder(std::string_view entry) const;  // links followed
  FileAttributes Attributes(std::string_view entry) const;  // as GetFileAttributes
  // The entry's bytes, exactly. Throws FileError (kNotAFile for a folder,
  // a pipe or a device; kTooLarge, after reading at most `cap` + 1 bytes,
  // for a file of more than `cap` bytes).
  std::string ReadBytes(std::string_view entry, size_t cap = SIZE_MAX) const;
  // Whether the folder `entry` holds an entry matching `pattern`; reading
  // stops at the first. False when it cannot be listed.
  bool SubHasMatch(std::string_view entry, std::string_view pattern) const;
  // The entry as a folder of its own. Throws FileError.
  HostFolder Sub(std::string_view entry) const;

 private:
  HostFolder(std::string path, std::string host);
  std::string path_;
  std::string host_;
  std::vector<std::string> names_;
  // Per name, its spelling on disk (the UTF-8 form of a host name).
  std::vector<std::string> disk_names_;
  std::string DiskName(std::string_view entry) const;
  // Per name, whether the listing said it is a folder (1), not a folder (0),
  // or did not say (-1: a link, or a file system that gives no types).
  std::vector<signed char> folder_kinds_;
};

}  // namespace vantrel::platform
