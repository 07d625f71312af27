// The safe write on Windows: a temporary file created exclusively beside
// the target, flushed, and moved over it with write-through.

#include <algorithm>

#include "platform/files.h"
#include "platform/files_shared.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace win;

using detail::TemporaryName;

namespace {

enum class Placement { kReplace, kNewOnly };

void WriteSafely(std::string_view path, std::string_view bytes, Placement placement) {
  const WinPath target(ResolveHostPath(path));
  const DWORD existing = AttributesOf(path);
  // A claimed name is refused before anything is written when it is taken
  // already; the move below refuses one taken while this write goes on.
  if (placement == Placement::kNewOnly && existing != INVALID_FILE_ATTRIBUTES) {
    throw FileError(FileErrorKind::kAlreadyExists, std::string(path), "already exists");
  }
  if (IsFolder(path)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  const std::string name = target.Name();
  if (name.empty()) throw FileError(FileErrorKind::kNotAFile, std::string(path), "names no file");
  // Windows refuses to replace a read-only file; Wine's MoveFileExW replaces
  // it all the same, so the refusal is made here, before anything is written.
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
    throw FileError(FileErrorKind::kAccessDenied, std::string(path), "is read-only");
  }
  std::wstring temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = Widen(target.Parent().Join(TemporaryName(name)).str());
    created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      Fail(path, "cannot be written: no temporary file can be made in its folder", GetLastError());
    }
  }
  if (created == INVALID_HANDLE_VALUE) {
    throw FileError(FileErrorKind::kIo, std::string(path), "no free temporary name in its folder");
  }
  UniqueHandle file(created);
  auto fail = [&](const char* action) {
    const DWORD error = GetLastError();
    if (file.valid()) file.Close();
    DeleteFileW(temporary.c_str());
    Fail(path, action, error);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      fail("cannot be written");
    }
    done += written;
  }
  detail::CallWritePauseHook();
  if (!FlushFileBuffers(file.get())) fail("cannot be flushed to disk");
  if (!file.Close()) fail("cannot be written");
  const DWORD replace = placement == Placement::kReplace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!MoveFileExW(temporary.c_str(), Widen(target.str()).c_str(), replace | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (placement == Placement::kNewOnly && IsTakenNameError(error, Widen(target.str()))) {
      DeleteFileW(temporary.c_str());
      throw FileError(FileErrorKind::kAlreadyExists, std::string(path), "already exists");
    }
    fail("cannot be replaced");
  }
}

}  // namespace

void WriteBytesSafely(std::string_view path, std::string_view bytes, TargetLinks) {
  WriteSafely(path, bytes, Placement::kReplace);
}

void WriteNewFileSafely(std::string_view path, std::string_view bytes) {
  WriteSafely(path, bytes, Placement::kNewOnly);
}

struct SafeWriteBatch::Pending {};

SafeWriteBatch::SafeWriteBatch() = default;
SafeWriteBatch::~SafeWriteBatch() = default;

// MoveFileExW's write-through makes each write durable on its own; Windows
// has no cheaper way that keeps the order of data and rename.
void SafeWriteBatch::Add(std::string_view path, std::string_view bytes) { WriteBytesSafely(path, bytes); }

std::vector<SafeWriteBatch::Failure> SafeWriteBatch::Commit() { return {}; }

size_t SafeWriteBatch::size() const { return 0; }

}  // namespace vantrel::platform
