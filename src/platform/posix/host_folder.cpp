/*
 * Lists a folder once, at construction, into three parallel vectors sorted by listed name. The
 * listed name is the Utf8ToHost form of the name, or its raw bytes when that gives none. Lookups
 * binary-search names_ to reach the kind and the spelling on disk. A name that is not in the
 * listing falls back to HostToUtf8 and stat. Sub builds and lists a child folder, ReadBytes reads
 * a regular file up to a cap, and SubHasMatch scans a child folder without building it.
 */
#include "platform/host_folder.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "platform/dos_attributes.h"
#include "platform/file_steps.h"
#include "platform/files_shared.h"
#include "platform/host_text.h"
#include "platform/posix/posix_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using detail::JoinWindows;

using posix::Fail;
using posix::JoinHost;

HostFolder::HostFolder(std::string path, std::string host) : path_(std::move(path)), host_(std::move(host)) {
  // An empty host path stands for the current folder.
  DIR* dir = opendir(host_.empty() ? "." : host_.c_str());
  if (dir == nullptr) Fail(path_, "cannot be listed", errno);
  // (listed name, kind, name on disk)
  std::vector<std::tuple<std::string, signed char, std::string>> entries;
  // Cleared so that, when readdir returns null, a nonzero errno marks a read error rather than the
  // end of the listing.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // 1 is a folder and 0 is any other non-link type; -1 (a link or an unknown d_type) leaves the
    // answer to a later stat.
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
  detail::ReportFileStep(FileStep::kFolderListed, host_.empty() ? std::string_view(".") : std::string_view(host_));
  // Tuples sort by listed name first, as lower_bound needs. When two disk names list under one
  // name, lookups find the one with the lowest kind, then the lowest disk name.
  std::sort(entries.begin(), entries.end());
  names_.reserve(entries.size());
  folder_kinds_.reserve(entries.size());
  disk_names_.reserve(entries.size());
  // Index i in each vector describes the same entry.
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

// ResolveHostPath may throw FileError before anything is listed.
HostFolder HostFolder::Open(std::string_view path) {
  return HostFolder(std::string(path), ResolveHostPath(path));
}

bool HostFolder::IsFolder(std::string_view entry) const {
  const auto found = std::lower_bound(names_.begin(), names_.end(), entry);
  if (found != names_.end() && *found == entry) {
    const signed char kind = folder_kinds_[static_cast<size_t>(found - names_.begin())];
    // A -1 kind falls through to stat, which follows links, so a link to a folder counts as a
    // folder.
    if (kind >= 0) return kind == 1;
  }
  struct stat info;
  return stat(JoinHost(host_, DiskName(entry)).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileAttributes HostFolder::Attributes(std::string_view entry) const {
  FileAttributes attributes;
  // A name starting with "." is hidden, as in GetFileAttributes.
  attributes.hidden = !entry.empty() && entry.front() == '.';
  if (const std::optional<uint32_t> bits = posix::ReadDosAttribute(JoinHost(host_, DiskName(entry)))) {
    attributes.hidden = attributes.hidden || (*bits & kDosAttributeHidden) != 0;
    attributes.system = (*bits & kDosAttributeSystem) != 0;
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
    // The cap is checked after each append, so up to cap plus one buffer is held. With a cap of
    // 10000, a first read of 16384 bytes throws, while a file of exactly 10000 bytes is returned.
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
  const std::string sub = JoinHost(host_, DiskName(entry));
  DIR* dir = opendir(sub.c_str());
  // A subfolder that cannot be opened counts as having no match rather than failing.
  if (dir == nullptr) return false;
  bool found = false;
  // The scan stops at the first match; a readdir error ends it like the end of the listing.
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
  detail::ReportFileStep(FileStep::kFolderListed, sub);
  return found;
}

}  // namespace vantrel::platform
