#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes out of scope.

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Host path of a file below the folder.
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes bytes exactly, creating parent folders as needed.
  void Write(std::string_view relative, std::string_view bytes) const;
  // Reads bytes exactly; throws std::runtime_error when the file is missing.
  std::string Read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// Reads a whole file as exact bytes; throws std::runtime_error when missing.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace vantrel::testing
