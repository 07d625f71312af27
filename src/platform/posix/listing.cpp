/*
 * Lists a host folder's entries with readdir, turns each name on disk into host bytes, reports the
 * listing as a file step and returns the names that match the pattern, sorted.
 */
#include <cerrno>
#include <dirent.h>

#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/files_shared.h"
#include "platform/posix/posix_files.h"

namespace vantrel::platform {

using namespace posix;

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern) {
  const std::string host = ResolveHostPath(folder);
  DIR* dir = opendir(host.empty() ? "." : host.c_str());
  if (dir == nullptr) Fail(folder, "cannot be listed", errno);
  std::vector<std::string> names;
  // readdir returns null both at the end and on a failure, so errno is cleared first and only a
  // changed errno marks a failure.
  errno = 0;
  while (const dirent* entry = readdir(dir)) names.push_back(ListedName(entry->d_name));
  const int error = errno;
  closedir(dir);
  if (error != 0) Fail(folder, "cannot be listed", error);
  detail::ReportFileStep(FileStep::kFolderListed, host.empty() ? std::string_view(".") : std::string_view(host));
  return detail::MatchingSorted(std::move(names), pattern);
}

}  // namespace vantrel::platform
