// vantrel-prefs when the editor cannot run: the user who started it from a
// desktop sees why in a message box, the same reason goes to standard error,
// and the exit code stays the editor's.

#include "app/prefs_program.h"

#include <gtest/gtest.h>

#include <sstream>

#include "formats/object_stream.h"
#include "formats/stream_value.h"
#include "platform/files.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"
#include "tk/native_dialogs.h"

namespace vantrel::app {
namespace {

using formats::StreamValue;

StreamValue B(std::string_view text) { return StreamValue::Bytes(text); }

// One page with one integer value, in the value file "page.nin".
std::string OnePageDefinitions() {
  StreamValue allowed = StreamValue::Dict();
  allowed.Set(B("Count"), StreamValue::Tuple({B("integer"), StreamValue::Int(5), B("How many")}));
  StreamValue all = StreamValue::Dict();
  all.Set(B("01Page"), StreamValue::Tuple({B("page.nin"), B("Page"), StreamValue::List({B("Count")}),
                                           StreamValue::Dict(), allowed}));
  return formats::WriteObjectStream(all, formats::StreamForm::kText);
}

struct RefusalRow {
  const char* name;
  std::optional<std::string> definitions;  // none: no definition file
  std::optional<std::string> value_file;
  int code;
  std::string reason_part;  // a part of the reason shown
};

void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

class PrefsProgramTest : public testing::GuiTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(PrefsProgramTest, ReasonInAMessageBoxAndOnStandardError) {
  const RefusalRow& row = GetParam();
  testing::TempDir dir;
  if (row.definitions) platform::WriteTextSafely((dir / "prefdict.pkl").string(), *row.definitions);
  if (row.value_file) dir.Write("page.nin", *row.value_file);
  testing::FakeNativeDialogs dialogs;
  dialogs.message_answers = {"ok"};
  tk::ScopedNativeDialogs seam(dialogs);
  std::ostringstream errors;
  const PrefsTarget target{"prefdict.pkl", dir.path().string(), dir.path().string()};
  EXPECT_EQ(RunPrefsEditor(interp(), target, errors), row.code);
  ASSERT_EQ(dialogs.message_requests.size(), 1u);
  const tk::MessageBoxRequest& box = dialogs.message_requests[0];
  EXPECT_EQ(box.title, kPrefsWindowTitle);
  EXPECT_EQ(box.icon, tk::MessageBoxIcon::kError);
  EXPECT_EQ(box.type, tk::MessageBoxType::kOk);
  EXPECT_NE(box.message.find(row.reason_part), std::string::npos) << box.message;
  // The definition file is named once.
  const std::string file = (dir / "prefdict.pkl").string();
  if (row.code != 1) {
    EXPECT_EQ(box.message.find(file), box.message.rfind(file)) << box.message;
  }
  EXPECT_EQ(errors.str(), "vantrel-prefs: " + box.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrefsProgramTest,
    ::testing::Values(RefusalRow{"MissingDefinitions", std::nullopt, std::nullopt, 4, "prefdict.pkl"},
                      RefusalRow{"UndecodableDefinitions", "this is no stream", std::nullopt, 5, "prefdict.pkl"},
                      RefusalRow{"FirstPageCannotBeRead", OnePageDefinitions(), "Count = 3\r\nno equals\r\n", 1,
                                 "Could not parse line \"no equals\""}),
    [](const auto& info) { return std::string(info.param.name); });

class PrefsProgramRunTest : public testing::GuiTest {};

TEST_F(PrefsProgramRunTest, EditorThatRunsTellsNothing) {
  testing::TempDir dir;
  platform::WriteTextSafely((dir / "prefdict.pkl").string(), OnePageDefinitions());
  testing::FakeNativeDialogs dialogs;  // any message box would fail the test
  tk::ScopedNativeDialogs seam(dialogs);
  // The user closes the editor's window once it shows.
  const tk::CommandHandle close = interp().CreateCommand(interp().UniqueCommandName("close"), [&](const tk::CommandArgs&) {
    const std::string editor = testing::FindToplevel(kPrefsWindowTitle);
    interp().CallList(interp().Call({"wm", "protocol", editor, "WM_DELETE_WINDOW"}));
  });
  interp().Call({"after", 300, close.name()});
  std::ostringstream errors;
  EXPECT_EQ(RunPrefsEditor(interp(), {"prefdict.pkl", dir.path().string(), dir.path().string()}, errors), -1);
  EXPECT_TRUE(dialogs.message_requests.empty());
  EXPECT_EQ(errors.str(), "");
  // Leaving the page saved it; its "Data STORED" window would go by itself.
  const std::string stored = testing::FindToplevel("Data STORED");
  ASSERT_FALSE(stored.empty());
  interp().Call({"destroy", stored});
}

}  // namespace
}  // namespace vantrel::app
