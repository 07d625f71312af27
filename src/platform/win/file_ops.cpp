#include "platform/files.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace win;

namespace {

// A new spelling of the same name. Wine finds the old entry under the new
// name and leaves its spelling as it was, so the entry goes through a name of
// its own in the same folder, and back on failure.
void Respell(std::string_view from, std::string_view to, const std::wstring& source, const std::wstring& target) {
  const std::wstring step = source + L".vrename";
  if (!MoveFileExW(source.c_str(), step.c_str(), 0)) {
    Fail(from, "cannot be renamed to " + std::string(to), GetLastError());
  }
  if (!MoveFileExW(step.c_str(), target.c_str(), 0)) {
    const DWORD error = GetLastError();
    MoveFileExW(step.c_str(), source.c_str(), 0);
    Fail(from, "cannot be renamed to " + std::string(to), error);
  }
}

}  // namespace

namespace detail {

// Windows has one no-replace step; there is nothing to choose.
void SetRenameByLinkOnly(bool) {}

}  // namespace detail

void CreateFolder(std::string_view path) {
  if (!CreateDirectoryW(Widen(ResolveHostPath(path)).c_str(), nullptr)) {
    Fail(path, "cannot be created", GetLastError());
  }
}

void RenamePath(std::string_view from, std::string_view to) {
  if (IsFolder(from) && Exists(to) && !SamePath(from, to)) {
    throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
  }
  const std::wstring source = Widen(ResolveHostPath(from));
  const std::wstring target = Widen(ResolveHostPath(to));
  if (SamePath(from, to) && from != to) {
    Respell(from, to, source, target);
    return;
  }
  if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Fail(from, "cannot be renamed to " + std::string(to), GetLastError());
  }
}

void RenameNoReplace(std::string_view from, std::string_view to) {
  const std::wstring source = Widen(ResolveHostPath(from));
  const std::wstring target = Widen(ResolveHostPath(to));
  // A missing source is named as such, whatever stands at `to`.
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Fail(from, "cannot be renamed", GetLastError());
  }
  if (SamePath(from, to)) {
    if (from != to) Respell(from, to, source, target);
    return;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a taken name,
  // so the check and the rename are one step.
  if (!MoveFileExW(source.c_str(), target.c_str(), 0)) {
    const DWORD error = GetLastError();
    if (IsTakenNameError(error, target)) {
      throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
    }
    Fail(from, "cannot be renamed to " + std::string(to), error);
  }
}

void RemoveFile(std::string_view path) {
  if (!DeleteFileW(Widen(ResolveHostPath(path)).c_str())) Fail(path, "cannot be deleted", GetLastError());
}

}  // namespace vantrel::platform
