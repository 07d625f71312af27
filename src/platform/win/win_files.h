#pragma once
// Helpers that the Windows half of files.h shares. Private to
// src/platform/win.

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/win/windows_api.h"

// windows.h maps these names to its own A/W functions; ours keep their names.
#undef GetFileAttributes
#undef SetFileAttributes

namespace vantrel::platform::win {

// The kind of FileError a Windows error code stands for.
FileErrorKind KindOf(DWORD error);

// Throws FileError naming `path`: the action that failed and the error code.
[[noreturn]] void Fail(std::string_view path, const std::string& action, DWORD error);

// A file handle closed when it goes out of scope.
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    if (valid()) CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes now; false when the close reports a failure.
  BOOL Close() {
    const BOOL ok = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

// GetFileAttributesW of the file `path` names; INVALID_FILE_ATTRIBUTES when
// there is none.
DWORD AttributesOf(std::string_view path);

// Whether a move without MOVEFILE_REPLACE_EXISTING failed with `error`
// because `target` is taken. Wine answers a folder in the way with
// ERROR_ACCESS_DENIED, so that one counts when the target exists.
bool IsTakenNameError(DWORD error, const std::wstring& target);

}  // namespace vantrel::platform::win
