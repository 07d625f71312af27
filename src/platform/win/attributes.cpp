/*
 * Maps the Windows hidden and system attribute bits to FileAttributes and back; setting reads the
 * current bits first, so the other bits survive.
 */
#include "platform/files.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"

namespace vantrel::platform {

using namespace win;

FileAttributes GetFileAttributes(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  FileAttributes result;
  // An entry whose attributes cannot be read gives a default-constructed result rather than an
  // error.
  if (attributes == INVALID_FILE_ATTRIBUTES) return result;
  result.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  result.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  return result;
}

void SetFileAttributes(std::string_view path, FileAttributes attributes) {
  DWORD bits = AttributesOf(path);
  if (bits == INVALID_FILE_ATTRIBUTES) Fail(path, "attributes cannot be read", GetLastError());
  bits &= ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
  if (attributes.hidden) bits |= FILE_ATTRIBUTE_HIDDEN;
  if (attributes.system) bits |= FILE_ATTRIBUTE_SYSTEM;
  // When no bits are left, FILE_ATTRIBUTE_NORMAL is set instead, as for a plain file with both
  // flags cleared.
  if (bits == 0) bits = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesW(Widen(ResolveHostPath(path)).c_str(), bits)) {
    Fail(path, "attributes cannot be set", GetLastError());
  }
}

}  // namespace vantrel::platform
