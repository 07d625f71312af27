// Each program loads only the shared libraries it uses: the archive code is
// linked in, deflate-only, so neither libzip's shared library nor the crypto
// and extra compression libraries it would bring are loaded at start.
// LD_TRACE_LOADED_OBJECTS makes the dynamic loader print the list it would
// load and stop before the program runs.

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"

namespace vantrel {
namespace {

struct ProgramRow {
  const char* name;
  const char* path;
};

void PrintTo(const ProgramRow& row, std::ostream* out) { *out << row.name; }

// The loader's list: one "name => path (address)" or "path (address)" line
// per object; the name alone is kept.
std::vector<std::string> LoadedObjects(const std::string& trace) {
  std::vector<std::string> names;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const size_t end = line.find_first_of(" \t", start);
    std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    names.push_back(name);
  }
  return names;
}

class LoadedLibrariesTest : public ::testing::TestWithParam<ProgramRow> {};

TEST_P(LoadedLibrariesTest, NoArchiveCryptoOrExtraCompressionLibrary) {
  const testing::ProcessResult result =
      testing::RunProcess({GetParam().path}, {{"LD_TRACE_LOADED_OBJECTS", "1"}, {"DISPLAY", ""}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> names = LoadedObjects(result.out);
  // The list is the real one: the C run-time is always in it.
  ASSERT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
    return name.rfind("libc.so", 0) == 0;
  })) << result.out;
  for (const char* forbidden : {"libzip.so", "libcrypto.so", "libssl.so", "libgnutls.so", "libnettle.so",
                                "libmbedcrypto.so", "libbz2.so", "liblzma.so", "libzstd.so"}) {
    for (const std::string& name : names) {
      EXPECT_NE(name.rfind(forbidden, 0), 0u) << GetParam().name << " loads " << name << ":\n" << result.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, LoadedLibrariesTest,
                         ::testing::Values(ProgramRow{"vantrel", VANTREL_APP_PATH},
                                           ProgramRow{"vantrel_tool", VANTREL_TOOL_PATH},
                                           ProgramRow{"vantrel_clients", VANTREL_CLIENTS_PATH},
                                           ProgramRow{"vantrel_prefs", VANTREL_PREFS_PATH}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
