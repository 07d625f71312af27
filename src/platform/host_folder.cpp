#include "platform/host_folder.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/dos_attributes.h"
#include "platform/host_text.h"
#include "platform/win_path.h"

#ifndef _WIN32
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace vantrel::platform {

namespace {

std::string JoinWindows(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

}  // namespace

std::optional<std::string> HostFolder::Find(std::string_view name) const {
  const std::string stripped = StripTrailingDotsAndBlanks(name);
  if (std::binary_search(names_.begin(), names_.end(), stripped)) return stripped;
  for (const std::string& entry : names_) {
    if (SameName(entry, stripped)) return entry;
  }
  return std::nullopt;
}

std::vector<std::string> HostFolder::Matching(std::string_view pattern) const {
  std::vector<std::string> matching;
  for (const std::string& entry : names_) {
    if (MatchesPattern(pattern, entry)) matching.push_back(entry);
  }
  return matching;
}

#ifdef _WIN32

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
  if (cap == SIZE_MAX) return platform::ReadBytes(JoinWindows(path_, entry));
  return platform::ReadBytesCapped(JoinWindows(path_, entry), cap);
}

HostFolder HostFolder::Sub(std::string_view entry) const {
  const std::string path = JoinWindows(path_, entry);
  return HostFolder(path, path);
}

bool HostFolder::SubHasMatch(std::string_view entry, std::string_view pattern) const {
  try {
    return !ListFolder(JoinWindows(path_, entry), pattern).empty();
  } catch (const FileError&) {
    return false;
  }
}

#else

namespace {

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

[[noreturn]] void Fail(const std::string& path, const std::string& action, int error) {
  FileErrorKind kind = FileErrorKind::kIo;
  if (error == ENOENT) kind = FileErrorKind::kNotFound;
  if (error == EACCES || error == EPERM) kind = FileErrorKind::kAccessDenied;
  if (error == ENOTDIR || error == EISDIR) kind = FileErrorKind::kNotAFile;
  throw FileError(kind, path, action + " (" + std::strerror(error) + ")");
}

}  // namespace

HostFolder::HostFolder(std::string path, std::string host) : path_(std::move(path)), host_(std::move(host)) {
  DIR* dir = opendir(host_.empty() ? "." : host_.c_str());
  if (dir == nullptr) Fail(path_, "cannot be listed", errno);
  // (listed name, kind, name on disk)
  std::vector<std::tuple<std::string, signed char, std::string>> entries;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    signed char kind = -1;
    if (entry->d_type == DT_DIR) kind = 1;
    if (entry->d_type == DT_REG || entry->d_type == DT_FIFO || entry->d_type == DT_CHR ||
        entry->d_type == DT_BLK || entry->d_type == DT_SOCK) {
      kind = 0;
    }
    std::optional<std::string> listed = Utf8ToHost(name);
    entries.emplace_back(listed ? std::move(*listed) : std::string(name), kind, std::string(name));
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) Fail(path_, "cannot be listed", error);
  std::sort(entries.begin(), entries.end());
  names_.reserve(entries.size());
  folder_kinds_.reserve(entries.size());
  disk_names_.reserve(entries.size());
  for (auto& [name, kind, disk] : entries) {
    names_.push_back(std::move(name));
    folder_kinds_.push_back(kind);
    disk_names_.push_back(std::move(disk));
  }
}

// An entry not from the listing is taken as host bytes and looked for under
// its UTF-8 form.
std::string HostFolder::DiskName(std::string_view entry) const {
  const auto found = std::lower_bound(names_.begin(), names_.end(), entry);
  if (found != names_.end() && *found == entry) return disk_names_[static_cast<size_t>(found - names_.begin())];
  return HostToUtf8(entry);
}

HostFolder HostFolder::Open(std::string_view path) {
  return HostFolder(std::string(path), ResolveHostPath(path));
}

bool HostFolder::IsFolder(std::string_view entry) const {
  const auto found = std::lower_bound(names_.begin(), names_.end(), entry);
  if (found != names_.end() && *found == entry) {
    const signed char kind = folder_kinds_[static_cast<size_t>(found - names_.begin())];
    if (kind >= 0) return kind == 1;
  }
  struct stat info;
  return stat(JoinHost(host_, DiskName(entry)).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileAttributes HostFolder::Attributes(std::string_view entry) const {
  FileAttributes attributes;
  // A name starting with "." is hidden, as in GetFileAttributes.
  attributes.hidden = !entry.empty() && entry.front() == '.';
  char value[1024];
  const ssize_t size = getxattr(JoinHost(host_, DiskName(entry)).c_str(), "user.DOSATTRIB", value, sizeof value);
  if (size >= 0) {
    if (const std::optional<uint32_t> bits = ParseDosAttributeValue(std::string_view(value, size))) {
      attributes.hidden = attributes.hidden || (*bits & kDosAttributeHidden) != 0;
      attributes.system = (*bits & kDosAttributeSystem) != 0;
    }
  }
  return attributes;
}

std::string HostFolder::ReadBytes(std::string_view entry, size_t cap) const {
  const std::string path = JoinWindows(path_, entry);
  // Not blocking on open keeps a FIFO from hanging the walk; it is refused below.
  const int fd = open(JoinHost(host_, DiskName(entry)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) Fail(path, "cannot be opened", errno);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw FileError(FileErrorKind::kNotAFile, path, "is no regular file");
  }
  std::string data;
  char buffer[16384];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      Fail(path, "cannot be read", error);
    }
    if (got == 0) break;
    data.append(buffer, static_cast<size_t>(got));
    if (data.size() > cap) {
      close(fd);
      throw detail::TooLargeError(path, cap);
    }
  }
  close(fd);
  return data;
}

HostFolder HostFolder::Sub(std::string_view entry) const {
  return HostFolder(JoinWindows(path_, entry), JoinHost(host_, DiskName(entry)));
}

bool HostFolder::SubHasMatch(std::string_view entry, std::string_view pattern) const {
  DIR* dir = opendir(JoinHost(host_, DiskName(entry)).c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* item = readdir(dir)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    const std::optional<std::string> listed = Utf8ToHost(name);
    if (MatchesPattern(pattern, listed ? std::string_view(*listed) : name)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

#endif

}  // namespace vantrel::platform
