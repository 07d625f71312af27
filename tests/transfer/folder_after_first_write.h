// A fixture for an install whose backup is written and whose own write then
// fails: a folder is stood where a file is, once the first safe write of the
// test holds its bytes. An install's first safe write is its backup archive,
// so the backup keeps the file and the install then meets a folder where it
// would write. No permissions are involved, so it holds for root too.

#pragma once

#include <filesystem>
#include <utility>

#include "platform/files.h"

namespace vantrel::testing {

class FolderAfterFirstSafeWrite {
 public:
  explicit FolderAfterFirstSafeWrite(std::filesystem::path file) {
    Target() = std::move(file);
    platform::detail::SetWritePauseHook(&Swap);
  }
  ~FolderAfterFirstSafeWrite() {
    platform::detail::SetWritePauseHook(nullptr);
    Target().clear();
  }
  FolderAfterFirstSafeWrite(const FolderAfterFirstSafeWrite&) = delete;
  FolderAfterFirstSafeWrite& operator=(const FolderAfterFirstSafeWrite&) = delete;

  // Whether the folder now stands there.
  static bool Done() { return Target().empty(); }

 private:
  static std::filesystem::path& Target() {
    static std::filesystem::path target;
    return target;
  }
  static void Swap() {
    if (Target().empty()) return;
    std::filesystem::remove(Target());
    std::filesystem::create_directory(Target());
    Target().clear();
  }
};

}  // namespace vantrel::testing
