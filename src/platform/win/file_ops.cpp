#include "platform/files.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace win;

void CreateFolder(std::string_view path) {
  if (!CreateDirectoryW(Widen(ResolveHostPath(path)).c_str(), nullptr)) {
    Fail(path, "cannot be created", GetLastError());
  }
}

void RenamePath(std::string_view from, std::string_view to) {
  if (IsFolder(from) && Exists(to) && !SamePath(from, to)) {
    throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
  }
  if (!MoveFileExW(Widen(ResolveHostPath(from)).c_str(), Widen(ResolveHostPath(to)).c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    Fail(from, "cannot be renamed to " + std::string(to), GetLastError());
  }
}

void RemoveFile(std::string_view path) {
  if (!DeleteFileW(Widen(ResolveHostPath(path)).c_str())) Fail(path, "cannot be deleted", GetLastError());
}

}  // namespace vantrel::platform
