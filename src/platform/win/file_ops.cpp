#include "platform/file_steps.h"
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
  const std::string host = ResolveHostPath(path);
  if (!CreateDirectoryW(Widen(host).c_str(), nullptr)) Fail(path, "cannot be created", GetLastError());
  detail::ReportFileStep(FileStep::kFolderCreated, host);
}

void RenamePath(std::string_view from, std::string_view to) {
  if (IsFolder(from) && Exists(to) && !SamePath(from, to)) {
    throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
  }
  const std::string target_host = ResolveHostPath(to);
  const std::wstring source = Widen(ResolveHostPath(from));
  const std::wstring target = Widen(target_host);
  if (SamePath(from, to) && from != to) {
    Respell(from, to, source, target);
  } else if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Fail(from, "cannot be renamed to " + std::string(to), GetLastError());
  }
  // A name moved onto itself is checked by the move, as on the host, but changes nothing.
  if (from != to) detail::ReportFileStep(FileStep::kRenamed, target_host);
}

void RenameNoReplace(std::string_view from, std::string_view to) {
  const std::string target_host = ResolveHostPath(to);
  const std::wstring source = Widen(ResolveHostPath(from));
  const std::wstring target = Widen(target_host);
  // A missing source is named as such, whatever stands at `to`.
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Fail(from, "cannot be renamed", GetLastError());
  }
  if (SamePath(from, to)) {
    if (from == to) return;
    Respell(from, to, source, target);
    detail::ReportFileStep(FileStep::kRenamed, target_host);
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
  detail::ReportFileStep(FileStep::kRenamed, target_host);
}

void RemoveFile(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  if (!DeleteFileW(Widen(host).c_str())) Fail(path, "cannot be deleted", GetLastError());
  detail::ReportFileStep(FileStep::kRemoved, host);
}

}  // namespace vantrel::platform
