// The parts of a safe write that are the same on every platform: the name
// of the temporary file and the test hook.

#include "platform/files.h"
#include "platform/files_shared.h"
#include "platform/random.h"

namespace vantrel::platform {

namespace {

std::string SuffixFromBytes(const unsigned char* bytes, size_t count) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  for (size_t i = 0; i < count; ++i) text.push_back(kAlphabet[bytes[i] % (sizeof kAlphabet - 1)]);
  return text;
}

// Random enough to make a collision with another writer unlikely; the
// exclusive create is what makes it safe.
std::string RandomSuffix() {
  unsigned char bytes[6];
  RandomBytesOrMixed(bytes, sizeof bytes);
  return SuffixFromBytes(bytes, sizeof bytes);
}

void (*write_pause_hook)() = nullptr;

}  // namespace

namespace detail {

std::string TemporaryName(std::string_view name) {
  constexpr size_t kNameLimit = 255;
  const std::string suffix = ".vtmp-" + RandomSuffix();
  const size_t room = kNameLimit - 1 - suffix.size();
  return "." + std::string(name.substr(0, room)) + suffix;
}

void SetWritePauseHook(void (*hook)()) { write_pause_hook = hook; }

void CallWritePauseHook() {
  if (write_pause_hook != nullptr) write_pause_hook();
}

}  // namespace detail

void WriteTextSafely(std::string_view path, std::string_view text) {
  WriteBytesSafely(path, ToHostText(text));
}

}  // namespace vantrel::platform
