// The Windows build of the utility, run under Wine on this display: the
// named mutex between two Windows processes, a start by the host, and the
// file attributes of Windows marking a sham client, and the zip that ships
// the programs. The test command builds the Windows programs and names their
// build folder in VANTREL_WINDOWS_BUILD (and the zip in VANTREL_WINDOWS_ZIP);
// without them there is nothing to run.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/startup.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x11_windows.h"

namespace vantrel::app {
namespace {

// Wine starts slowly the first time in a fresh prefix.
constexpr int kWaitMs = 60000;

class WindowsBuildTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* build = getenv("VANTREL_WINDOWS_BUILD");
    if (build == nullptr || *build == '\0') return;
    build_ = new std::string(build);
    wine_ = new std::string(testing::FindProgram("wine"));
    prefix_ = new testing::TempDir();
    // A host whose preference definitions hold no pages, at the host's own
    // place on the Windows side.
    prefix_->Write("drive_c/Arvel/BIN/SETTINGS/prefdict.pkl", "(dp1\nS'VERSION'\np2\nI1\ns.");
    for (const std::string id : {"Shown", "Hidden"}) {
      prefix_->Write("drive_c/Arvel/Clients/" + id + "/CLIENT",
                     "[Client]\r\nClientID = " + id + "\r\nFullName = " + id + " Client\r\n[Info]\r\nOriginDate = 20240101\r\n");
    }
    // Making the prefix takes longer than any window should; do it first.
    const testing::ProcessResult boot =
        testing::RunProcess({testing::FindProgram("wineboot"), "--init"}, Environment(), 600);
    if (boot.exit_code != 0) ADD_FAILURE() << "wineboot: " << boot.err;
  }
  static void TearDownTestSuite() {
    if (prefix_ != nullptr) {
      // Ends the Wine server of this prefix before its folder goes.
      testing::RunProcess({testing::FindProgram("wineserver"), "-k"}, Environment());
    }
    delete prefix_;
    delete wine_;
    delete build_;
    prefix_ = nullptr;
    wine_ = build_ = nullptr;
  }

  void SetUp() override {
    if (build_ == nullptr) GTEST_SKIP() << "VANTREL_WINDOWS_BUILD names no Windows build";
    display_ = std::make_unique<testing::X11Display>();
    ASSERT_TRUE(display_->WaitUntilGone(kMenuTitle, kWaitMs));
  }

  static std::map<std::string, std::string> Environment() {
    return {{"WINEPREFIX", prefix_->path().string()}, {"WINEDEBUG", "-all"}};
  }

  static std::string Program(const std::string& relative) { return *build_ + "/" + relative; }

  std::unique_ptr<testing::ChildProcess> Start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {*wine_, Program("src/app/vantrel.exe")});
    return std::make_unique<testing::ChildProcess>(arguments, Environment());
  }

  testing::ProcessResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), *wine_);
    return testing::RunProcess(arguments, Environment(), 120);
  }

  static std::string* build_;
  static std::string* wine_;
  static testing::TempDir* prefix_;
  std::unique_ptr<testing::X11Display> display_;
};

std::string* WindowsBuildTest::build_ = nullptr;
std::string* WindowsBuildTest::wine_ = nullptr;
testing::TempDir* WindowsBuildTest::prefix_ = nullptr;

TEST_F(WindowsBuildTest, TheMutexRefusesASecondCopyWithCodeThreeAndTheFirstEndsWithZero) {
  auto first = Start({});
  const auto first_menu = display_->WaitForWindow(kMenuTitle, kWaitMs);
  ASSERT_TRUE(first_menu);
  auto second = Start({});
  EXPECT_TRUE(display_->CloseUntilGone("Error ", kWaitMs));
  EXPECT_EQ(second->Wait(kWaitMs / 1000), kExitGuardExists);

  // The host's own start runs beside the copy that holds the mutex.
  auto by_host = Start({"IN_ARVEL"});
  const auto host_menu = display_->WaitForWindow(kMenuTitle, kWaitMs, *first_menu);
  ASSERT_TRUE(host_menu);
  EXPECT_FALSE(display_->WindowShown("Error "));
  display_->Close(*host_menu);
  EXPECT_EQ(by_host->Wait(kWaitMs / 1000), kExitNormal);
  display_->Close(*first_menu);
  EXPECT_EQ(first->Wait(kWaitMs / 1000), kExitNormal);
}

TEST_F(WindowsBuildTest, AFolderHiddenWithAttribIsAShamClient) {
  const testing::ProcessResult attrib = Run({"attrib", "+h", "C:\\Arvel\\Clients\\Hidden"});
  ASSERT_EQ(attrib.exit_code, 0) << attrib.err;
  const testing::ProcessResult sham =
      Run({Program("tools/vantrel-tool.exe"), "clients", "list", "--sham", "C:\\Arvel\\Clients"});
  ASSERT_EQ(sham.exit_code, 0) << sham.err;
  EXPECT_NE(sham.out.find("Hidden"), std::string::npos) << sham.out;
  EXPECT_EQ(sham.out.find("Shown"), std::string::npos) << sham.out;
  const testing::ProcessResult live = Run({Program("tools/vantrel-tool.exe"), "clients", "list", "C:\\Arvel\\Clients"});
  ASSERT_EQ(live.exit_code, 0) << live.err;
  EXPECT_NE(live.out.find("Shown"), std::string::npos) << live.out;
  EXPECT_EQ(live.out.find("Hidden"), std::string::npos) << live.out;
}

