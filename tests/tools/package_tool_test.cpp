// vantrel-tool package show, run as a separate process.

#include <gtest/gtest.h>

#include <string>

#include "platform/host_text.h"
#include "support/json_parser.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "formats/object_stream.h"
#include "formats/zip_archive.h"
#include "transfer/packages.h"

namespace vantrel {
namespace {

// Runs the tool with args placed after its path, with no shell and no extra environment.
testing::ProcessResult Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VANTREL_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProcess(argv);
}

TEST(PackageToolTest, ShowsAPresetPackage) {
  testing::TempDir dir;
  const std::string path = (dir / "p.PRX").string();
  // Layout 8 is written before layout 5, and show keeps that order. The count reads "values" even
  // when there is only one.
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
  // The true flag marks the title as a text string, which show notes after the title. The tab in
  // each stage line prints as is, and the line feed that ends a stored line is not escaped.
  transfer::WriteSessionPlanPackage(path, {{"Plan \xC3\xA9", true}, "AT", "6r", {"1\tBaseline\n", "2\tRelax"}});
  const testing::ProcessResult result = Tool({"package", "show", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "kind: session plan package\ntitle: Plan \xC3\xA9 (text string)\nprotocol class: AT\nlayout: 6r\n"
            "stage: 2 lines\n  1\tBaseline\n  2\tRelax\n");
}

TEST(PackageToolTest, ControlCharactersAreShownEscaped) {
  testing::TempDir dir;
  const std::string spx = (dir / "p.SPX").string();
  transfer::WriteSessionPlanPackage(
      spx, {{"Evil\x1B]0;owned\x07\r", false}, "SMR", "8", {"1\tBase\x1B[2Jline\n", std::string("2\0x\rgone", 8)}});
  testing::ProcessResult result = Tool({"package", "show", spx});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // ESC and BEL become \xNN, CR becomes \r and NUL becomes \x00. The tab stays raw, and only the
  // line feed that ends a stored line remains a real line end.
  EXPECT_EQ(result.out,
            "kind: session plan package\ntitle: Evil\\x1B]0;owned\\x07\\r\nprotocol class: SMR\nlayout: 8\n"
            "stage: 2 lines\n  1\tBase\\x1B[2Jline\n  2\\x00x\\rgone\n");

  const std::string prx = (dir / "p.PRX").string();
  // The key's ESC appears as \x1B even though it sits inside a key rather than a value.
  transfer::WritePresetPackage(prx, {{"T\xE9", false}, "SMR", {{"8", formats::ConfigDict{{"a.b\x1B", "v\x9B\x81"}}}}});
  result = Tool({"package", "show", prx});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Host bytes are shown as UTF-8; the byte 0x81, undefined in the code
  // page, stands for a C1 control.
  EXPECT_EQ(result.out,
            "kind: preset package\ntitle: T\xC3\xA9\nprotocol class: SMR\n"
            "layout 8: 1 values\n  a.b\\x1B = v\xE2\x80\xBA\\u0081\n");
}

TEST(PackageToolTest, NotesTheEntriesAnInstallIgnores) {
  testing::TempDir dir;
  // The payload is built by hand so that VERSION can hold a byte string where a layout dictionary
  // is expected.
  formats::StreamValue payload = formats::StreamValue::Dict();
  payload.Set(formats::StreamValue::Bytes("TITLE"), formats::StreamValue::Bytes("t"));
  payload.Set(formats::StreamValue::Bytes("PCLASS"), formats::StreamValue::Bytes("SMR"));
  payload.Set(formats::StreamValue::Bytes("VERSION"), formats::StreamValue::Bytes("2"));
  // The member name "Presets." is what makes this archive a preset package.
  dir.Write("v.PRX", formats::WriteArchive({{"Presets.", formats::WriteObjectStream(payload, formats::StreamForm::kText)}},
                                           1700000000));
  const testing::ProcessResult result = Tool({"package", "show", (dir / "v.PRX").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The VERSION entry is reported as ignored, and show still exits 0.
  EXPECT_EQ(result.out,
            "kind: preset package\ntitle: t\nprotocol class: SMR\n"
            "ignored entry VERSION: layout \"VERSION\" is a byte string, not a dictionary\n");
}

TEST(PackageToolTest, RefusesAsTheInstallWouldAndExitsOne) {
  testing::TempDir dir;
  dir.Write("text.PRX", "not an archive");
  dir.Write("neither.PRX", formats::WriteArchive({{"Other.", "x"}}, 1700000000));
  dir.Write("bad.SPX", formats::WriteArchive({{"Stages.", "(dp0\n."}}, 1700000000));
  // The rows are: a file that is not an archive, an archive with no package member, a session plan
  // whose payload is an empty dictionary, and a file that does not exist. Each must exit 1 with
  // nothing on standard output.
  const std::pair<const char*, const char*> rows[] = {
      {"text.PRX", "Invalid file format"}, {"neither.PRX", "Invalid file format"},
      {"bad.SPX", "Incorrect file format"}, {"missing.PRX", "Invalid file format"}};
  for (const auto& [name, message] : rows) {
    const testing::ProcessResult result = Tool({"package", "show", (dir / name).string()});
    EXPECT_EQ(result.exit_code, 1) << name;
    EXPECT_EQ(result.out, "") << name;
    // The message must follow ": " and be followed by " (", so it has to appear as a whole phrase.
    EXPECT_NE(result.err.find(std::string(": ") + message + " ("), std::string::npos) << result.err;
  }
}

// --json: one document for a package of either kind and for a file that is
// none; hostile text from the package stays valid JSON and carries what the
// plain output shows.
struct JsonShowRow {
  const char* quirk;
  const char* file;
  int exit_code;
  const char* kind;   // "" when no package
  std::string title;  // UTF-8
};

void PrintTo(const JsonShowRow& row, std::ostream* out) { *out << row.quirk; }

class PackageJsonTest : public ::testing::TestWithParam<JsonShowRow> {};

TEST_P(PackageJsonTest, GivesOneDocument) {
  testing::TempDir dir;
  // Every run writes all three fixtures, and the row chooses which file to show.
  transfer::WriteSessionPlanPackage((dir / "p.SPX").string(),
                                    {{"Evil \"q\" \\ \x1B]0;x\x07 \xE9", false}, "SMR", "8",
                                     {"1\tBase\x1B[2Jline\n", std::string("2\0x\r\x93gone", 10)}});
  const formats::ConfigDict values{{"a.b\x1B", "v\x9B\x81"}};
  transfer::WritePresetPackage((dir / "p.PRX").string(), {{"T \xC3\xA9 \"", true}, "SMR", {{"8", values}}});
  dir.Write("text.PRX", "not an archive");
  const testing::ProcessResult result = Tool({"package", "show", "--json", (dir / GetParam().file).string()});
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
  // Even on failure nothing goes to standard error; the document carries the exit code and the
  // message.
  EXPECT_EQ(result.err, "");
  testing::JsonValue document;
  ASSERT_NO_THROW(document = testing::ParseJson(result.out)) << result.out;
  EXPECT_EQ(document["exit"].Integer(), GetParam().exit_code);
  if (std::string(GetParam().kind).empty()) {
    // A file that is no package gives a null package, with the error text in message.
    EXPECT_TRUE(document["package"].IsNull());
    EXPECT_NE(document["message"].String().find("Invalid file format"), std::string::npos);
    return;
  }
  const testing::JsonValue& package = document["package"];
  EXPECT_EQ(package["kind"].String(), GetParam().kind);
  EXPECT_EQ(package["title"].String(), GetParam().title);
  if (package["kind"].String() == "session_plan") {
    ASSERT_EQ(package["stage"].items.size(), 2u);
    // The stage line's trailing line feed is dropped, while the ESC stays raw in the text and is
    // left for the JSON writer to escape.
    EXPECT_EQ(package["stage"].items[0].String(), "1\tBase\x1B[2Jline");
    // Host bytes, including the NUL, the CR and 0x93, read back as their UTF-8 conversion.
    EXPECT_EQ(package["stage"].items[1].String(), platform::HostToUtf8(std::string("2\0x\r\x93gone", 10)));
  } else {
    // at() is used rather than [] so that a missing layout or value throws instead of indexing out
    // of range.
    const testing::JsonValue& value = package["layouts"].items.at(0)["values"].items.at(0);
    EXPECT_EQ(value["key"].String(), "a.b\x1B");
    EXPECT_EQ(value["value"].String(), platform::HostToUtf8("v\x9B\x81"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PackageJsonTest,
    ::testing::Values(JsonShowRow{"HostileSessionPlan", "p.SPX", 0, "session_plan",
                                  platform::HostToUtf8("Evil \"q\" \\ \x1B]0;x\x07 \xE9")},
                      JsonShowRow{"PresetsWithATextTitle", "p.PRX", 0, "presets", "T \xC3\xA9 \""},
                      JsonShowRow{"NoPackage", "text.PRX", 1, "", ""},
                      JsonShowRow{"NoFile", "missing.SPX", 1, "", ""}),
    [](const ::testing::TestParamInfo<JsonShowRow>& info) { return info.param.quirk; });
// The whole output of package show for payloads that exercise every way an
// entry is shown: host bytes and text strings, lines and values with
// control characters, entries the install ignores, a dictionary shared by
// two layouts, two keys that are one host key.
using formats::StreamValue;

// Shorthand for a byte-string value.
StreamValue B(std::string_view bytes) { return StreamValue::Bytes(bytes); }
// Entries are set in list order, which is the package order the expected output depends on.
StreamValue Dict(std::initializer_list<std::pair<StreamValue, StreamValue>> entries) {
  StreamValue dict = StreamValue::Dict();
  for (const auto& [key, value] : entries) dict.Set(key, value);
  return dict;
}

struct ShowOutputRow {
  const char* name;
  const char* member;
  // A captureless lambda converts to this function pointer, so each payload is built only when its
  // test runs.
  StreamValue (*payload)();
  const char* output;
};

void PrintTo(const ShowOutputRow& row, std::ostream* out) { *out << row.name; }

const ShowOutputRow kShowOutputRows[] = {
    {"SessionPlanLinesAsStored", "Stages.",
     [] {
       return Dict({{B("TITLE"), B("Plan \xE9")},
                    {B("PCLASS"), B("SMR")},
                    {B("EXTRA"), StreamValue::Int(7)},
                    {B("LAYOUT"), B("8z")},
                    {B("STAGE"), StreamValue::List({B("1\tBaseline\n"), B("2\tR\xE9lax \x80\n"), B("3\r\n"),
                                                    B("4\n\n"), B(""), StreamValue::Text("5 \u00E9\n"), B("6\tlast")})}});
     },
     "kind: session plan package\ntitle: Plan \u00E9\nprotocol class: SMR\nlayout: 8z\nstage: 7 lines\n"
     "  1\tBaseline\n  2\tR\u00E9lax \u20AC\n  3\\r\n  4\\n\n  \n  5 \u00E9\n  6\tlast\n"},
    {"PresetLayoutsInPackageOrderThenIgnoredEntries", "Presets.",
     [] {
       // Layouts 14 and 14m hold the same dictionary, and the output lists it in full under each.
       const StreamValue shared = Dict({{B("s.o"), B("shared")}});
       // Layouts print in package order, with TITLE and PCLASS left out. In layout 5 the text key
       // "a.b" and the byte key "a.b" are one host key, and the later value, 2, is the one shown.
       // Layout 6r prints 0 values. VERSION and 9q, whose key has no dot, are listed as ignored
       // after all layouts.
       return Dict({{B("TITLE"), StreamValue::Text("Ca\u00E9 \u03A9")},
                    {B("8"), Dict({{B("stage 0.option0"), B("value \xE9")}, {B("stage 0.option1"), B("")}})},
                    {B("VERSION"), B("2")},
                    {B("PCLASS"), B("AT")},
                    {B("5"), Dict({{StreamValue::Text("a.b"), B("1")}, {B("a.b"), StreamValue::Text("2")}})},
                    {B("9q"), Dict({{B("nosection"), B("x")}})},
                    {B("9z"), Dict({{B("s.o"), B("v\x1B")}})},
                    {B("6r"), StreamValue::Dict()},
                    {B("14"), shared},
                    {B("14m"), shared}});
     },
     "kind: preset package\ntitle: Ca\u00E9 \u03A9 (text string)\nprotocol class: AT\n"
     "layout 8: 2 values\n  stage 0.option0 = value \u00E9\n  stage 0.option1 = \n"
     "layout 5: 1 values\n  a.b = 2\n"
     "layout 9z: 1 values\n  s.o = v\\x1B\n"
     "layout 6r: 0 values\n"
     "layout 14: 1 values\n  s.o = shared\n"
     "layout 14m: 1 values\n  s.o = shared\n"
     "ignored entry VERSION: layout \"VERSION\" is a byte string, not a dictionary\n"
     "ignored entry 9q: key \"nosection\" names no section in layout \"9q\"\n"},
};

class ShowOutputTest : public ::testing::TestWithParam<ShowOutputRow> {};

TEST_P(ShowOutputTest, PrintsTheWholePackage) {
  const ShowOutputRow& row = GetParam();
  testing::TempDir dir;
  // Both rows use the file name p.pkg, so the kind must come from the archive member's name, not
  // from the file extension.
  dir.Write("p.pkg", formats::WriteArchive({{row.member, formats::WriteObjectStream(row.payload(),
                                                                                     formats::StreamForm::kText)}},
                                           1700000000));
  const testing::ProcessResult result = Tool({"package", "show", (dir / "p.pkg").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, row.output);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShowOutputTest, ::testing::ValuesIn(kShowOutputRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
