#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/dos_attributes.h"
#include "platform/drives.h"
#include "platform/host_text.h"
#include "platform/random.h"
#include "platform/win_path.h"

#ifdef _WIN32
#include "platform/windows_api.h"
// windows.h maps these names to its own A/W functions; ours keep their names.
#undef GetFileAttributes
#undef SetFileAttributes
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace vantrel::platform {

FileError::FileError(FileErrorKind kind, std::string path, const std::string& detail)
    : std::runtime_error(path.empty() ? detail : path + ": " + detail),
      kind_(kind),
      path_(std::move(path)) {}

std::string ToHostText(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  return bytes;
}

namespace {

// The host's text-mode reading, done in place: the text is never longer than
// the bytes, and a large file read as text should not be held twice. Runs
// between CRs are moved whole.
void ToTextInPlace(std::string& bytes) {
  const size_t end_of_file = bytes.find('\x1A');
  if (end_of_file != std::string::npos) bytes.resize(end_of_file);
  size_t read = bytes.find('\r');
  if (read == std::string::npos) return;
  size_t write = read;
  while (read < bytes.size()) {
    if (read + 1 < bytes.size() && bytes[read + 1] == '\n') ++read;  // the CR of a CR LF pair goes
    size_t next = bytes.find('\r', read + 1);
    if (next == std::string::npos) next = bytes.size();
    std::memmove(bytes.data() + write, bytes.data() + read, next - read);
    write += next - read;
    read = next;
  }
  bytes.resize(write);
}

}  // namespace

std::string FromHostText(std::string_view bytes) {
  std::string text(bytes);
  ToTextInPlace(text);
  return text;
}

namespace {

// Random enough to make a collision with another writer unlikely; the
// exclusive create is what makes it safe.
std::string RandomSuffix();

// ".<name>.vtmp-XXXXXX": hidden on the host, never matched by the host's own
// patterns ("Stages.*", "presets.*"), and kept within the 255-byte name limit.
std::string TemporaryName(std::string_view name) {
  constexpr size_t kNameLimit = 255;
  const std::string suffix = ".vtmp-" + RandomSuffix();
  const size_t room = kNameLimit - 1 - suffix.size();
  return "." + std::string(name.substr(0, room)) + suffix;
}

std::string SuffixFromBytes(const unsigned char* bytes, size_t count) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  for (size_t i = 0; i < count; ++i) text.push_back(kAlphabet[bytes[i] % (sizeof kAlphabet - 1)]);
  return text;
}

void (*write_pause_hook)() = nullptr;

std::string RandomSuffix() {
  unsigned char bytes[6];
  RandomBytesOrMixed(bytes, sizeof bytes);
  return SuffixFromBytes(bytes, sizeof bytes);
}

std::vector<std::string> MatchingSorted(std::vector<std::string> names, std::string_view pattern) {
  std::vector<std::string> kept;
  for (auto& name : names) {
    if (name == "." || name == "..") continue;
    if (MatchesPattern(pattern, name)) kept.push_back(std::move(name));
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace

namespace detail {

void SetWritePauseHook(void (*hook)()) { write_pause_hook = hook; }

FileError TooLargeError(std::string_view path, size_t cap) {
  const std::string limit = cap % (size_t{1} << 20) == 0 ? std::to_string(cap >> 20) + " MiB"
                                                         : std::to_string(cap) + " bytes";
  return FileError(FileErrorKind::kTooLarge, std::string(path),
                   "is larger than the " + limit + " that such a file may hold; it is not read");
}

}  // namespace detail

std::string ReadText(std::string_view path) {
  std::string text = ReadBytes(path);
  ToTextInPlace(text);
  return text;
}

std::string ReadBytesCapped(std::string_view path, size_t cap) {
  std::string bytes = ReadBytesPrefix(path, cap + 1);
  if (bytes.size() > cap) throw detail::TooLargeError(path, cap);
  return bytes;
}

std::string ReadTextCapped(std::string_view path, size_t cap) {
  std::string text = ReadBytesCapped(path, cap);
  ToTextInPlace(text);
  return text;
}

std::string AbsoluteHostPath(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(ResolveHostPath(path), error);
  if (error) {
    throw FileError(FileErrorKind::kIo, std::string(path), "has no absolute form (" + error.message() + ")");
  }
  std::string text = absolute.lexically_normal().string();
  // "/srv/demo/" and "/srv/demo" name one folder; messages show the latter.
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\') && text[text.size() - 2] != ':') text.pop_back();
  return text;
}

void RemoveFolderTree(std::string_view path) {
  const std::filesystem::path host(ResolveHostPath(path));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(host, error);
  if (status.type() == std::filesystem::file_type::not_found) return;
  if (status.type() != std::filesystem::file_type::directory) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is not a folder");
  }
  std::filesystem::remove_all(host, error);
  if (error) throw FileError(FileErrorKind::kIo, std::string(path), "cannot be deleted (" + error.message() + ")");
}

void WriteTextSafely(std::string_view path, std::string_view text) {
  WriteBytesSafely(path, ToHostText(text));
}

#ifdef _WIN32
// ---------------------------------------------------------------------------
// Windows: the path is the host path; the file system does the matching.

namespace {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string narrow(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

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
  throw FileError(KindOf(error), std::string(path),
                  action + " (Windows error " + std::to_string(error) + ")");
}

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
  BOOL Close() {
    const BOOL ok = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};


DWORD AttributesOf(std::string_view path) {
  return GetFileAttributesW(Widen(ResolveHostPath(path)).c_str());
}

std::string ReadUpTo(std::string_view path, size_t limit) {
  if (IsFolder(path)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  UniqueHandle file(CreateFileW(Widen(ResolveHostPath(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail(path, "cannot be opened for reading", GetLastError());
  std::string data;
  char buffer[65536];
  while (data.size() < limit) {
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - data.size()));
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, want, &got, nullptr)) Fail(path, "cannot be read", GetLastError());
    if (got == 0) break;
    data.append(buffer, got);
  }
  return data;
}

}  // namespace

std::string ResolveHostPath(std::string_view path) {
  // "D:" alone is the drive's current folder to Windows; here it is the root.
  if (path.size() == 2 && path[1] == ':') return std::string(path) + "\\";
  return std::string(path);
}

bool Exists(std::string_view path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsReadable(std::string_view path) {
  if (!IsRegularFile(path)) return false;
  UniqueHandle file(CreateFileW(Widen(ResolveHostPath(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid();
}

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern) {
  const DWORD attributes = AttributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail(folder, "cannot be listed", GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw FileError(FileErrorKind::kNotAFile, std::string(folder), "is a file, not a folder");
  }
  const std::string query = WinPath(ResolveHostPath(folder)).Join("*").str();
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(Widen(query).c_str(), &entry);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    Fail(folder, "cannot be listed", GetLastError());
  }
  do {
    names.push_back(Narrow(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) Fail(folder, "cannot be listed", error);
  return MatchingSorted(std::move(names), pattern);
}

std::string ReadBytes(std::string_view path) { return ReadUpTo(path, SIZE_MAX); }

std::string ReadBytesPrefix(std::string_view path, size_t limit) { return ReadUpTo(path, limit); }

void WriteBytesSafely(std::string_view path, std::string_view bytes, TargetLinks) {
  const WinPath target(ResolveHostPath(path));
  if (IsFolder(path)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  const std::string name = target.Name();
  if (name.empty()) throw FileError(FileErrorKind::kNotAFile, std::string(path), "names no file");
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
  if (write_pause_hook != nullptr) write_pause_hook();
  if (!FlushFileBuffers(file.get())) fail("cannot be flushed to disk");
  if (!file.Close()) fail("cannot be written");
  if (!MoveFileExW(temporary.c_str(), Widen(target.str()).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail("cannot be replaced");
  }
}

struct SafeWriteBatch::Pending {};

SafeWriteBatch::SafeWriteBatch() = default;
SafeWriteBatch::~SafeWriteBatch() = default;

// MoveFileExW's write-through makes each write durable on its own; Windows
// has no cheaper way that keeps the order of data and rename.
void SafeWriteBatch::Add(std::string_view path, std::string_view bytes) { WriteBytesSafely(path, bytes); }

std::vector<SafeWriteBatch::Failure> SafeWriteBatch::Commit() { return {}; }

size_t SafeWriteBatch::size() const { return 0; }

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

FileAttributes GetFileAttributes(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  FileAttributes result;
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
  if (bits == 0) bits = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesW(Widen(ResolveHostPath(path)).c_str(), bits)) {
    Fail(path, "attributes cannot be set", GetLastError());
  }
}

#else
// ---------------------------------------------------------------------------
// Elsewhere: drive letters map to folders, names are matched as Windows
// matches them, and the DOS attributes live in an extended attribute.

namespace {

constexpr const char* kDosAttributeName = "user.DOSATTRIB";

FileErrorKind KindOf(int error) {
  switch (error) {
    case ENOENT:
      return FileErrorKind::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileErrorKind::kAccessDenied;
    case EISDIR:
    case ENOTDIR:
      return FileErrorKind::kNotAFile;
    case EEXIST:
    case ENOTEMPTY:
      return FileErrorKind::kAlreadyExists;
    default:
      return FileErrorKind::kIo;
  }
}

[[noreturn]] void Fail(std::string_view path, const std::string& action, int error) {
  throw FileError(KindOf(error), std::string(path), action + " (" + std::strerror(error) + ")");
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};


std::string JoinHost(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

std::string HostFolderOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::string HostNameOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// The name on disk of a component in host bytes: its UTF-8 form, as the
// compatibility layer stores Windows names.
std::string DiskName(std::string_view host_name) { return HostToUtf8(host_name); }

// The host bytes of a name on disk; a name that is not valid UTF-8 or holds
// a character Windows-1252 cannot store keeps its own bytes.
std::string ListedName(std::string_view disk_name) {
  std::optional<std::string> host = Utf8ToHost(disk_name);
  return host ? std::move(*host) : std::string(disk_name);
}

// The spelling on disk under which `folder` holds `name` (host bytes, already
// stripped), as Windows would find it: the exact name first (its UTF-8 form,
// then its own bytes, for names on disk that are not UTF-8), else the first
// entry in byte order that differs only in letter case or trailing dots and
// blanks.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
  struct stat info;
  const std::string disk = DiskName(name);
  if (lstat(JoinHost(folder, disk).c_str(), &info) == 0) return disk;
  if (disk != name && lstat(JoinHost(folder, name).c_str(), &info) == 0) return name;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!SameName(ListedName(candidate), name) && !SameName(candidate, name)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

// Folders that no longer exist are no error here; only a failing disk is.
void FlushFolder(std::string_view path, const std::string& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return;
  if (fsync(fd.get()) != 0 && errno == EIO) {
    Fail(path, "was written, but its folder could not be flushed to disk", errno);
  }
}

std::optional<struct stat> StatOf(std::string_view path) {
  std::string host;
  try {
    host = ResolveHostPath(path);
  } catch (const FileError&) {
    return std::nullopt;
  }
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) != 0) return std::nullopt;
  return info;
}

std::string ReadUpTo(std::string_view path, size_t limit) {
  const std::string host = ResolveHostPath(path);
  // Not blocking on open keeps a FIFO from hanging us; it is refused below.
  UniqueFd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) Fail(path, "cannot be opened for reading", errno);
  struct stat info;
  if (fstat(fd.get(), &info) != 0) Fail(path, "cannot be read", errno);
  if (S_ISDIR(info.st_mode)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is not a regular file");
  std::string data;
  // The size only hints; a sparse or growing file must not decide an allocation.
  constexpr size_t kLargestReservation = size_t{16} << 20;
  if (info.st_size > 0) {
    data.reserve(std::min({limit, static_cast<size_t>(info.st_size), kLargestReservation}));
  }
  char buffer[65536];
  while (data.size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - data.size());
    const ssize_t got = read(fd.get(), buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, "cannot be read", errno);
    }
    if (got == 0) break;
    data.append(buffer, static_cast<size_t>(got));
  }
  return data;
}

std::optional<uint32_t> ReadDosAttribute(const std::string& host) {
  char value[1024];
  const ssize_t size = getxattr(host.c_str(), kDosAttributeName, value, sizeof value);
  if (size < 0) return std::nullopt;  // none set, no extended attributes, or not ours to read
  return ParseDosAttributeValue(std::string_view(value, static_cast<size_t>(size)));
}

// --- Temporary files in flight, for the signal handlers ---------------------
//
// A signal handler may only do async-signal-safe work, so the names of the
// temporary files being written live in a fixed table of slots whose state is
// a lock-free atomic. A writer fills a slot's name while it is kFilling and
// arms it; the handler takes only armed slots (armed -> kTakenByHandler), so
// it never reads a name that a writer is changing, and a writer that finds its
// slot taken leaves it alone.

enum SlotState : int { kFree, kFilling, kArmed, kTakenByHandler };

struct InFlightSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free slot state");

constexpr int kTrackedWrites = 32;
InFlightSlot in_flight[kTrackedWrites];

// Signals whose default action ends the process; their handler removes the
// temporary files in flight first.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM};

// Answers the slot that holds `path`, or -1 when every slot is taken (more
// writes at once than the table holds; that write's temporary file is then
// not removed by a signal) or the path does not fit.
int TrackInFlight(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTrackedWrites; ++i) {
    int expected = kFree;
    if (!in_flight[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(in_flight[i].path, path.c_str(), path.size() + 1);
    in_flight[i].state.store(kArmed);
    return i;
  }
  return -1;
}

void UntrackInFlight(int slot) {
  if (slot < 0) return;
  int expected = kArmed;
  // A handler that took the slot is ending the process; the slot stays its.
  in_flight[slot].state.compare_exchange_strong(expected, kFree);
}

void EndWithoutTemporaryFiles(int signal_number) {
  for (InFlightSlot& slot : in_flight) {
    int expected = kArmed;
    if (slot.state.compare_exchange_strong(expected, kTakenByHandler)) unlink(slot.path);
  }
  // End as the signal would have: the default action, raised again; it is
  // delivered when the handler returns and the signal is unblocked.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

// The default action of SIGXFSZ kills the process in the middle of a write
// that reaches the file-size limit. Caught by a handler that does nothing, the
// write fails with EFBIG and is reported like any other failure. A handler
// rather than SIG_IGN, because an ignored signal stays ignored in every
// program this process starts.
void IgnoreFileSizeSignal(int) {}

// Installs the handlers where a signal has its default action: a program that
// ignores a signal or handles it itself keeps its way. Asked on every write
// (three system calls beside an fsync), so a program that puts a default
// action back gets the handlers again.
void InstallWriteSignalHandlers() {
  const auto install_if_default = [](int signal_number, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A second interrupt waits while the first one cleans up.
    for (const int blocked : kCleanupSignals) sigaddset(&action.sa_mask, blocked);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  };
  for (const int signal_number : kCleanupSignals) install_if_default(signal_number, EndWithoutTemporaryFiles);
  install_if_default(SIGXFSZ, IgnoreFileSizeSignal);
}

// Holds back the cleanup signals for a scope, so that creating a temporary
// file and recording it (or renaming it and forgetting it) is one step to the
// handler.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kCleanupSignals) sigaddset(&set, signal_number);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~CleanupSignalsBlocked() {
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved;
  }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// The temporary file of one safe write: removed unless it was renamed into
// place, and known to the signal handlers for as long as it exists.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { Discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates `path` exclusively, mode 0666 so that the umask decides. False
  // with errno set when it cannot be created.
  bool Create(std::string path) {
    CleanupSignalsBlocked blocked;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0) return false;
    fd_ = fd;
    path_ = std::move(path);
    slot_ = TrackInFlight(path_);
    return true;
  }

  int fd() const { return fd_; }

  // Closes the file; false with errno set when the close reports a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || errno == EINTR;
  }

  // Renames the file over `target`; from then on it is no temporary file.
  bool RenameOver(const std::string& target) {
    CleanupSignalsBlocked blocked;
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    UntrackInFlight(slot_);
    path_.clear();
    return true;
  }

 private:
  void Discard() {
    if (fd_ >= 0) close(fd_);
    if (path_.empty()) return;
    CleanupSignalsBlocked blocked;
    unlink(path_.c_str());
    UntrackInFlight(slot_);
  }

  int fd_ = -1;
  std::string path_;
  int slot_ = -1;
};

// Follows `host` through symbolic links to the entry that a write must
// replace or create, so that a link stays a link even when its target does
// not exist yet. A loop, or a chain longer than the system follows, fails.
std::string FollowLinks(std::string_view path, std::string host) {
  long limit = sysconf(_SC_SYMLOOP_MAX);
  if (limit <= 0) limit = 40;  // Linux's own limit, which it does not report
  for (long hops = 0;; ++hops) {
    struct stat info;
    if (lstat(host.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return host;
    if (hops == limit) {
      Fail(path, "cannot be written: its links form a loop or a chain longer than the system follows", ELOOP);
    }
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    const ssize_t length = readlink(host.c_str(), target.data(), target.size());
    if (length < 0) Fail(path, "cannot be written: its link cannot be read", errno);
    // A link that grew since lstat is read again on the next pass.
    if (static_cast<size_t>(length) == target.size()) continue;
    target.resize(static_cast<size_t>(length));
    host = !target.empty() && target.front() == '/' ? target : JoinHost(HostFolderOf(host), target);
  }
}

}  // namespace

std::string ResolveHostPath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    throw FileError(FileErrorKind::kNotFound, std::string(path), "the path holds a NUL byte");
  }
  const WinPath win{std::string(path)};
  std::string root;
  if (const std::optional<char> drive = win.Drive()) {
    std::optional<std::string> mapped = DriveRoot(*drive);
    if (!mapped) {
      throw FileError(FileErrorKind::kNoDriveMapping, std::string(path), NoDriveMappingMessage(*drive));
    }
    root = std::move(*mapped);
  } else if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
    root = "/";
  }

  // ".." is applied to the text, as Windows does, and never climbs above the
  // root, so a drive path cannot leave the drive's folder.
  std::vector<std::string> parts;
  for (const std::string& component : win.Components()) {
    if (component == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (root.empty()) {
        parts.push_back(component);  // a relative host path may start above its folder
      }
      continue;
    }
    std::string stripped = StripTrailingDotsAndBlanks(component);
    if (!stripped.empty()) parts.push_back(std::move(stripped));
  }

  std::string host = root;
  bool matching = true;
  for (const std::string& part : parts) {
    if (matching) {
      if (std::optional<std::string> found = FindEntry(host, part)) {
        host = JoinHost(host, *found);
        continue;
      }
      matching = false;  // nothing below a missing component can exist
    }
    host = JoinHost(host, DiskName(part));
  }
  return host;
}

bool Exists(std::string_view path) { return StatOf(path).has_value(); }

bool IsFolder(std::string_view path) {
  const auto info = StatOf(path);
  return info && S_ISDIR(info->st_mode);
}

bool IsRegularFile(std::string_view path) {
  const auto info = StatOf(path);
  return info && S_ISREG(info->st_mode);
}

bool IsReadable(std::string_view path) {
  if (!IsRegularFile(path)) return false;
  const UniqueFd fd(open(ResolveHostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  return fd.get() >= 0;
}

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern) {
  const std::string host = ResolveHostPath(folder);
  DIR* dir = opendir(host.empty() ? "." : host.c_str());
  if (dir == nullptr) Fail(folder, "cannot be listed", errno);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(dir)) names.push_back(ListedName(entry->d_name));
  const int error = errno;
  closedir(dir);
  if (error != 0) Fail(folder, "cannot be listed", error);
  return MatchingSorted(std::move(names), pattern);
}

std::string ReadBytes(std::string_view path) { return ReadUpTo(path, SIZE_MAX); }

std::string ReadBytesPrefix(std::string_view path, size_t limit) { return ReadUpTo(path, limit); }

namespace {

// A safe write up to the flush: the temporary file beside the target holds
// every byte and is closed.
struct PreparedWrite {
  std::unique_ptr<TemporaryFile> temporary;
  std::string host;    // the entry the rename replaces
  std::string folder;  // its host folder
  dev_t device = 0;    // the file system of the temporary file
};

PreparedWrite PrepareWrite(std::string_view path, std::string_view bytes, TargetLinks links) {
  InstallWriteSignalHandlers();
  PreparedWrite prepared;
  // A link stays a link: the file it points at gets the new content, and is
  // created when it does not exist yet. An intermediate file's name is the
  // system's own, so whatever was planted there is replaced, never followed.
  prepared.host = links == TargetLinks::kFollow ? FollowLinks(path, ResolveHostPath(path)) : ResolveHostPath(path);
  const std::string& host = prepared.host;
  struct stat existing;
  const bool replacing =
      (links == TargetLinks::kFollow ? stat(host.c_str(), &existing) : lstat(host.c_str(), &existing)) == 0;
  if (replacing && S_ISDIR(existing.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  }
  if (replacing && links == TargetLinks::kFollow && !S_ISREG(existing.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is not a regular file");
  }
  prepared.folder = HostFolderOf(host);
  const std::string name = HostNameOf(host);
  if (name.empty()) throw FileError(FileErrorKind::kNotAFile, std::string(path), "names no file");

  prepared.temporary = std::make_unique<TemporaryFile>();
  TemporaryFile& temporary = *prepared.temporary;
  bool created = false;
  for (int attempt = 0; attempt < 100 && !created; ++attempt) {
    created = temporary.Create(JoinHost(prepared.folder, TemporaryName(name)));
    if (!created && errno != EEXIST && errno != EINTR) {
      Fail(path, "cannot be written: no temporary file can be made in its folder", errno);
    }
  }
  if (!created) throw FileError(FileErrorKind::kIo, std::string(path), "no free temporary name in its folder");

  if (replacing && S_ISREG(existing.st_mode)) {
    // Failures leave the umask's bits, which is no reason to refuse the write.
    (void)!fchmod(temporary.fd(), existing.st_mode & 0777);
    (void)!fchown(temporary.fd(), existing.st_uid, existing.st_gid);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
    const ssize_t written = write(temporary.fd(), bytes.data() + done, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(path, "cannot be written", errno);
    }
    if (written == 0) Fail(path, "cannot be written", EIO);
    done += static_cast<size_t>(written);
  }
  struct stat written;
  if (fstat(temporary.fd(), &written) == 0) prepared.device = written.st_dev;
  if (write_pause_hook != nullptr) write_pause_hook();
  return prepared;
}

// One flush of the file system that holds `folder`: what a batch pays
// instead of one fsync per file.
bool FlushFileSystem(const std::string& folder) {
#ifdef __linux__
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  return syncfs(fd.get()) == 0;
#else
  (void)folder;
  sync();
  return true;
#endif
}

}  // namespace

void WriteBytesSafely(std::string_view path, std::string_view bytes, TargetLinks links) {
  PreparedWrite prepared = PrepareWrite(path, bytes, links);
  TemporaryFile& temporary = *prepared.temporary;
  if (fsync(temporary.fd()) != 0) Fail(path, "cannot be flushed to disk", errno);
  if (!temporary.Close()) Fail(path, "cannot be written", errno);
  if (!temporary.RenameOver(prepared.host)) Fail(path, "cannot be replaced", errno);
  FlushFolder(path, prepared.folder);
}

struct SafeWriteBatch::Pending {
  std::string path;
  PreparedWrite write;
};

SafeWriteBatch::SafeWriteBatch() = default;
SafeWriteBatch::~SafeWriteBatch() = default;

size_t SafeWriteBatch::size() const { return pending_.size(); }

void SafeWriteBatch::Add(std::string_view path, std::string_view bytes) {
  PreparedWrite prepared = PrepareWrite(path, bytes, TargetLinks::kFollow);
  // A batch may hold thousands of files; none keeps a descriptor open.
  if (!prepared.temporary->Close()) Fail(path, "cannot be written", errno);
  pending_.push_back(Pending{std::string(path), std::move(prepared)});
}

std::vector<SafeWriteBatch::Failure> SafeWriteBatch::Commit() {
  std::vector<Pending> pending = std::move(pending_);
  pending_.clear();
  std::vector<Failure> failures;
  // One folder per file system, to flush it by.
  std::vector<std::pair<dev_t, std::string>> systems;
  for (const Pending& item : pending) {
    const bool known = std::any_of(systems.begin(), systems.end(),
                                   [&](const auto& system) { return system.first == item.write.device; });
    if (!known) systems.emplace_back(item.write.device, item.write.folder);
  }
  // Every temporary file is on disk before any of them takes its target's
  // name, so that a crash leaves each target old or new, never empty.
  for (const auto& [device, folder] : systems) {
    if (!FlushFileSystem(folder)) {
      const std::string error = std::strerror(errno);
      for (const Pending& item : pending) failures.push_back({item.path, item.path + ": cannot be flushed to disk (" + error + ")"});
      return failures;  // the temporary files go with `pending`
    }
  }
  for (Pending& item : pending) {
    if (!item.write.temporary->RenameOver(item.write.host)) {
      failures.push_back({item.path, item.path + ": cannot be replaced (" + std::strerror(errno) + ")"});
    }
  }
  for (const auto& [device, folder] : systems) {
    if (!FlushFileSystem(folder) && errno == EIO) {
      for (const Pending& item : pending) {
        failures.push_back({item.path, item.path + ": was written, but could not be flushed to disk (" +
                                           std::strerror(EIO) + ")"});
      }
      break;
    }
  }
  return failures;
}

void CreateFolder(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  if (mkdir(host.c_str(), 0777) != 0) Fail(path, "cannot be created", errno);
}

void RenamePath(std::string_view from, std::string_view to) {
  const std::string source = ResolveHostPath(from);
  std::string target = ResolveHostPath(to);
  struct stat source_info;
  if (lstat(source.c_str(), &source_info) != 0) Fail(from, "cannot be renamed", errno);
  if (target == source) {
    // The names differ at most in letter case or trailing dots: the entry
    // takes the new spelling, as on the host.
    const std::string spelling = StripTrailingDotsAndBlanks(WinPath(std::string(to)).Name());
    if (spelling.empty()) return;
    target = JoinHost(HostFolderOf(source), DiskName(spelling));
    if (target == source) return;
  } else {
    struct stat target_info;
    if (lstat(target.c_str(), &target_info) == 0 &&
        (S_ISDIR(target_info.st_mode) || S_ISDIR(source_info.st_mode))) {
      throw FileError(FileErrorKind::kAlreadyExists, std::string(to), "already exists");
    }
  }
  if (rename(source.c_str(), target.c_str()) != 0) {
    Fail(from, "cannot be renamed to " + std::string(to), errno);
  }
}

void RemoveFile(std::string_view path) {
  const std::string host = ResolveHostPath(path);
  struct stat info;
  if (lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  }
  if (unlink(host.c_str()) != 0) Fail(path, "cannot be deleted", errno);
}

FileAttributes GetFileAttributes(std::string_view path) {
  FileAttributes result;
  std::string host;
  try {
    host = ResolveHostPath(path);
  } catch (const FileError&) {
    return result;
  }
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) != 0) return result;
  // The dot rule looks at the named entry, never at the folder a drive maps to.
  if (!WinPath(std::string(path)).Components().empty()) {
    const std::string name = HostNameOf(host);
    if (!name.empty() && name.front() == '.' && name != "." && name != "..") result.hidden = true;
  }
  if (const std::optional<uint32_t> bits = ReadDosAttribute(host)) {
    result.hidden = result.hidden || (*bits & kDosAttributeHidden) != 0;
    result.system = (*bits & kDosAttributeSystem) != 0;
  }
  return result;
}

void SetFileAttributes(std::string_view path, FileAttributes attributes) {
  const std::string host = ResolveHostPath(path);
  struct stat info;
  if (stat(host.c_str(), &info) != 0) Fail(path, "attributes cannot be set", errno);
  // Other bits (archive, read-only) that the host keeps stay as they were.
  uint32_t bits = ReadDosAttribute(host).value_or(0) & ~(kDosAttributeHidden | kDosAttributeSystem);
  if (attributes.hidden) bits |= kDosAttributeHidden;
  if (attributes.system) bits |= kDosAttributeSystem;
  if (bits == 0) {
    if (removexattr(host.c_str(), kDosAttributeName) != 0 && errno != ENODATA && errno != ENOTSUP) {
      Fail(path, "attributes cannot be cleared", errno);
    }
    return;
  }
  const std::string value = FormatDosAttributeValue(bits);
  if (setxattr(host.c_str(), kDosAttributeName, value.data(), value.size(), 0) != 0) {
    if (errno == ENOTSUP) {
      throw FileError(FileErrorKind::kIo, std::string(path), "its file system keeps no extended attributes");
    }
    Fail(path, "attributes cannot be set", errno);
  }
}

#endif

}  // namespace vantrel::platform
