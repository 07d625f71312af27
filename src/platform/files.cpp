/*
 * Holds the platform-independent parts of the file services: FileError's message, the text of a
 * capped read's error, the filtered listing, and the absolute-path and tree-removal calls. The
 * last two map their path through ResolveHostPath first. RemoveFolderTree reports its kRemoved
 * step only after remove_all has succeeded.
 */
#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/file_steps.h"
#include "platform/files_shared.h"
#include "platform/host_text.h"
#include "platform/win_path.h"

namespace vantrel::platform {

FileError::FileError(FileErrorKind kind, std::string path, const std::string& detail)
    : std::runtime_error(path.empty() ? detail : path + ": " + detail),
      kind_(kind),
      path_(std::move(path)) {}

namespace detail {

FileError TooLargeError(std::string_view path, size_t cap) {
  // Whole MiB are shown as such: a cap of 16 << 20 reads "16 MiB", a cap of 1000 reads "1000
  // bytes".
  const std::string limit = cap % (size_t{1} << 20) == 0 ? std::to_string(cap >> 20) + " MiB"
                                                         : std::to_string(cap) + " bytes";
  return FileError(FileErrorKind::kTooLarge, std::string(path),
                   "is larger than the " + limit + " that such a file may hold; it is not read");
}

std::vector<std::string> MatchingSorted(std::vector<std::string> names, std::string_view pattern) {
  std::vector<std::string> kept;
  for (auto& name : names) {
    // The dot entries are dropped whatever the pattern matches.
    if (name == "." || name == "..") continue;
    if (MatchesPattern(pattern, name)) kept.push_back(std::move(name));
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace detail

std::optional<std::string> HostPathFromUtf8(std::string_view utf8) { return Utf8ToHost(utf8); }

std::string AbsoluteHostPath(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(ResolveHostPath(path), error);
  if (error) {
    throw FileError(FileErrorKind::kIo, std::string(path), "has no absolute form (" + error.message() + ")");
  }
  std::string text = absolute.lexically_normal().string();
  // "/srv/demo/" and "/srv/demo" name one folder; messages show the latter.
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\') && text[text.size() - 2] != ':') text.pop_back();
  return text;
}

void RemoveFolderTree(std::string_view path) {
  const std::filesystem::path host(ResolveHostPath(path));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(host, error);
  // symlink_status looks at a link itself, so a link to a folder is refused as kNotAFile rather
  // than followed into.
  if (status.type() == std::filesystem::file_type::not_found) return;
  if (status.type() != std::filesystem::file_type::directory) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is not a folder");
  }
  std::filesystem::remove_all(host, error);
  if (error) throw FileError(FileErrorKind::kIo, std::string(path), "cannot be deleted (" + error.message() + ")");
  detail::ReportFileStep(FileStep::kRemoved, host.string());
}

}  // namespace vantrel::platform
