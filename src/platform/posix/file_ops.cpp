#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/posix/posix_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace posix;

namespace {

std::atomic<bool> rename_by_link_only{false};

// Errors by which a call says that the file system (or the kernel) does not
// offer it, rather than that this rename failed.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// The new spelling of `source` when `to` names the same entry in letter case
// or trailing dots only; `source` itself when nothing is to change.
std::string RespelledTarget(const std::string& source, std::string_view to) {
  const std::string spelling = StripTrailingDotsAndBlanks(WinPath(std::string(to)).Name());
  if (spelling.empty()) return source;
  return JoinHost(HostFolderOf(source), DiskName(spelling));
}

}  // namespace

namespace detail {

void SetRenameByLinkOnly(bool link_only) { rename_by_link_only = link_only; }

}  // namespace detail

namespace posix {

int RenameHostNoReplace(const std::string& from, const std::string& to) {
#ifdef __linux__
  if (!rename_by_link_only) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (!Unsupported(errno)) return errno;
  }
#endif
  // The system refuses a second link at a taken name, so the check and the
  // claim stay one step. Links are never followed: a link at `from` is
  // itself moved, as rename moves it.
  if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
    // EPERM is a folder (which has no second links) or a file system
    // without hard links.
    if (errno == EPERM || Unsupported(errno)) return ENOTSUP;
    return errno;
  }
  if (unlink(from.c_str()) != 0) {
    const int error = errno;
    unlink(to.c_str());
    return error;
  }
  return 0;
}

}  // namespace posix

void CreateFolder(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  if (mkdir(host.c_str(), 0777) != 0) Fail(path, "cannot be created", errno);
  detail::ReportFileStep(FileStep::kFolderCreated, host);
}

namespace {

// The host names of a rename's source and target, with the source's
// status; `target` comes back equal to `source` when there is nothing to do.
// Names that differ at most in letter case or trailing dots are one entry,
// which takes the new spelling, as on the host.
struct RenameEnds {
  std::string source;
  std::string target;
  struct stat source_info;
  bool respelled = false;
};

RenameEnds ResolveRename(std::string_view from, std::string_view to) {
  RenameEnds ends{ResolveHostPath(from), ResolveHostPath(to), {}};
  if (lstat(ends.source.c_str(), &ends.source_info) != 0) Fail(from, "cannot be renamed", errno);
  if (ends.target == ends.source) {
    ends.target = RespelledTarget(ends.source, to);
    ends.respelled = true;
  }
  return ends;
}

}  // namespace

void RenamePath(std::string_view from, std::string_view to) {
  const RenameEnds ends = ResolveRename(from, to);
  const std::string& source = ends.source;
  const std::string& target = ends.target;
  const struct stat& source_info = ends.source_info;
  if (target == source) return;
  if (!ends.respelled) {
    struct stat target_info;
    if (lstat(target.c_str(), &target_info) == 0 &&
        (S_ISDIR(target_info.st_mode) || S_ISDIR(source_info.st_mode))) {
      throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
    }
  }
  if (rename(source.c_str(), target.c_str()) != 0) {
    Fail(from, "cannot be renamed to " + std::string(to), errno);
  }
  detail::ReportFileStep(FileStep::kRenamed, target);
}

void RenameNoReplace(std::string_view from, std::string_view to) {
  const RenameEnds ends = ResolveRename(from, to);
  if (ends.target == ends.source) return;
  const int error = RenameHostNoReplace(ends.source, ends.target);
  if (error == 0) {
    detail::ReportFileStep(FileStep::kRenamed, ends.target);
    return;
  }
  if (error == EEXIST) throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
  if (error == ENOTSUP) {
    throw FileError(FileErrorKind::kIo, std::string(from),
                    "cannot be renamed to " + std::string(to) +
                        ": its file system cannot rename it without the risk of replacing an entry made meanwhile");
  }
  Fail(from, "cannot be renamed to " + std::string(to), error);
}

void RemoveFile(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  struct stat info;
  if (lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  }
  if (unlink(host.c_str()) != 0) Fail(path, "cannot be deleted", errno);
  detail::ReportFileStep(FileStep::kRemoved, host);
}

}  // namespace vantrel::platform
