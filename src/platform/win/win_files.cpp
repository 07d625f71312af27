/*
 * Turns Windows error codes into FileError kinds and throws FileError with the code in the
 * message. It also reads attributes through the host-path and widening steps, and decides when a
 * failed move means its target is taken.
 */
#include "platform/win/win_files.h"

#include "platform/win/wide.h"

namespace vantrel::platform::win {

// A sharing or lock violation counts as access denied. Any code not listed here becomes kIo.
FileErrorKind KindOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return FileErrorKind::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return FileErrorKind::kAccessDenied;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return FileErrorKind::kAlreadyExists;
    case ERROR_DIRECTORY:
      return FileErrorKind::kNotAFile;
    default:
      return FileErrorKind::kIo;
  }
}

[[noreturn]] void Fail(std::string_view path, const std::string& action, DWORD error) {
  // The message is, for example, "cannot be read (Windows error 5)".
  throw FileError(KindOf(error), std::string(path),
                  action + " (Windows error " + std::to_string(error) + ")");
}

DWORD AttributesOf(std::string_view path) {
  // ResolveHostPath throws for a path holding a NUL byte, so this can throw rather than answer
  // INVALID_FILE_ATTRIBUTES.
  return GetFileAttributesW(Widen(ResolveHostPath(path)).c_str());
}

bool IsTakenNameError(DWORD error, const std::wstring& target) {
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return true;
  // Access denied counts as a taken name only when something exists at the target.
  return error == ERROR_ACCESS_DENIED && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace vantrel::platform::win
