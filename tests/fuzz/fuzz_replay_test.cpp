// Runs every input kept for one fuzz target through its entry point, without
// libFuzzer: the seeds in fuzz/seeds/<target>/ and every input that ever
// crashed it in fuzz/crashes/<target>/. Each file is one test case, so a
// crash that comes back names its input. The target's source is linked into
// this program; VANTREL_FUZZ_TARGET names it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vantrel {
namespace {

struct Input {
  std::string name;  // the test case's name: folder and file name
  std::filesystem::path path;

  friend void PrintTo(const Input& input, std::ostream* out) { *out << input.path.filename(); }
};

// Files of fuzz/<kind>/<target>/ in name order; names that start with a dot
// (the marker that keeps an empty folder in version control) are not inputs.
std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  for (const char* kind : {"seeds", "crashes"}) {
    const std::filesystem::path folder =
        std::filesystem::path(VANTREL_FUZZ_INPUTS) / kind / VANTREL_FUZZ_TARGET;
    if (!std::filesystem::is_directory(folder)) continue;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::string name = std::string(kind) + "_" + file.filename().string();
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      inputs.push_back({name, file});
    }
  }
  return inputs;
}

class FuzzInput : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzInput, RunsThroughTheTarget) {
  const std::string bytes = testing::ReadFileBytes(GetParam().path);
  // The target aborts or traps on a fault; under the sanitizers, they report.
  EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInput, ::testing::ValuesIn(Inputs()),
                         [](const auto& info) { return info.param.name; });

TEST(FuzzInputs, TargetHasSeeds) {
  // A target without seeds would replay nothing and pass unseen.
  const auto inputs = Inputs();
  EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(),
                          [](const Input& input) { return input.name.rfind("seeds_", 0) == 0; }));
}

}  // namespace
}  // namespace vantrel
