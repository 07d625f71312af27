#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/win/win_files.h"

namespace vantrel::platform {

using namespace win;

std::string ResolveHostPath(std::string_view path) {
  // The wide-character calls would end the name at the NUL.
  if (path.find('\0') != std::string_view::npos) {
    throw FileError(FileErrorKind::kNotFound, std::string(path), "the path holds a NUL byte");
  }
  // "D:" alone is the drive's current folder to Windows; here it is the root.
  if (path.size() == 2 && path[1] == ':') return std::string(path) + "\\";
  return std::string(path);
}

std::string ResolveHostPathUtf8(std::string_view path) { return HostToUtf8(ResolveHostPath(path)); }

std::string AbsoluteHostPathUtf8(std::string_view path) { return HostToUtf8(AbsoluteHostPath(path)); }

// The narrow argv of a Windows program is already in the system's code page,
// which is the host's: the bytes are the host path as they stand. A
// character the code page lacks never reaches them (the system substitutes
// it before the program starts), so every name has host bytes.
std::string HostPathFromArgument(std::string_view argument) { return std::string(argument); }

bool ArgumentNameHasHostBytes(std::string_view) { return true; }

bool Exists(std::string_view path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace vantrel::platform
