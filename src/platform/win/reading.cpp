/*
 * Reads a file whole, up to a limit, or in pieces handed to a callback. Every open uses
 * CreateFileW and lets other programs read and write the file meanwhile. ReadUpTo serves both
 * ReadBytes (limit SIZE_MAX) and ReadBytesPrefix. A folder is refused with kNotAFile before any
 * open, and open or read failures go through Fail.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/win/wide.h"
#include "platform/win/win_files.h"

namespace vantrel::platform {

using namespace win;

namespace {

std::string ReadUpTo(std::string_view path, size_t limit) {
  // The check comes before the open, so a folder gets kNotAFile rather than whatever error the
  // open would report.
  if (IsFolder(path)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  UniqueHandle file(CreateFileW(Widen(ResolveHostPath(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail(path, "cannot be opened for reading", GetLastError());
  std::string data;
  char buffer[65536];
  while (data.size() < limit) {
    // Each read asks for the smaller of 64 KiB and what the limit leaves, so a limit of 100000
    // reads 65536 and then 34464.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - data.size()));
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, want, &got, nullptr)) Fail(path, "cannot be read", GetLastError());
    // Zero bytes read means end of file, which can come before the limit.
    if (got == 0) break;
    data.append(buffer, got);
  }
  return data;
}

}  // namespace

// True only for an existing non-folder that this process can open for reading now. The handle is
// closed again at once.
bool IsReadable(std::string_view path) {
  if (!IsRegularFile(path)) return false;
  UniqueHandle file(CreateFileW(Widen(ResolveHostPath(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid();
}

std::string ReadBytes(std::string_view path) { return ReadUpTo(path, SIZE_MAX); }

std::string ReadBytesPrefix(std::string_view path, size_t limit) { return ReadUpTo(path, limit); }

void ReadBytesInPieces(std::string_view path, size_t piece_bytes, const TakePiece& take) {
  if (IsFolder(path)) throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  UniqueHandle file(CreateFileW(Widen(ResolveHostPath(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail(path, "cannot be opened for reading", GetLastError());
  // A small file needs no buffer larger than itself; it may still grow.
  piece_bytes = std::clamp<size_t>(piece_bytes, 1, MAXDWORD);
  LARGE_INTEGER size;
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart >= 0 &&
      static_cast<uint64_t>(size.QuadPart) < piece_bytes) {
    // A 10-byte file with 1 MiB pieces gets an 11-byte buffer: the first read returns 10 bytes and
    // the next returns 0, which ends the loop.
    piece_bytes = static_cast<size_t>(size.QuadPart) + 1;
  }
  std::vector<char> buffer(piece_bytes);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      Fail(path, "cannot be read", GetLastError());
    }
    if (got == 0) return;
    // The span points into the reused buffer, so the next read overwrites it. A false answer from
    // take stops reading early.
    if (!take(std::span<char>(buffer.data(), got))) return;
  }
}

}  // namespace vantrel::platform
