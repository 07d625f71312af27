/*
 * Joins Windows paths for the platform code and looks names up in a HostFolder's listing, which is
 * read once and kept in byte order. Find tries an exact match first and then a case-insensitive
 * one. Matching filters the listing in its stored order.
 */
#include "platform/host_folder.h"

#include <algorithm>

#include "platform/files_shared.h"
#include "platform/win_path.h"

namespace vantrel::platform {

namespace detail {

std::string JoinWindows(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // An empty folder gets no separator, and one already ending in "\" or "/" gets no second one;
  // "C:\data" with "a" gives "C:\data\a".
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

}  // namespace detail

std::optional<std::string> HostFolder::Find(std::string_view name) const {
  const std::string stripped = StripTrailingDotsAndBlanks(name);
  // binary_search relies on names_ being sorted byte-wise; an exact match wins over any case
  // variant.
  if (std::binary_search(names_.begin(), names_.end(), stripped)) return stripped;
  // The linear scan runs in byte order, so among several case variants the first in that order is
  // returned.
  for (const std::string& entry : names_) {
    if (SameName(entry, stripped)) return entry;
  }
  return std::nullopt;
}

std::vector<std::string> HostFolder::Matching(std::string_view pattern) const {
  std::vector<std::string> matching;
  for (const std::string& entry : names_) {
    // Entries are pushed in listing order, so the result stays in byte order.
    if (MatchesPattern(pattern, entry)) matching.push_back(entry);
  }
  return matching;
}

}  // namespace vantrel::platform
