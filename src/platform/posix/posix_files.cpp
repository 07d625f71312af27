/*
 * Shared POSIX file helpers: errno values map to FileError kinds and are thrown with the system's
 * message, host paths are joined and split as plain text, names cross between host bytes and their
 * UTF-8 form on disk, and a file's DOS attribute bits are read from an extended attribute.
 */
#include "platform/posix/posix_files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/dos_attributes.h"
#include "platform/host_text.h"

namespace vantrel::platform::posix {

FileErrorKind KindOf(int error) {
  switch (error) {
    case ENOENT:
      return FileErrorKind::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileErrorKind::kAccessDenied;
    case EISDIR:
    case ENOTDIR:
      return FileErrorKind::kNotAFile;
    case EEXIST:
    case ENOTEMPTY:
      return FileErrorKind::kAlreadyExists;
    default:
      return FileErrorKind::kIo;
  }
}

[[noreturn]] void Fail(std::string_view path, const std::string& action, int error) {
  throw FileError(KindOf(error), std::string(path), action + " (" + std::strerror(error) + ")");
}

std::string JoinHost(const std::string& folder, std::string_view name) {
  // Examples: ("/a", "b") gives "/a/b", ("/", "b") gives "/b", and ("", "b") gives "b".
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

std::string HostFolderOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  // A name with no slash lies in the current folder; for "/x" the slash is at 0, so its folder is
  // "/" rather than an empty string.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::string HostNameOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string DiskName(std::string_view host_name) { return HostToUtf8(host_name); }

std::string ListedName(std::string_view disk_name) {
  std::optional<std::string> host = Utf8ToHost(disk_name);
  // A name that cannot be converted keeps its disk bytes, so no listed entry is dropped.
  return host ? std::move(*host) : std::string(disk_name);
}

std::optional<uint32_t> ReadDosAttribute(const std::string& host) {
  char value[1024];
  // A value longer than the buffer fails with ERANGE and counts as absent.
  const ssize_t size = getxattr(host.c_str(), kDosAttributeName, value, sizeof value);
  if (size < 0) return std::nullopt;  // none set, no extended attributes, or not ours to read
  return ParseDosAttributeValue(std::string_view(value, static_cast<size_t>(size)));
}

}  // namespace vantrel::platform::posix