TEST_F(WindowsBuildTest, TheZipRunsFromAnyFolderItIsUnpackedTo) {
  const char* zip = getenv("VANTREL_WINDOWS_ZIP");
  if (zip == nullptr || *zip == '\0') GTEST_SKIP() << "VANTREL_WINDOWS_ZIP names no zip";
  testing::TempDir unpacked;
  const testing::ProcessResult unpack = testing::RunProcess(
      {testing::FindProgram("cmake"), "-E", "chdir", unpacked.path().string(), "cmake", "-E", "tar", "xf", zip});
  ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
  const std::string bin = (unpacked / "vantrel" / "bin").string();

  const testing::ProcessResult guid = Run({bin + "/vantrel-tool.exe", "guid", "new"});
  EXPECT_EQ(guid.exit_code, 0) << guid.err;
  EXPECT_EQ(guid.out.size(), std::string("{12345678-1234-1234-1234-123456789ABC}\r\n").size()) << guid.out;

  // The window programs find Tcl's and Tk's scripts beside their folder.
  auto utility = std::make_unique<testing::ChildProcess>(
      std::vector<std::string>{*wine_, bin + "/vantrel.exe", "IN_ARVEL"}, Environment());
  EXPECT_TRUE(display_->CloseUntilGone(kMenuTitle, kWaitMs));
  EXPECT_EQ(utility->Wait(kWaitMs / 1000), kExitNormal);
}

// A preset package made by one build is installed by the other, both ways:
// the package format, the host's text files and the install's merge agree
// between the Linux and the Windows programs.
TEST_F(WindowsBuildTest, PresetPackagesMoveBetweenTheLinuxAndTheWindowsBuild) {
  testing::TempDir linux_side;
  const auto linux_tool = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VANTREL_TOOL_PATH);
    return testing::RunProcess(arguments, {{"DISPLAY", ""}});
  };
  const auto demo = [&](const std::string& folder) {
    const testing::ProcessResult made = linux_tool({"demo-install", folder});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    return folder + "/drive_c/Arvel";
  };
  // The first duration of layout 8, as "duration=N": the demo writes
  // "Duration = 180", an install writes the host's form "duration=240".
  const auto duration_of_layout_8 = [](const std::string& program) {
    std::string text = testing::ReadFileBytes(program + "/Preferences/SMR/presets.8");
    std::string folded;
    for (const char c : text) {
      if (c != ' ') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const size_t at = folded.find("duration=");
    return at == std::string::npos ? std::string() : folded.substr(at, folded.find_first_of("\r\n", at) - at);
  };
  const std::string exporter = demo((linux_side / "exporter").string());
  const std::string importer = demo((linux_side / "importer").string());
  // C:\Other\drive_c\Arvel on the Windows side.
  const std::string windows_host = demo((prefix_->path() / "drive_c" / "Other").string());
  const std::string windows_program = "C:\\Other\\drive_c\\Arvel";
  ASSERT_EQ(duration_of_layout_8(windows_host), "duration=180");

  // Linux to Windows: a changed preset, exported on Linux, installed by the
  // Windows build.
  {
    std::string text = testing::ReadFileBytes(exporter + "/Preferences/SMR/presets.8");
    text.replace(text.find("Duration = 180"), 14, "Duration = 240");
    std::ofstream(exporter + "/Preferences/SMR/presets.8", std::ios::binary) << text;
  }
  const std::string from_linux = (prefix_->path() / "drive_c" / "FromLinux.PRX").string();
  const testing::ProcessResult exported = linux_tool({"presets", "export", "--class", "SMR", "--layouts", "8",
                                                      "--title", "From Linux", "--program", exporter, from_linux});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  const testing::ProcessResult installed =
      Run({Program("tools/vantrel-tool.exe"), "presets", "install", "C:\\FromLinux.PRX", "--class", "SMR",
           "--program", windows_program, "--yes"});
  EXPECT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  EXPECT_EQ(duration_of_layout_8(windows_host), "duration=240");

  // Windows to Linux: the Windows build exports what it now holds; the Linux
  // build installs it into an installation that still has the old value.
  const testing::ProcessResult exported_on_windows =
      Run({Program("tools/vantrel-tool.exe"), "presets", "export", "--class", "SMR", "--layouts", "8", "--title",
           "From Windows", "--program", windows_program, "C:\\FromWindows.PRX"});
  ASSERT_EQ(exported_on_windows.exit_code, 0) << exported_on_windows.out << exported_on_windows.err;
  ASSERT_EQ(duration_of_layout_8(importer), "duration=180");
  const testing::ProcessResult installed_on_linux =
      linux_tool({"presets", "install", (prefix_->path() / "drive_c" / "FromWindows.PRX").string(), "--class", "SMR",
                  "--program", importer, "--yes"});
  EXPECT_EQ(installed_on_linux.exit_code, 0) << installed_on_linux.out << installed_on_linux.err;
  EXPECT_EQ(duration_of_layout_8(importer), "duration=240");
}

}  // namespace
}  // namespace vantrel::app
