/*
 * A folder handle: each member joins an entry name onto the folder's path and hands the result to
 * the platform's file functions. The constructor lists every name in the folder once. Sub builds a
 * child handle whose path and host are both the joined path.
 */
#include "platform/host_folder.h"

#include "platform/files_shared.h"

namespace vantrel::platform {

using detail::JoinWindows;

// Windows matches names itself; the listing only saves the repeated lookups.
HostFolder::HostFolder(std::string path, std::string host) : path_(std::move(path)), host_(std::move(host)) {
  names_ = ListFolder(path_, "*");
}

HostFolder HostFolder::Open(std::string_view path) { return HostFolder(std::string(path), std::string(path)); }

bool HostFolder::IsFolder(std::string_view entry) const { return platform::IsFolder(JoinWindows(path_, entry)); }

FileAttributes HostFolder::Attributes(std::string_view entry) const {
  return GetFileAttributes(JoinWindows(path_, entry));
}

std::string HostFolder::ReadBytes(std::string_view entry, size_t cap) const {
  // A cap of SIZE_MAX means no cap, so the whole file is read.
  if (cap == SIZE_MAX) return platform::ReadBytes(JoinWindows(path_, entry));
  return platform::ReadBytesCapped(JoinWindows(path_, entry), cap);
}

HostFolder HostFolder::Sub(std::string_view entry) const {
  const std::string path = JoinWindows(path_, entry);
  return HostFolder(path, path);
}

bool HostFolder::SubHasMatch(std::string_view entry, std::string_view pattern) const {
  try {
    // ListFolder throws FileError when the sub-entry is missing, is a file or cannot be listed;
    // each of these counts as no match.
    return !ListFolder(JoinWindows(path_, entry), pattern).empty();
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace vantrel::platform
