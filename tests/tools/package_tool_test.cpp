// vantrel-tool package show, run as a separate process.

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "formats/zip_archive.h"
#include "transfer/packages.h"

namespace vantrel {
namespace {

testing::ProcessResult Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VANTREL_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProcess(argv);
}

TEST(PackageToolTest, ShowsAPresetPackage) {
  testing::TempDir dir;
  const std::string path = (dir / "p.PRX").string();
  transfer::WritePresetPackage(path, {{"Calm", false}, "SMR",
                                      {{"8", formats::ConfigDict{{"baseline.duration", "60"}, {"relax.sound", "x"}}},
                                       {"5", formats::ConfigDict{{"a.b", "1"}}}}});
  const testing::ProcessResult result = Tool({"package", "show", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "kind: preset package\ntitle: Calm\nprotocol class: SMR\n"
            "layout 8: 2 values\n  baseline.duration = 60\n  relax.sound = x\n"
            "layout 5: 1 values\n  a.b = 1\n");
}

TEST(PackageToolTest, ShowsASessionPlanPackage) {
  testing::TempDir dir;
  const std::string path = (dir / "p.SPX").string();
  transfer::WriteSessionPlanPackage(path, {{"Plan \xC3\xA9", true}, "AT", "6r", {"1\tBaseline\n", "2\tRelax"}});
  const testing::ProcessResult result = Tool({"package", "show", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "kind: session plan package\ntitle: Plan \xC3\xA9 (text string)\nprotocol class: AT\nlayout: 6r\n"
            "stage: 2 lines\n  1\tBaseline\n  2\tRelax\n");
}

TEST(PackageToolTest, RefusesAsTheInstallWouldAndExitsOne) {
  testing::TempDir dir;
  dir.Write("text.PRX", "not an archive");
  dir.Write("neither.PRX", formats::WriteArchive({{"Other.", "x"}}, 1700000000));
  dir.Write("bad.SPX", formats::WriteArchive({{"Stages.", "(dp0\n."}}, 1700000000));
  const std::pair<const char*, const char*> rows[] = {
      {"text.PRX", "Invalid file format"}, {"neither.PRX", "Invalid file format"},
      {"bad.SPX", "Incorrect file format"}, {"missing.PRX", "Invalid file format"}};
  for (const auto& [name, message] : rows) {
    const testing::ProcessResult result = Tool({"package", "show", (dir / name).string()});
    EXPECT_EQ(result.exit_code, 1) << name;
    EXPECT_EQ(result.out, "") << name;
    EXPECT_NE(result.err.find(std::string(": ") + message + " ("), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace vantrel
