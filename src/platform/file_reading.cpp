// Reading that is the same on every platform: the host's text mode and the
// caps of small host files, over each platform's ReadBytesPrefix.

#include <cstring>

#include "platform/files.h"

namespace vantrel::platform {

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

// Turns each CR LF pair of `bytes` into LF in place and answers the new
// size: the text is never longer than the bytes, and a large file read as
// text should not be held twice. Runs between CRs are moved whole.
size_t CrLfToLfInPlace(std::span<char> bytes) {
  const std::string_view view(bytes.data(), bytes.size());
  size_t read = view.find('\r');
  if (read == std::string_view::npos) return bytes.size();
  size_t write = read;
  while (read < bytes.size()) {
    if (read + 1 < bytes.size() && bytes[read + 1] == '\n') ++read;  // the CR of a CR LF pair goes
    size_t next = view.find('\r', read + 1);
    if (next == std::string_view::npos) next = bytes.size();
    std::memmove(bytes.data() + write, bytes.data() + read, next - read);
    write += next - read;
    read = next;
  }
  return write;
}

// The host's text-mode reading, done in place.
void ToTextInPlace(std::string& bytes) {
  const size_t end_of_file = bytes.find('\x1A');
  if (end_of_file != std::string::npos) bytes.resize(end_of_file);
  bytes.resize(CrLfToLfInPlace(std::span<char>(bytes.data(), bytes.size())));
}

}  // namespace

std::string FromHostText(std::string_view bytes) {
  std::string text(bytes);
  ToTextInPlace(text);
  return text;
}

std::string ReadText(std::string_view path) {
  std::string text = ReadBytes(path);
  ToTextInPlace(text);
  return text;
}

void ReadTextInPieces(std::string_view path, size_t piece_bytes, const TakePiece& take) {
  bool held_cr = false;  // a CR ended the last piece; its partner may start the next
  bool ended = false;    // the 0x1A was met, or `take` stopped the read
  auto take_lone_cr = [&] {
    char cr = '\r';
    return take(std::span<char>(&cr, 1));
  };
  ReadBytesInPieces(path, piece_bytes, [&](std::span<char> piece) {
    const std::string_view view(piece.data(), piece.size());
    const size_t end_of_file = view.find('\x1A');
    if (end_of_file != std::string_view::npos) {
      piece = piece.first(end_of_file);
      ended = true;
    }
    if (held_cr) {
      held_cr = false;
      // Before an LF the CR goes; anywhere else it stays.
      if ((piece.empty() || piece[0] != '\n') && !take_lone_cr()) {
        ended = true;
        return false;
      }
    }
    if (!ended && !piece.empty() && piece.back() == '\r') {
      held_cr = true;
      piece = piece.first(piece.size() - 1);
    }
    piece = piece.first(CrLfToLfInPlace(piece));
    if (!piece.empty() && !take(piece)) ended = true;
    return !ended;
  });
  if (held_cr) take_lone_cr();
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

}  // namespace vantrel::platform
