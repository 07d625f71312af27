// A fixture for the tool's transfer commands, run as processes: two demo
// installations, "from" and "to", built once per suite; each test gets its
// own copy of "to". The exporting side's presets differ from the demo's:
// layout 8 gets a new duration and a new option, layout 5 stays as it is.

#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo/demo_installation.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel::testing {

class TwoInstallationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    dirs_ = new TempDir;
    from_ = demo::BuildDemoInstallation((dirs_->path() / "from").string()).drive_c + "/Arvel";
    pristine_to_ = demo::BuildDemoInstallation((dirs_->path() / "to").string()).drive_c + "/Arvel";
    const fs::path presets8 = fs::path(from_) / "Preferences/SMR/presets.8";
    std::string text = ReadFileBytes(presets8);
    text.replace(text.find("Duration = 180"), 14, "Duration = 240");
    text += "[Cool down]\r\nMinutes = 4\r\n";
    std::ofstream(presets8, std::ios::binary) << text;
  }
  static void TearDownTestSuite() {
    delete dirs_;
    dirs_ = nullptr;
  }
  void SetUp() override {
    std::filesystem::copy(pristine_to_, work_.path() / "Arvel", std::filesystem::copy_options::recursive);
    to_ = (work_.path() / "Arvel").string();
  }

  static ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), VANTREL_TOOL_PATH);
    return RunProcess(args, {{"DISPLAY", ""}});
  }
  std::string Out(const std::string& name) const { return (work_.path() / name).string(); }

  inline static TempDir* dirs_ = nullptr;
  inline static std::string from_;
  inline static std::string pristine_to_;
  TempDir work_;
  std::string to_;
};

}  // namespace vantrel::testing
