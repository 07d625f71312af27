#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/posix/posix_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace posix;

void CreateFolder(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  if (mkdir(host.c_str(), 0777) != 0) Fail(path, "cannot be created", errno);
}

void RenamePath(std::string_view from, std::string_view to) {
  const std::string source = ResolveHostPath(from);
  std::string target = ResolveHostPath(to);
  struct stat source_info;
  if (lstat(source.c_str(), &source_info) != 0) Fail(from, "cannot be renamed", errno);
  if (target == source) {
    // The names differ at most in letter case or trailing dots: the entry
    // takes the new spelling, as on the host.
    const std::string spelling = StripTrailingDotsAndBlanks(WinPath(std::string(to)).Name());
    if (spelling.empty()) return;
    target = JoinHost(HostFolderOf(source), DiskName(spelling));
    if (target == source) return;
  } else {
    struct stat target_info;
    if (lstat(target.c_str(), &target_info) == 0 &&
        (S_ISDIR(target_info.st_mode) || S_ISDIR(source_info.st_mode))) {
      throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
    }
  }
  if (rename(source.c_str(), target.c_str()) != 0) {
    Fail(from, "cannot be renamed to " + std::string(to), errno);
  }
}

void RemoveFile(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  struct stat info;
  if (lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  }
  if (unlink(host.c_str()) != 0) Fail(path, "cannot be deleted", errno);
}

}  // namespace vantrel::platform
