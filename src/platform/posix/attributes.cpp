// Hidden and system attributes on POSIX: the extended attribute the
// compatibility layer keeps them in, and the dot rule.

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/dos_attributes.h"
#include "platform/files.h"
#include "platform/posix/posix_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace posix;

FileAttributes GetFileAttributes(std::string_view path) {
  FileAttributes result;
  std::string host;
  try {
    host = ResolveHostPath(path);
  } catch (const FileError&) {
    return result;
  }
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) != 0) return result;
  // The dot rule looks at the named entry, never at the folder a drive maps to.
  if (!WinPath(std::string(path)).Components().empty()) {
    const std::string name = HostNameOf(host);
    if (!name.empty() && name.front() == '.' && name != "." && name != "..") result.hidden = true;
  }
  if (const std::optional<uint32_t> bits = ReadDosAttribute(host)) {
    result.hidden = result.hidden || (*bits & kDosAttributeHidden) != 0;
    result.system = (*bits & kDosAttributeSystem) != 0;
  }
  return result;
}

void SetFileAttributes(std::string_view path, FileAttributes attributes) {
  const std::string host = ResolveHostPath(path);
  struct stat info;
  if (stat(host.c_str(), &info) != 0) Fail(path, "attributes cannot be set", errno);
  // Other bits (archive, read-only) that the host keeps stay as they were.
  uint32_t bits = ReadDosAttribute(host).value_or(0) & ~(kDosAttributeHidden | kDosAttributeSystem);
  if (attributes.hidden) bits |= kDosAttributeHidden;
  if (attributes.system) bits |= kDosAttributeSystem;
  if (bits == 0) {
    if (removexattr(host.c_str(), kDosAttributeName) != 0 && errno != ENODATA && errno != ENOTSUP) {
      Fail(path, "attributes cannot be cleared", errno);
    }
    return;
  }
  const std::string value = FormatDosAttributeValue(bits);
  if (setxattr(host.c_str(), kDosAttributeName, value.data(), value.size(), 0) != 0) {
    if (errno == ENOTSUP) {
      throw FileError(FileErrorKind::kIo, std::string(path), "its file system keeps no extended attributes");
    }
    Fail(path, "attributes cannot be set", errno);
  }
}

}  // namespace vantrel::platform
