// Host paths on POSIX: drive letters map to folders and each component is
// matched as Windows matches names.

#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <dirent.h>

#include "platform/drives.h"
#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/posix/posix_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace posix;

namespace {

// The spelling on disk under which `folder` holds `name` (host bytes, already
// stripped), as Windows would find it: the exact name first (its UTF-8 form,
// then its own bytes, for names on disk that are not UTF-8), else the first
// entry in byte order that differs only in letter case or trailing dots and
// blanks.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
  struct stat info;
  const std::string disk = DiskName(name);
  if (lstat(JoinHost(folder, disk).c_str(), &info) == 0) return disk;
  if (disk != name && lstat(JoinHost(folder, name).c_str(), &info) == 0) return name;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!SameName(ListedName(candidate), name) && !SameName(candidate, name)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  closedir(dir);
  detail::ReportFileStep(FileStep::kFolderListed, folder.empty() ? std::string_view(".") : std::string_view(folder));
  return best;
}

}  // namespace

namespace posix {

std::optional<struct stat> StatOf(std::string_view path) {
  std::string host;
  try {
    host = ResolveHostPath(path);
  } catch (const FileError&) {
    return std::nullopt;
  }
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace posix

std::string ResolveHostPath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    throw FileError(FileErrorKind::kNotFound, std::string(path), "the path holds a NUL byte");
  }
  const WinPath win{std::string(path)};
  std::string root;
  if (const std::optional<char> drive = win.Drive()) {
    std::optional<std::string> mapped = DriveRoot(*drive);
    if (!mapped) {
      throw FileError(FileErrorKind::kNoDriveMapping, std::string(path), NoDriveMappingMessage(*drive));
    }
    root = std::move(*mapped);
  } else if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
    root = "/";
  }

  // ".." is applied to the text, as Windows does, and never climbs above the
  // root, so a drive path cannot leave the drive's folder.
  std::vector<std::string> parts;
  for (const std::string& component : win.Components()) {
    if (component == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (root.empty()) {
        parts.push_back(component);  // a relative host path may start above its folder
      }
      continue;
    }
    std::string stripped = StripTrailingDotsAndBlanks(component);
    if (!stripped.empty()) parts.push_back(std::move(stripped));
  }

  std::string host = root;
  bool matching = true;
  for (const std::string& part : parts) {
    if (matching) {
      if (std::optional<std::string> found = FindEntry(host, part)) {
        host = JoinHost(host, *found);
        continue;
      }
      matching = false;  // nothing below a missing component can exist
    }
    host = JoinHost(host, DiskName(part));
  }
  return host;
}

// The names on disk are already UTF-8 (DiskName), or bytes no conversion
// could name better.
std::string ResolveHostPathUtf8(std::string_view path) { return ResolveHostPath(path); }

std::string AbsoluteHostPathUtf8(std::string_view path) { return AbsoluteHostPath(path); }

// A terminal here types UTF-8. Each name is taken on its own, as ListedName
// gives a name on disk: a folder without host bytes (found by its own bytes)
// must not keep a new file name below it from being converted.
std::string HostPathFromArgument(std::string_view argument) {
  std::string host;
  host.reserve(argument.size());
  while (!argument.empty()) {
    const std::size_t end = std::min(argument.find_first_of("/\\"), argument.size());
    host += ListedName(argument.substr(0, end));
    if (end == argument.size()) break;
    host += argument[end];
    argument.remove_prefix(end + 1);
  }
  return host;
}

bool ArgumentNameHasHostBytes(std::string_view name) { return Utf8ToHost(name).has_value(); }

bool Exists(std::string_view path) { return StatOf(path).has_value(); }

bool IsFolder(std::string_view path) {
  const auto info = StatOf(path);
  return info && S_ISDIR(info->st_mode);
}

bool IsRegularFile(std::string_view path) {
  const auto info = StatOf(path);
  return info && S_ISREG(info->st_mode);
}

}  // namespace vantrel::platform
