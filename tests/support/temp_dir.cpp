/*
 * Creates a fresh, uniquely named folder under the system temporary folder and removes it with its
 * contents on destruction. Write and Read handle exact bytes below it. The constructor either sets
 * path_ or throws.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace vantrel::testing {

TempDir::TempDir() {
  // create_directory reports whether it made the folder, so a name another
  // test took first is simply drawn again (mkdtemp is not on every platform).
  std::random_device seed;
  std::mt19937_64 draw(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A name that already exists makes create_directory return false and leads to a new draw, up
    // to 100 times.
    const std::filesystem::path candidate = base / ("vantrel-test-" + std::to_string(draw() % 1000000000000ULL));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path target = path_ / relative;
  // For "a/b/c.txt" this creates a and a/b first.
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open and a failed write both leave the stream failed, so this one check covers both.
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

std::string TempDir::Read(std::string_view relative) const { return ReadFileBytes(path_ / relative); }

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::testing
