/*
 * Lists a folder with FindFirstFileW and FindNextFileW over "folder\*". Each wide name is narrowed
 * to host bytes, and MatchingSorted then filters the names by the pattern and sorts them. Every
 * failure becomes a FileError.
 */
#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/files_shared.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace win;

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern) {
  // The attributes are checked first, so a missing path or a file gets its own error before any
  // search starts.
  const DWORD attributes = AttributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail(folder, "cannot be listed", GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw FileError(FileErrorKind::kNotAFile, std::string(folder), "is a file, not a folder");
  }
  const std::string host = ResolveHostPath(folder);
  // The search always asks for every name, and the pattern is applied afterwards by
  // MatchingSorted, so the pattern never reaches Windows.
  const std::string query = WinPath(host).Join("*").str();
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(Widen(query).c_str(), &entry);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // ERROR_FILE_NOT_FOUND from the first call means an empty folder: an empty list is returned
    // and the step is still reported.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) Fail(folder, "cannot be listed", GetLastError());
    detail::ReportFileStep(FileStep::kFolderListed, host);
    return names;
  }
  do {
    names.push_back(Narrow(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  // The error is read before FindClose, which may set its own. A complete listing ends only with
  // ERROR_NO_MORE_FILES.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) Fail(folder, "cannot be listed", error);
  detail::ReportFileStep(FileStep::kFolderListed, host);
  return detail::MatchingSorted(std::move(names), pattern);
}

}  // namespace vantrel::platform
