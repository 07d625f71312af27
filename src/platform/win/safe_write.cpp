// The safe write on Windows: a temporary file created exclusively beside
// the target, flushed, and moved over it with write-through.

#include <algorithm>

#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/files_shared.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"
#include "platform/win_path.h"

namespace vantrel::platform {

using namespace win;

using detail::ReportFileStep;
using detail::TemporaryName;

namespace {

enum class Placement { kReplace, kNewOnly };

// The temporary file of one safe write: removed unless it was moved into
// place, also when an exception (a failure, or a test's step hook) leaves
// the write early.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!wide_.empty()) DeleteFileW(wide_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates `path` exclusively; answers 0, or the error by which it cannot be.
  DWORD Create(std::string path) {
    std::wstring wide = Widen(path);
    const HANDLE created =
        CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return GetLastError();
    file_ = created;
    path_ = std::move(path);
    wide_ = std::move(wide);
    return 0;
  }

  HANDLE handle() const { return file_; }
  const std::string& path() const { return path_; }

  // Closes the file; false when the close reports a failure.
  bool Close() {
    const BOOL closed = CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

  // Moves the file to `target` with write-through; from then on it is no
  // temporary file. False when the move fails (GetLastError says why).
  bool MoveTo(const std::wstring& target, DWORD flags) {
    if (!MoveFileExW(wide_.c_str(), target.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return false;
    wide_.clear();
    return true;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::wstring wide_;
};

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
  TemporaryFile temporary;
  DWORD create_error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && create_error == ERROR_FILE_EXISTS; ++attempt) {
    create_error = temporary.Create(target.Parent().Join(TemporaryName(name)).str());
    if (create_error != 0 && create_error != ERROR_FILE_EXISTS) {
      Fail(path, "cannot be written: no temporary file can be made in its folder", create_error);
    }
  }
  if (create_error != 0) throw FileError(FileErrorKind::kIo, std::string(path), "no free temporary name in its folder");
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(temporary.handle(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      Fail(path, "cannot be written", GetLastError());
    }
    done += written;
  }
  ReportFileStep(FileStep::kTempWritten, temporary.path());
  detail::CallWritePauseHook();
  if (!FlushFileBuffers(temporary.handle())) Fail(path, "cannot be flushed to disk", GetLastError());
  ReportFileStep(FileStep::kFileFlushed, temporary.path());
  if (!temporary.Close()) Fail(path, "cannot be written", GetLastError());
  const std::wstring wide_target = Widen(target.str());
  const DWORD replace = placement == Placement::kReplace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!temporary.MoveTo(wide_target, replace)) {
    const DWORD error = GetLastError();
    if (placement == Placement::kNewOnly && IsTakenNameError(error, wide_target)) {
      throw FileError(FileErrorKind::kAlreadyExists, std::string(path), "already exists");
    }
    Fail(path, "cannot be replaced", error);
  }
  // The write-through move is on disk when it returns: there is no folder
  // flush to report.
  ReportFileStep(FileStep::kRenamed, target.str());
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
