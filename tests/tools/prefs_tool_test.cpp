// vantrel-tool prefs show, run as a separate process.

#include <string>

#include <gtest/gtest.h>

#include "formats/object_stream.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using formats::StreamValue;
using testing::RunProcess;

// Wraps text as a byte-string stream value, so every key, type name and default in the definitions
// below is built as bytes.
StreamValue B(std::string_view text) { return StreamValue::Bytes(text); }

// The definitions hold VERSION and one group, 01Paths, whose tuple names paths.nin and ends with
// the allowed settings as (type, default, label) tuples; the expected output is the path block, a
// blank line, then those settings sorted by name, spaces turned to underscores and the password
// masked.
TEST(PrefsToolTest, ShowPrintsPathsThenSortedSettingsWithPasswordsHidden) {
  testing::TempDir dir;
  StreamValue allowed = StreamValue::Dict();
  allowed.Set(B("ExportDir"), StreamValue::Tuple({B("string"), B("C:\\Arvel\\Outbox"), B("Exports")}));
  allowed.Set(B("Client info"), StreamValue::Tuple({B("string"), B("C:\\Arvel\\Mine\\"), B("Clients")}));
  allowed.Set(B("Service password"), StreamValue::Tuple({B("password"), B("hush"), B("Password")}));
  allowed.Set(B("Retries"), StreamValue::Tuple({B("integer"), StreamValue::Int(3), B("Retries")}));
  StreamValue definitions = StreamValue::Dict();
  definitions.Set(B("VERSION"), StreamValue::Int(2));
  definitions.Set(B("01Paths"), StreamValue::Tuple({B("paths.nin"), B("Paths"), StreamValue::List({}),
                                                    StreamValue::Dict(), allowed}));
  dir.Write("Arvel/BIN/SETTINGS/prefdict.pkl", formats::WriteObjectStream(definitions, formats::StreamForm::kText));
  // Retries is overridden with a value that is no integer; the output prints "many" as given and
  // standard error says nothing of it.
  dir.Write("Arvel/Preferences/Settings/paths.nin", "Retries = many\r\n");
  // Mine exists, so DATAPATH takes the Client info default with its trailing backslash dropped;
  // Outbox is absent, so EXPORTPATH falls back to Export and the one error line follows.
  dir.Write("Arvel/Mine/.keep", "");

  // VANTREL_DRIVE_C maps the C: drive onto the temporary folder, so C:\Arvel resolves to
  // dir/Arvel.
  const auto result = RunProcess({VANTREL_TOOL_PATH, "prefs", "show", "C:\\Arvel"},
                                 {{"VANTREL_DRIVE_C", dir.path().string()}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "PROGRAMPATH = C:\\Arvel\nDATAPATH = C:\\Arvel\\Mine\nRAWPATH = C:\\Arvel\\CLIENTS\n"
            "ARCHIVES = C:\\Arvel\\ARCHIVES\nEXPORTPATH = C:\\Arvel\\Export\nPRINTPATH = C:\\Arvel\\Print\n"
            "RESULTSPATH = C:\\Arvel\\Results\nIDPATH = A:\\\n\n"
            "Client_info = C:\\Arvel\\Mine\\\nExportDir = C:\\Arvel\\Outbox\nRetries = many\n"
            "Service_password = ********\n");
  // The bad Retries is silenced, as at a start; the missing export folder is told once.
  EXPECT_EQ(result.err, "Error: Some user datapaths invalid and set to local directories\n");
}

// Without prefdict.pkl, DATAPATH defaults to the program path plus \CLIENTS, and the host path
// given is printed back as typed.
TEST(PrefsToolTest, MissingDefinitionsAreToldOnStandardErrorAndTheDefaultsPrinted) {
  testing::TempDir dir;
  dir.Write("Arvel/.keep", "");
  const std::string program = (dir / "Arvel").string();
  const auto result = RunProcess({VANTREL_TOOL_PATH, "prefs", "show", program});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // rfind at position 0 returns 0 only when the output begins with these two lines, so this checks
  // a prefix.
  EXPECT_EQ(result.out.rfind("PROGRAMPATH = " + program + "\nDATAPATH = " + program + "\\CLIENTS\n", 0), 0u)
      << result.out;
  EXPECT_NE(result.err.find("prefdict.pkl"), std::string::npos);
}

// The program folder argument is required; leaving it out exits with 64.
TEST(PrefsToolTest, WrongArgumentsAreAUsageError) {
  const auto result = RunProcess({VANTREL_TOOL_PATH, "prefs", "show"});
  EXPECT_EQ(result.exit_code, 64);
}

}  // namespace
}  // namespace vantrel
