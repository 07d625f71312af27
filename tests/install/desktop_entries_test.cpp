// The desktop entries as the desktop reads them: each passes the validator
// of freedesktop.org's desktop entry format, which scripts/setup.sh installs.

#include <string>

#include <gtest/gtest.h>

#include "support/process.h"

namespace vantrel {
namespace {

class DesktopEntryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DesktopEntryTest, PassesTheValidator) {
  std::string validator;
  try {
    validator = testing::FindProgram("desktop-file-validate");
  } catch (const std::exception& missing) {
    GTEST_SKIP() << missing.what();
  }
  const std::string entry = std::string(VANTREL_PACKAGING_DIR) + "/applications/" + GetParam() + ".desktop";
  const testing::ProcessResult result = testing::RunProcess({validator, entry});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // Hints and warnings too: a clean entry prints nothing.
  EXPECT_EQ(result.out + result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, DesktopEntryTest, ::testing::Values("vantrel", "vantrel-clients", "vantrel-prefs"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace vantrel
