// What only the Windows half has to show: paths with a drive letter are used
// as they are, the guard is the named mutex the host sees, and a safe write
// over a read-only file is refused with the old file left whole, and a claim
// of its name without replacing finds the name taken.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/instance_guard.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::TempDir;

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool MutexIsOpen(const wchar_t* name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

TEST(WindowsPathsTest, PathWithADriveLetterIsUsedAsItIs) {
  const TempDir dir;
  const std::string folder = dir.path().string();
  ASSERT_EQ(folder.substr(1, 2), ":\\") << folder;
  EXPECT_EQ(ResolveHostPath(folder + "\\Plan.8"), folder + "\\Plan.8");
  EXPECT_EQ(ResolveHostPath(folder.substr(0, 2)), folder.substr(0, 2) + "\\");
  WriteBytesSafely(folder + "\\Plan.8", "x");
  EXPECT_EQ(dir.Read("Plan.8"), "x");
  EXPECT_TRUE(IsRegularFile(folder + "/plan.8"));
}

// The narrow arguments of a Windows program are in the system's code page
// already: a path argument is taken as it stands, and the file made from it
// bears the letter it names (the host's "\xE4" is "ä").
struct ArgumentRow {
  const char* name;
  std::string argument;
};

void PrintTo(const ArgumentRow& row, std::ostream* out) { *out << row.name; }

class WindowsArgumentTest : public ::testing::TestWithParam<ArgumentRow> {};

TEST_P(WindowsArgumentTest, IsTakenAsItStands) {
  const TempDir dir;
  const std::string path = dir.path().string() + "\\" + GetParam().argument;
  EXPECT_EQ(HostPathFromArgument(path), path);
  EXPECT_TRUE(ArgumentNameHasHostBytes(GetParam().argument));
  WriteBytesSafely(HostPathFromArgument(path), "x");
  EXPECT_EQ(ReadBytes(path), "x");
  EXPECT_EQ(Entries(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsArgumentTest,
                         ::testing::Values(ArgumentRow{"Ascii", "plan.SPX"}, ArgumentRow{"Umlaut", "pl\xE4n.SPX"},
                                           ArgumentRow{"EuroSign", "\x80.PRX"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsGuardTest, IsTheNamedMutexTheHostOpens) {
  ASSERT_FALSE(MutexIsOpen(L"ArvelIsRunning"));
  InstanceGuard guard("ArvelIsRunning");
  ASSERT_EQ(guard.result(), GuardResult::kCreated);
  EXPECT_TRUE(MutexIsOpen(L"ArvelIsRunning"));
  guard.Release();
  EXPECT_FALSE(MutexIsOpen(L"ArvelIsRunning")) << "releasing must close the last handle";
}

TEST(WindowsGuardTest, AMutexTheHostMadeIsAlreadyExists) {
  // The host's own mutex: made by the Win32 call, not through the guard.
  HANDLE host = CreateMutexW(nullptr, TRUE, L"ArvelIsRunning");
  ASSERT_NE(host, nullptr);
  {
    const InstanceGuard guard("ArvelIsRunning");
    EXPECT_EQ(guard.result(), GuardResult::kAlreadyExists);
  }
  EXPECT_TRUE(MutexIsOpen(L"ArvelIsRunning")) << "a refused guard must leave the host's mutex alone";
  ReleaseMutex(host);
  CloseHandle(host);
  EXPECT_EQ(InstanceGuard("ArvelIsRunning").result(), GuardResult::kCreated);
}

class ReadOnlyTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("Preferences/presets.8", "[layout]\r\nname=Old\r\n");
    target_ = dir_ / "Preferences/presets.8";
    ASSERT_TRUE(SetFileAttributesW(target_.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  }
  void TearDown() override { SetFileAttributesW(target_.wstring().c_str(), FILE_ATTRIBUTE_NORMAL); }

  TempDir dir_;
  fs::path target_;
};

TEST_F(ReadOnlyTargetTest, SafeWriteIsRefusedAndLeavesTheOldFileAlone) {
  const std::string path = dir_.path().string() + "\\PREFERENCES\\presets.8";
  try {
    WriteBytesSafely(path, "[layout]\r\nname=New\r\n");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::kAccessDenied) << error.what();
  }
  EXPECT_THROW(WriteTextSafely(path, "[layout]\nname=New\n"), FileError);
  EXPECT_EQ(dir_.Read("Preferences/presets.8"), "[layout]\r\nname=Old\r\n");
  EXPECT_EQ(Entries(dir_ / "Preferences"), std::vector<std::string>{"presets.8"}) << "no temporary file may stay";
}

// A read-only file is a taken name like any other: the claim says so, rather
// than that access was denied, and neither the move nor the write touch it.
TEST_F(ReadOnlyTargetTest, ANameClaimedWithoutReplacingIsTaken) {
  dir_.Write("Preferences/presets.new", "[layout]\r\nname=New\r\n");
  const std::string path = dir_.path().string() + "\\PREFERENCES\\PRESETS.8";
  for (const bool by_rename : {true, false}) {
    try {
      if (by_rename) {
        RenameNoReplace(dir_.path().string() + "\\Preferences\\presets.new", path);
      } else {
        WriteNewFileSafely(path, "[layout]\r\nname=New\r\n");
      }
      ADD_FAILURE() << (by_rename ? "renamed" : "written") << " over a taken name";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileErrorKind::kAlreadyExists) << error.what();
      EXPECT_EQ(error.path(), path);
    }
  }
  EXPECT_EQ(dir_.Read("Preferences/presets.8"), "[layout]\r\nname=Old\r\n");
  EXPECT_EQ(Entries(dir_ / "Preferences"), (std::vector<std::string>{"presets.8", "presets.new"}))
      << "no temporary file may stay";
}

}  // namespace
}  // namespace vantrel::platform
