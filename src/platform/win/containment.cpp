// Where a path leads on Windows: the system resolves the deepest entry on
// the path that opens (every symbolic link and junction on its way
// followed) and names it with GetFinalPathNameByHandleW; a link that leads
// nowhere yet is read by hand and its target walked in turn.

#include "platform/containment.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"
// After windows.h, which it needs: FSCTL_GET_REPARSE_POINT.
#include <winioctl.h>

namespace vantrel::platform {

using namespace win;

namespace {

// The system follows at most 63 reparse points in one path.
constexpr int kLinkLimit = 63;

// The system's absolute form of `host`: current folder and drive applied,
// "." and ".." taken out of the text, separators as "\"; without a trailing
// separator unless it is a root ("C:\").
std::wstring FullPath(std::string_view path, const std::wstring& host) {
  std::wstring full(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetFullPathNameW(host.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) Fail(path, "cannot be placed", GetLastError());
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);  // the size the call asked for, its NUL included
  }
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

bool IsRoot(const std::wstring& full) { return !full.empty() && full.back() == L'\\'; }

// "C:\a\b" -> "C:\a"; "C:\a" -> "C:\". A root, or a path with no folder
// above it that could be opened ("\\server\share"), has none: empty.
std::wstring ParentOf(const std::wstring& full) {
  if (IsRoot(full)) return {};
  const size_t slash = full.rfind(L'\\');
  if (slash == std::wstring::npos || slash < 2) return {};
  std::wstring parent = full.substr(0, slash);
  if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
  return parent;
}

std::wstring NameOf(const std::wstring& full) { return full.substr(full.rfind(L'\\') + 1); }

std::wstring Joined(std::wstring folder, const std::wstring& name) {
  if (!IsRoot(folder)) folder += L'\\';
  return folder + name;
}

bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/'));
}

// A handle closed when it goes out of scope.
struct Handle {
  HANDLE value;
  explicit Handle(HANDLE handle) : value(handle) {}
  ~Handle() {
    if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// Opens the entry itself (kOpenLink) or where its links lead, for reading
// its name and attributes only: no rights to its data are asked for, and
// folders open too.
enum class Links { kFollow, kOpenLink };
HANDLE OpenEntry(const std::wstring& full, Links links) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::kOpenLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

// The target of the entry `full` when it is a symbolic link or a junction,
// as stored: absolute ("C:\x", "\\server\share\x") or relative to the
// link's folder. No value when it is none (or cannot be opened at all).
std::optional<std::wstring> LinkTarget(std::string_view path, const std::wstring& full) {
  const Handle link(OpenEntry(full, Links::kOpenLink));
  if (link.value == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(link.value, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return std::nullopt;
  }
  // REPARSE_DATA_BUFFER is a driver-kit type; its layout is read by hand:
  // tag (4 bytes), data length (2), reserved (2), then the four name
  // offsets and lengths (2 each, in bytes, from the start of the names),
  // a symbolic link's flags (4), and the names.
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(link.value, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), static_cast<DWORD>(data.size()),
                       &got, nullptr)) {
    Fail(path, "cannot be placed: a link on its way cannot be read", GetLastError());
  }
  const auto read16 = [&](size_t at) -> size_t {
    USHORT value = 0;
    if (at + sizeof value <= got) std::memcpy(&value, data.data() + at, sizeof value);
    return value;
  };
  ULONG tag = 0;
  if (got >= sizeof tag) std::memcpy(&tag, data.data(), sizeof tag);
  size_t names = 0;
  bool relative = false;
  if (tag == IO_REPARSE_TAG_SYMLINK) {
    ULONG flags = 0;
    if (got >= 20) std::memcpy(&flags, data.data() + 16, sizeof flags);
    relative = (flags & 1) != 0;  // SYMLINK_FLAG_RELATIVE
    names = 20;
  } else if (tag == IO_REPARSE_TAG_MOUNT_POINT) {
    names = 16;
  } else {
    return std::nullopt;  // not a link to a name (deduplication, cloud files, ...)
  }
  const size_t offset = read16(8);
  const size_t length = read16(10);
  if (names + offset + length > got || length % 2 != 0) {
    throw FileError(FileErrorKind::kIo, std::string(path), "cannot be placed: a link on its way is malformed");
  }
  std::wstring target(length / 2, L'\0');
  std::memcpy(target.data(), data.data() + names + offset, length);
  if (relative) return target;
  // The stored name is the system's own: "\??\C:\x", or "\??\UNC\server\share\x".
  if (target.rfind(L"\\??\\UNC\\", 0) == 0) return L"\\\\" + target.substr(8);
  if (target.rfind(L"\\??\\", 0) == 0) return target.substr(4);
  return target;
}

// GetFinalPathNameByHandleW's name of an open entry, without the "\\?\"
// that it puts before every name.
std::wstring FinalName(std::string_view path, HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) Fail(path, "cannot be placed", GetLastError());
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length);
  }
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + name.substr(8);
  if (name.rfind(L"\\\\?\\", 0) == 0) return name.substr(4);
  return name;
}

