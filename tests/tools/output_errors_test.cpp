// vantrel-tool with its standard output on a device that refuses every byte,
// and with a file-size limit that cuts its writes short.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/object_stream.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;

// Runs the tool through the shell, which applies `shell_prefix` (a redirection,
// a limit) first.
testing::ProcessResult ToolUnder(const std::string& shell_prefix, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> argv{"/bin/sh", "-c", shell_prefix + " exec \"$@\"", "sh", VANTREL_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProcess(argv, env);
}

struct OutputRow {
  const char* name;
  std::vector<std::string> args;  // "{dir}" stands for a fresh folder holding the fixtures
  friend void PrintTo(const OutputRow& row, std::ostream* out) { *out << row.name; }
};

class OutputErrorTest : public ::testing::TestWithParam<OutputRow> {
 protected:
  std::vector<std::string> Args() const {
    std::vector<std::string> args = GetParam().args;
    for (std::string& word : args) {
      const std::size_t at = word.find("{dir}");
      if (at != std::string::npos) word.replace(at, 5, dir_.path().string());
    }
    return args;
  }
  void SetUp() override {
    dir_.Write("seqdb.dat", "[layouts]\r\n8=Eight\r\n5=Five\r\n");
    dir_.Write("plan.bin", "(dp1\nS'TITLE'\np2\nS'Demo'\np3\ns.");
  }
  testing::TempDir dir_;
};

TEST_P(OutputErrorTest, LostOutputIsReportedWithItsReasonAndExitOne) {
  // The same command writes its output when it can: the row is a real one.
  const testing::ProcessResult written = ToolUnder("", Args());
  ASSERT_EQ(written.exit_code, 0) << written.err;
  ASSERT_NE(written.out, "");

  const testing::ProcessResult lost = ToolUnder(">/dev/full", Args());
  EXPECT_EQ(lost.exit_code, 1);
  EXPECT_THAT(lost.err, HasSubstr("vantrel-tool: cannot write output: " + std::string(std::strerror(ENOSPC))));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OutputErrorTest,
    ::testing::Values(OutputRow{"SettingsShow", {"settings", "show", "{dir}/seqdb.dat"}},
                      OutputRow{"StreamShow", {"stream", "show", "{dir}/plan.bin"}},
                      OutputRow{"GuidNew", {"guid", "new"}},
                      OutputRow{"GuidEncode", {"guid", "encode", "{0C3F1A52-7B9E-4D21-8A6F-00000051E001}"}},
                      OutputRow{"GuidDecode", {"guid", "decode", "0"}},
                      OutputRow{"Help", {"--help"}},
                      OutputRow{"GroupHelp", {"stream", "--help"}},
                      OutputRow{"DemoInstall", {"demo-install", "{dir}/demo"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A command that prints nothing has lost nothing, whatever its standard output is.
TEST(OutputErrorTest, CommandWithoutOutputIsNotAFailure) {
  testing::TempDir dir;
  dir.Write("plan.bin", "(dp1\nS'TITLE'\np2\nS'Demo'\np3\ns.");
  const testing::ProcessResult result =
      ToolUnder(">/dev/full", {"stream", "convert", "--form", "binary", (dir / "plan.bin").string(),
                               (dir / "plan.out").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// The limit cuts the write of the converted stream short; the tool must report
// it as a failed write and leave no temporary file, not be killed by SIGXFSZ.
TEST(FileSizeLimitTest, ConvertBeyondTheLimitFailsAsFileTooLarge) {
  testing::TempDir dir;
  formats::StreamValue list = formats::StreamValue::List();
  for (int i = 0; i < 20000; ++i) list.Append(formats::StreamValue::Bytes("line " + std::to_string(i)));
  dir.Write("big.bin", formats::WriteObjectStream(list, formats::StreamForm::kText));
  dir.Write("out.bin", "old");

  const testing::ProcessResult result =
      ToolUnder("ulimit -f 64;", {"stream", "convert", "--form", "text", (dir / "big.bin").string(),
                                  (dir / "out.bin").string()});
  EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr(std::strerror(EFBIG)));
  EXPECT_EQ(dir.Read("out.bin"), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "out.bin"}));
}

}  // namespace
}  // namespace vantrel
