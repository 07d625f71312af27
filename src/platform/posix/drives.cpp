#include "platform/drives.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/native.h"

namespace vantrel::platform {

namespace {

std::optional<std::string> Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// "/srv/x/" and "/srv/x" name the same folder; keep a lone "/".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder that dosdevices/<letter>: stands for. Wine keeps these links
// relative to the dosdevices folder ("../drive_c"), so a relative target is
// joined to it. A dangling link still counts: it is an explicit mapping, and
// the later file operation reports the missing folder.
std::optional<std::string> DosDevicesTarget(const std::string& dosdevices, char lower_letter) {
  const std::string link = dosdevices + "/" + lower_letter + ":";
  char target[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string text(target, static_cast<size_t>(length));
    if (text.front() != '/') text = dosdevices + "/" + text;
    // "prefix/dosdevices/../drive_c" reads better as "prefix/drive_c" in messages.
    return WithoutTrailingSlashes(std::filesystem::path(text).lexically_normal().string());
  }
  if (errno == EINVAL && IsDirectory(link)) return link;  // a real folder, not a link
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DriveRoot(char letter) {
  const std::optional<char> upper = native::UpperDriveLetter(letter);
  if (!upper) return std::nullopt;
  if (auto explicit_root = Environment(std::string("VANTREL_DRIVE_") + *upper)) {
    return WithoutTrailingSlashes(*explicit_root);
  }
  std::optional<std::string> prefix = Environment("WINEPREFIX");
  if (!prefix) {
    const std::optional<std::string> home = Environment("HOME");
    if (!home) return std::nullopt;
    prefix = WithoutTrailingSlashes(*home) + "/.wine";
  }
  const std::string base = WithoutTrailingSlashes(*prefix);
  const std::string dosdevices = base + "/dosdevices";
  const char lower = static_cast<char>(*upper - 'A' + 'a');
  if (auto target = DosDevicesTarget(dosdevices, lower)) return target;
  if (*upper == 'C' && IsDirectory(base + "/drive_c")) return base + "/drive_c";
  return std::nullopt;
}

}  // namespace vantrel::platform