// Where the host path `host` leads, as a full path: the deepest entry on it
// that opens, named by the system, then the rest of the names as given.
std::wstring Lead(std::string_view path, const std::wstring& host) {
  std::wstring full = FullPath(path, host);
  int hops = 0;
  while (true) {
    std::wstring existing = full;
    std::vector<std::wstring> rest;  // the names below `existing`, last first
    bool restart = false;
    HANDLE opened;
    while ((opened = OpenEntry(existing, Links::kFollow)) == INVALID_HANDLE_VALUE) {
      // Followed it does not open: a link whose target does not exist yet
      // is followed by hand; a file to be created there lands at the target.
      if (const std::optional<std::wstring> target = LinkTarget(path, existing)) {
        if (++hops > kLinkLimit) {
          throw FileError(FileErrorKind::kIo, std::string(path),
                          "cannot be placed: its links form a loop or a chain longer than the system follows");
        }
        std::wstring next = IsAbsolute(*target) ? *target : Joined(ParentOf(existing), *target);
        for (auto name = rest.rbegin(); name != rest.rend(); ++name) next = Joined(next, *name);
        full = FullPath(path, next);
        restart = true;
        break;
      }
      const std::wstring parent = ParentOf(existing);
      if (parent.empty()) return full;  // not even the drive opens: the text is all there is
      rest.push_back(NameOf(existing));
      existing = parent;
    }
    if (restart) continue;
    const Handle entry(opened);
    std::wstring lead = FinalName(path, entry.value);
    for (auto name = rest.rbegin(); name != rest.rend(); ++name) lead = Joined(lead, *name);
    return lead;
  }
}

// The names of a full path; the root ("C:", "\\server") counts as one.
std::vector<std::wstring> NamesOf(const std::wstring& full) {
  std::vector<std::wstring> names;
  size_t start = 0;
  while (start < full.size() && full[start] == L'\\') ++start;
  while (start < full.size()) {
    const size_t end = std::min(full.find(L'\\', start), full.size());
    if (end > start) names.push_back(full.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

std::optional<std::string> OutsideTarget(std::string_view path, std::string_view folder) {
  const std::wstring target = Lead(path, Widen(ResolveHostPath(path)));
  const std::wstring root = Lead(folder, Widen(ResolveHostPath(folder)));
  const std::vector<std::wstring> target_names = NamesOf(target);
  const std::vector<std::wstring> root_names = NamesOf(root);
  bool inside = target_names.size() >= root_names.size();
  for (size_t i = 0; inside && i < root_names.size(); ++i) inside = SameName(root_names[i], target_names[i]);
  if (inside) return std::nullopt;
  return Utf8Of(target);
}

bool IsPlainFile(std::string_view path) {
  std::wstring host;
  try {
    host = Widen(ResolveHostPath(path));
  } catch (const FileError&) {
    return false;
  }
  const DWORD attributes = GetFileAttributesW(host.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace vantrel::platform
