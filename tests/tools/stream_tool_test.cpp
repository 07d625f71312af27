// vantrel-tool stream show and stream convert, run as a separate process.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "formats/object_stream.h"
#include "formats/stream_print.h"
#include "support/process.h"
#include "support/sample_generator.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// A fixture of the repository, or a generated sample written to `dir`.
std::string SamplePath(const std::string& name, const testing::TempDir& dir) {
  // A name matching a generated sample is written into dir as name.bin; any other name is taken
  // from the test data folder under objectstream.
  for (const testing::GeneratedSample sample : testing::kGeneratedSamples) {
    if (name == testing::SampleName(sample)) {
      const std::string file = name + ".bin";
      // The existence check lets two calls with one dir share a single written file.
      if (!std::filesystem::exists(dir / file)) dir.Write(file, testing::SampleBytes(sample));
      return (dir / file).string();
    }
  }
  return std::string(VANTREL_TEST_DATA_DIR) + "/objectstream/" + name;
}

// Runs the tool with the given words after its path and no extra environment.
testing::ProcessResult Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VANTREL_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProcess(argv);
}

class StreamToolSample : public ::testing::TestWithParam<const char*> {};

TEST_P(StreamToolSample, ShowPrintsTheDecodedValue) {
  testing::TempDir dir;
  const std::string path = SamplePath(GetParam(), dir);
  const testing::ProcessResult result = Tool({"stream", "show", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const formats::StreamValue value = formats::ReadObjectStream(testing::ReadFileBytes(path));
  // EXPECT_TRUE reports no dump of the two strings on failure, which matters for the 100k client
  // index sample.
  EXPECT_TRUE(result.out == formats::PrintStreamValue(value) + "\n");
  EXPECT_EQ(result.err, "");
}

TEST_P(StreamToolSample, ConvertWritesEitherForm) {
  testing::TempDir dir;
  const std::string path = SamplePath(GetParam(), dir);
  const formats::StreamValue value = formats::ReadObjectStream(testing::ReadFileBytes(path));
  for (const char* form : {"text", "binary"}) {
    const std::string out = (dir / (std::string(form) + ".out")).string();
    const testing::ProcessResult result = Tool({"stream", "convert", "--form", form, path, out});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string written = testing::ReadFileBytes(out);
    // Each form's output must equal, byte for byte, the in-process encoding of the decoded value
    // in that form.
    EXPECT_TRUE(written == formats::WriteObjectStream(
                               value, std::string(form) == "text" ? formats::StreamForm::kText
                                                                  : formats::StreamForm::kBinary));
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, StreamToolSample,
                         ::testing::Values("worked_text.bin", "worked_binary.bin",
                                           "worked_binary.other-writer.bin",
                                           "client_index_300.other-writer.bin", "session_plan",
                                           "preset_package", "client_index_10k",
                                           "client_index_100k"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // Test names keep only letters and digits, so
                           // "worked_binary.other-writer.bin" becomes
                           // "workedbinaryotherwriterbin".
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

TEST(StreamTool, ShowOfWorkedExample) {
  testing::TempDir dir;
  const testing::ProcessResult result = Tool({"stream", "show", SamplePath("worked_text.bin", dir)});
  // Strings print in single quotes with newlines as \n, while a string holding a single quote is
  // printed in double quotes.
  EXPECT_EQ(result.out,
            "{'TITLE': 'Demo', 'LAYOUT': '5', 'PCLASS': 'SMR', 'STAGE': ['first line\\n', "
            "\"it's done\\n\"]}\n");
}

TEST(StreamTool, UndecodableInputGivesReasonOffsetAndNoOutputFile) {
  testing::TempDir dir;
  // The stream stops inside a string: counting from 0, the S starting 'De is byte 17, the offset
  // the error must name.
  dir.Write("cut.bin", "(dp1\nS'TITLE'\np2\nS'De");
  const std::string out = (dir / "out.bin").string();
  const testing::ProcessResult result =
      Tool({"stream", "convert", "--form", "binary", (dir / "cut.bin").string(), out});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("truncated stream at byte 17"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  // Nor a temporary file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  const testing::ProcessResult shown = Tool({"stream", "show", (dir / "cut.bin").string()});
  EXPECT_EQ(shown.exit_code, 1);
  EXPECT_EQ(shown.out, "");
  EXPECT_NE(shown.err.find("truncated stream at byte 17"), std::string::npos) << shown.err;
}

TEST(StreamTool, FailedConvertLeavesAnExistingOutputAlone) {
  testing::TempDir dir;
  // Decoding stops on the very first byte, so the existing output keeps "old".
  dir.Write("bad.bin", "cos\nsystem\n.");
  dir.Write("out.bin", "old");
  const testing::ProcessResult result = Tool(
      {"stream", "convert", "--form", "text", (dir / "bad.bin").string(), (dir / "out.bin").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("refused opcode at byte 0"), std::string::npos) << result.err;
  EXPECT_EQ(dir.Read("out.bin"), "old");
}

TEST(StreamTool, MissingInputFails) {
  testing::TempDir dir;
  const testing::ProcessResult result = Tool({"stream", "show", (dir / "none.bin").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err, "");
}

// 3 opening bytes, 60 rounds of 7 bytes and one final byte make 424 bytes, and show must refuse
// with "too large" rather than print.
TEST(StreamTool, HugePrintedFormRefused) {
  // 2^60 leaves when expanded, from a few hundred bytes.
  std::string stream = std::string("Nq\x00", 3);
  for (int level = 0; level < 60; ++level) stream += std::string("h\x00h\x00\x86q\x00", 7);
  stream += ".";
  testing::TempDir dir;
  dir.Write("dag.bin", stream);
  const testing::ProcessResult result = Tool({"stream", "show", (dir / "dag.bin").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("too large"), std::string::npos) << result.err;
}

// --- Definition files in the host's text mode ------------------------------

// The worked example as the host keeps a definition file: CR LF line ends.
std::string WithCrLf(std::string_view text) {
  // Puts a CR before each LF, so "a\nb" becomes "a\r\nb"; a CR already present is left alone.
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// A small plan in text form with LF line ends; every text-mode row builds its file from it, and
// successes are compared with its own decoded print.
constexpr std::string_view kPlanStream = "(dp1\nS'TITLE'\np2\nS'Demo'\np3\nsS'STAGE'\np4\n(lp5\nS'a'\naS'b'\nas.";

struct TextModeRow {
  const char* name;
  std::string file_bytes;
  // Whether --text-mode is passed before the file.
  bool text_mode;
  int exit_code;
  bool hint;  // the failure suggests --text-mode
  friend void PrintTo(const TextModeRow& row, std::ostream* out) { *out << row.name; }
};

class StreamToolTextMode : public ::testing::TestWithParam<TextModeRow> {};

// Output is checked only on success, against the print of the LF stream, so a CR LF file read in
// text mode must decode to exactly the same value.
TEST_P(StreamToolTextMode, ShowReadsAsAskedAndHintsAtTextMode) {
  const TextModeRow& row = GetParam();
  testing::TempDir dir;
  dir.Write("prefdict.pkl", row.file_bytes);
  std::vector<std::string> args{"stream", "show"};
  if (row.text_mode) args.push_back("--text-mode");
  args.push_back((dir / "prefdict.pkl").string());
  const testing::ProcessResult result = Tool(args);
  EXPECT_EQ(result.exit_code, row.exit_code) << result.err;
  if (row.exit_code == 0) {
    EXPECT_EQ(result.out, formats::PrintStreamValue(formats::ReadObjectStream(kPlanStream)) + "\n");
  }
  // Hint presence must match the row in both directions: a hint where none is expected also fails.
  EXPECT_EQ(result.err.find("--text-mode") != std::string::npos, row.hint) << result.err;
}

// A \x1A after the end is ignored with the junk behind it, but one cut in at byte 20 ends the
// input early and decoding fails; files with no CR LF to undo give no hint.
INSTANTIATE_TEST_SUITE_P(
    Rows, StreamToolTextMode,
    ::testing::Values(
        TextModeRow{"CrLfReadExactlyFailsWithHint", WithCrLf(kPlanStream), false, 1, true},
        TextModeRow{"CrLfInTextMode", WithCrLf(kPlanStream), true, 0, false},
        TextModeRow{"LfInTextMode", std::string(kPlanStream), true, 0, false},
        TextModeRow{"EndOfFileByteAfterTheEndInTextMode", WithCrLf(kPlanStream) + "\x1A junk", true, 0, false},
        TextModeRow{"EndOfFileByteBeforeTheEndInTextMode",
                    WithCrLf(kPlanStream.substr(0, 20)) + "\x1A" + WithCrLf(kPlanStream.substr(20)), true, 1,
                    false},
        TextModeRow{"LfFileCutShortGivesNoHint", std::string(kPlanStream.substr(0, 20)), false, 1, false},
        TextModeRow{"LoneCrInATextModeFileGivesNoHint", "(dp1\r\r\n.", true, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The text-mode convert must write the binary form of the LF stream; the same file read exactly
// fails, hints at --text-mode and leaves no x.bin.
TEST(StreamTool, ConvertInTextModeWritesWhatTheHostMeant) {
  testing::TempDir dir;
  dir.Write("configdict.pkl", WithCrLf(kPlanStream));
  const std::string out = (dir / "out.bin").string();
  const testing::ProcessResult result =
      Tool({"stream", "convert", "--text-mode", "--form", "binary", (dir / "configdict.pkl").string(), out});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(testing::ReadFileBytes(out) ==
              formats::WriteObjectStream(formats::ReadObjectStream(kPlanStream), formats::StreamForm::kBinary));

  const testing::ProcessResult exact =
      Tool({"stream", "convert", "--form", "binary", (dir / "configdict.pkl").string(), (dir / "x.bin").string()});
  EXPECT_EQ(exact.exit_code, 1);
  EXPECT_NE(exact.err.find("--text-mode"), std::string::npos) << exact.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.bin"));
}

struct UsageRow {
  const char* name;
  std::vector<std::string> args;
};

// Rows print as their names in test output.
void PrintTo(const UsageRow& row, std::ostream* out) { *out << row.name; }

class StreamToolUsage : public ::testing::TestWithParam<UsageRow> {};

TEST_P(StreamToolUsage, ExitsWithUsage) {
  const testing::ProcessResult result = Tool(GetParam().args);
  // Each row exits with 64 and says "usage" on standard error.
  EXPECT_EQ(result.exit_code, 64);
  EXPECT_NE(result.err.find("usage"), std::string::npos) << result.err;
}

// --form belongs only to convert, and --text-mode alone is not taken as the file name.
INSTANTIATE_TEST_SUITE_P(
    Rows, StreamToolUsage,
    ::testing::Values(UsageRow{"NoSubcommand", {"stream"}},
                      UsageRow{"ShowWithoutFile", {"stream", "show"}},
                      UsageRow{"ConvertWithoutForm", {"stream", "convert", "a", "b"}},
                      UsageRow{"ConvertUnknownForm", {"stream", "convert", "--form", "xml", "a", "b"}},
                      UsageRow{"UnknownSubcommand", {"stream", "dump", "a"}},
                      UsageRow{"UnknownOption", {"stream", "show", "--exact", "a"}},
                      UsageRow{"ShowWithForm", {"stream", "show", "--form", "text", "a"}},
                      UsageRow{"TextModeWithoutFile", {"stream", "show", "--text-mode"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
