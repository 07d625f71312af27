// The Debian package that CPack makes of the build: unpacked into a staging
// root with dpkg-deb, its programs run from there, and it holds the manual
// pages, desktop entries and icons, with the dependencies Debian needs.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "vantrel_version.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

std::optional<std::string> ProgramOnPath(const std::string& name) {
  try {
    return testing::FindProgram(name);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// One package for the whole suite: making it is the costly part.
class DebianPackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dpkg_deb_ = ProgramOnPath("dpkg-deb");
    if (!dpkg_deb_) return;
    folder_ = new testing::TempDir;
    const testing::ProcessResult made =
        testing::RunProcess({VANTREL_CPACK_COMMAND, "--config", std::string(VANTREL_BUILD_DIR) + "/CPackConfig.cmake",
                             "-G", "DEB", "-B", (folder_->path() / "out").string()},
                            {}, 110);
    cpack_output_ = made.out + made.err;
    if (made.exit_code != 0) return;
    for (const auto& entry : fs::directory_iterator(folder_->path() / "out")) {
      if (entry.path().extension() == ".deb") debs_.push_back(entry.path());
    }
    if (debs_.size() == 1) {
      unpacked_ = testing::RunProcess({*dpkg_deb_, "-x", debs_[0].string(), (folder_->path() / "root").string()})
                      .exit_code == 0;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    if (!dpkg_deb_) GTEST_SKIP() << "dpkg-deb is not installed: the Debian package cannot be unpacked here";
    ASSERT_THAT(debs_, SizeIs(1)) << cpack_output_;
    ASSERT_TRUE(unpacked_) << debs_[0];
  }

  void CheckNameAndDependencies();
  void CheckProgramsRunFromTheStagingRoot();
  void CheckManualPagesDesktopEntriesAndIcons();

  static fs::path Root() { return folder_->path() / "root"; }
  static std::string Field(const std::string& name) {
    std::string value = testing::RunProcess({*dpkg_deb_, "-f", debs_[0].string(), name}).out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static inline std::optional<std::string> dpkg_deb_;
  static inline testing::TempDir* folder_ = nullptr;
  static inline std::string cpack_output_;
  static inline std::vector<fs::path> debs_;
  static inline bool unpacked_ = false;
};

void DebianPackageTest::CheckNameAndDependencies() {
  EXPECT_EQ(debs_[0].filename().string().rfind(std::string("vantrel_") + kVersion + "_", 0), 0u) << debs_[0];
  EXPECT_EQ(Field("Package"), "vantrel");
  EXPECT_EQ(Field("Version"), kVersion);
  const std::string depends = Field("Depends");
  // The static libzip needs only zlib; the system's shared one is a package.
  const char* archive_package = VANTREL_LIBZIP_STATIC ? "zlib1g" : "libzip4";
  for (const char* package : {"libtk8.6", "libtcl8.6", archive_package, "libstdc++6", "libc6"}) {
    EXPECT_THAT(depends, HasSubstr(package)) << depends;
  }
  if (VANTREL_LIBZIP_STATIC) EXPECT_THAT(depends, Not(HasSubstr("libzip"))) << depends;
}

void DebianPackageTest::CheckProgramsRunFromTheStagingRoot() {
  const testing::ProcessResult tool = testing::RunProcess({(Root() / "usr/bin/vantrel-tool").string(), "--version"});
  EXPECT_EQ(tool.exit_code, 0) << tool.err;
  EXPECT_EQ(tool.out, std::string("vantrel-tool ") + kVersion + "\n");
  for (const std::string program : {"vantrel", "vantrel-clients", "vantrel-prefs"}) {
    const testing::ProcessResult result =
        testing::RunProcess({(Root() / "usr/bin" / program).string(), "--version"}, {{"DISPLAY", ""}});
    EXPECT_EQ(result.exit_code, 0) << program << ": " << result.err;
    EXPECT_EQ(result.out, program + " " + kVersion + "\n");
  }
  // The package carries the programs without their debugging information.
  EXPECT_LT(fs::file_size(Root() / "usr/bin/vantrel-tool"), fs::file_size(VANTREL_TOOL_PATH));
}

// A manual page for each program, and for each program with a window a
// desktop entry that starts a program of the package and shows an icon of
// the package.
void DebianPackageTest::CheckManualPagesDesktopEntriesAndIcons() {
  for (const std::string program : {"vantrel", "vantrel-tool", "vantrel-clients", "vantrel-prefs"}) {
    const fs::path page = Root() / "usr/share/man/man1" / (program + ".1");
    ASSERT_TRUE(fs::exists(page)) << page;
    EXPECT_EQ(testing::ReadFileBytes(page),
              testing::ReadFileBytes(std::string(VANTREL_PACKAGING_DIR) + "/man/" + program + ".1"));
  }
  for (const std::string program : {"vantrel", "vantrel-clients", "vantrel-prefs"}) {
    const fs::path entry = Root() / "usr/share/applications" / (program + ".desktop");
    ASSERT_TRUE(fs::exists(entry)) << entry;
    std::map<std::string, std::string> keys;
    std::ifstream in(entry);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(in, line)) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Exec"], program);
    EXPECT_TRUE(fs::exists(Root() / "usr/bin" / keys["Exec"])) << keys["Exec"];
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_FALSE(keys["Name"].empty());
    const fs::path icon = Root() / "usr/share/icons/hicolor/scalable/apps" / (keys["Icon"] + ".svg");
    ASSERT_TRUE(fs::exists(icon)) << icon;
    EXPECT_THAT(testing::ReadFileBytes(icon), HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  }
}

// One case for the whole package: ctest runs every case as a process of its
// own, and two packagings of one build folder at once would run its build
// tool twice at once.
TEST_F(DebianPackageTest, InstallsIntoAStagingRootAndRunsFromThere) {
  {
    SCOPED_TRACE("name and dependencies");
    CheckNameAndDependencies();
  }
  {
    SCOPED_TRACE("programs");
    CheckProgramsRunFromTheStagingRoot();
  }
  {
    SCOPED_TRACE("manual pages, desktop entries and icons");
    CheckManualPagesDesktopEntriesAndIcons();
  }
}

}  // namespace
}  // namespace vantrel
