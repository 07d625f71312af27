#pragma once
// Helpers that the POSIX half of files.h and host_folder.h share. Private
// to src/platform/posix.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace vantrel::platform::posix {

// Where the compatibility layer keeps a file's DOS attributes.
inline constexpr const char* kDosAttributeName = "user.DOSATTRIB";

// The kind of FileError an errno value stands for.
FileErrorKind KindOf(int error);

// Throws FileError naming `path`: the action that failed and the system's
// words for `error`.
[[noreturn]] void Fail(std::string_view path, const std::string& action, int error);

// A file descriptor closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Host path text: `name` inside `folder` (an empty folder is the current
// one), the folder of a host path ("." when it has none) and its last name.
std::string JoinHost(const std::string& folder, std::string_view name);
std::string HostFolderOf(const std::string& host);
std::string HostNameOf(const std::string& host);

// The name on disk of a component in host bytes: its UTF-8 form, as the
// compatibility layer stores Windows names.
std::string DiskName(std::string_view host_name);

// The host bytes of a name on disk; a name that is not valid UTF-8 or holds
// a character Windows-1252 cannot store keeps its own bytes.
std::string ListedName(std::string_view disk_name);

// The DOS attribute bits recorded for the host file `host`; no value when
// none are recorded or the file system keeps no extended attributes.
std::optional<std::uint32_t> ReadDosAttribute(const std::string& host);

// Renames the host entry `from` to `to` only when no entry is named `to`,
// in one step (see RenameNoReplace in files.h). Answers 0, or the errno of
// the failure: EEXIST when the name is taken, ENOTSUP when the file system
// can neither rename without replacing nor link `from` under a second name.
int RenameHostNoReplace(const std::string& from, const std::string& to);

// stat() of the host file `path` names; no value when it cannot be resolved
// or does not exist.
std::optional<struct stat> StatOf(std::string_view path);

}  // namespace vantrel::platform::posix
