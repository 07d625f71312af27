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

}  // namespace vantrel::platform
