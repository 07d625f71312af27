// Where a path leads on POSIX: its names walked one by one from the root, as
// the kernel walks them, each link replaced by its target, so that a link
// whose target does not exist yet is still followed to where a write
// through it would create the file.

#include "platform/containment.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/posix/posix_files.h"

namespace vantrel::platform {

using posix::Fail;

namespace {

// The names of a host path, without empty and "." ones.
std::deque<std::string> NamesOf(std::string_view host) {
  std::deque<std::string> names;
  while (!host.empty()) {
    const size_t end = std::min(host.find('/'), host.size());
    const std::string_view name = host.substr(0, end);
    if (!name.empty() && name != ".") names.emplace_back(name);
    host.remove_prefix(end == host.size() ? end : end + 1);
  }
  return names;
}

std::string TextOf(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "/" + name;
  return text.empty() ? "/" : text;
}

std::string CurrentFolder(std::string_view path) {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      throw FileError(FileErrorKind::kIo, std::string(path), "cannot be placed: the current folder is gone");
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::string ReadLink(std::string_view path, const std::string& link, const struct stat& info) {
  std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
  while (true) {
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length < 0) Fail(path, "cannot be placed: a link on its way cannot be read", errno);
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
    // The link grew since lstat.
    target.resize(target.size() * 2);
  }
}

// The names, from the root, of where the host path `host` leads: every link
// on the way replaced by its target, ".." taken back from where a link led,
// as the kernel does, and the names below the first one that does not exist
// kept as they are. `path` is what errors name.
std::vector<std::string> Lead(std::string_view path, const std::string& host) {
  long limit = sysconf(_SC_SYMLOOP_MAX);
  if (limit <= 0) limit = 40;  // Linux's own limit, which it does not report
  std::deque<std::string> pending =
      NamesOf(!host.empty() && host.front() == '/' ? host : CurrentFolder(path) + "/" + host);
  std::vector<std::string> resolved;  // links already replaced
  // resolved[missing_from] and all below it do not exist (when it is within resolved).
  size_t missing_from = SIZE_MAX;
  long hops = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == "..") {
      if (!resolved.empty()) resolved.pop_back();
      if (resolved.size() <= missing_from) missing_from = SIZE_MAX;
      continue;
    }
    if (missing_from != SIZE_MAX) {
      resolved.push_back(std::move(name));
      continue;
    }
    resolved.push_back(std::move(name));
    const std::string candidate = TextOf(resolved);
    struct stat info;
    // Anything that cannot be looked at (missing, below a file, no rights)
    // holds nothing to follow: what stands below it is taken by its names.
    if (lstat(candidate.c_str(), &info) != 0) {
      missing_from = resolved.size() - 1;
      continue;
    }
    if (!S_ISLNK(info.st_mode)) continue;
    if (++hops > limit) {
      throw FileError(FileErrorKind::kIo, std::string(path),
                      "cannot be placed: its links form a loop or a chain longer than the system follows");
    }
    const std::string target = ReadLink(path, candidate, info);
    resolved.pop_back();
    // A relative target starts in the link's folder; an absolute one at the root.
    if (!target.empty() && target.front() == '/') resolved.clear();
    std::deque<std::string> names = NamesOf(target);
    pending.insert(pending.begin(), names.begin(), names.end());
  }
  return resolved;
}

}  // namespace

std::optional<std::string> OutsideTarget(std::string_view path, std::string_view folder) {
  const std::vector<std::string> target = Lead(path, ResolveHostPath(path));
  const std::vector<std::string> root = Lead(folder, ResolveHostPath(folder));
  const bool inside = target.size() >= root.size() && std::equal(root.begin(), root.end(), target.begin());
  if (inside) return std::nullopt;
  // Names on disk are UTF-8 already (see DiskName), or bytes nothing could name better.
  return TextOf(target);
}

bool IsPlainFile(std::string_view path) {
  std::string host;
  try {
    host = ResolveHostPath(path);
  } catch (const FileError&) {
    return false;
  }
  struct stat info;
  return !host.empty() && lstat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vantrel::platform
