#include <algorithm>
#include <cstdint>

#include "platform/files.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"

namespace vantrel::platform {

using namespace win;

namespace {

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

bool IsReadable(std::string_view path) {
  if (!IsRegularFile(path)) return false;
  UniqueHandle file(CreateFileW(Widen(ResolveHostPath(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid();
}

std::string ReadBytes(std::string_view path) { return ReadUpTo(path, SIZE_MAX); }

std::string ReadBytesPrefix(std::string_view path, size_t limit) { return ReadUpTo(path, limit); }

}  // namespace vantrel::platform
