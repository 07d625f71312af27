// The preferences editor on real Tk widgets, over value files in a
// temporary folder.

#include "prefs/ui/pref_setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "definitions_support.h"
#include "platform/files.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"
#include "tk/counter.h"
#include "tk/modal.h"
#include "tk/report.h"

namespace vantrel::prefs {
namespace {

using formats::StreamValue;
using testing::B;
using testing::Def;
using testing::Dict;
using testing::DialogDriver;
using testing::FakeNativeDialogs;
using testing::GuiTest;
using testing::Names;
using testing::RecordingReporter;
using testing::ScriptedResponder;
using testing::TempDir;

// Shorthand for an integer stream value in the tables below.
StreamValue I(std::int64_t value) { return StreamValue::Int(value); }

// Builds a four-item definition: type, fallback, comment and a trailing 1. The Heading row built
// with it is expected to show as a title row.
StreamValue ReadOnlyDef(std::string_view type, StreamValue fallback, std::string_view comment) {
  return StreamValue::Tuple({B(type), std::move(fallback), B(comment), I(1)});
}

// Builds a page tuple of five items: value file, tab title, key order, item lists of the
// enumerations, and the definitions by key. The decoder refuses a tuple with fewer items.
StreamValue PageOf(std::string_view file, std::string_view tab, StreamValue order, StreamValue enums,
                   StreamValue allowed) {
  return StreamValue::Tuple({B(file), B(tab), std::move(order), std::move(enums), std::move(allowed)});
}

// Tab titles run against the key order, so that the order shown can only
// come from the keys.
StreamValue Definitions() {
  // The VERSION entry sits beside the pages; the page keys are expected to come out as "01First",
  // "02Second" and "03Third".
  StreamValue all = StreamValue::Dict();
  all.Set(B("VERSION"), I(2));
  // The first page holds one key of each row type. Style2's fallback "seven" is in no item list.
  // Name holds a backslash, brackets and a dollar sign, which must come through to the widget and
  // the file unchanged.
  all.Set(B("01First"),
          PageOf("first.nin", "Zulu",
                 Names({"Heading", "Fixed", "Flag", "Style", "Style2", "Count", "Port", "Gain", "Back", "Trace",
                        "Notes", "Font", "Secret", "Name"}),
                 Dict({{"Style", Names({"zero", "one", "two", "three"})}, {"Style2", Names({"zero", "one"})}}),
                 Dict({{"Heading", ReadOnlyDef("title", B(""), "Section heading")},
                       {"Fixed", Def("integer", I(7), "Fixed number")},
                       {"Flag", Def("boolean", I(1), "Draw grid lines")},
                       {"Style", Def("enum", I(2), "Trace style")},
                       {"Style2", Def("enum", B("seven"), "Other style")},
                       {"Count", Def("integer", I(5), "How many")},
                       {"Port", Def("hex", B("0x3F8"), "Port address")},
                       {"Gain", Def("float", StreamValue::Float(0.5), "Gain")},
                       {"Back", Def("color", B("#00ff00"), "Background")},
                       {"Trace", Def("hexcolor", B("0x00c000"), "Trace colour")},
                       {"Notes", Def("text", B("a|b"), "Notes")},
                       {"Font", Def("font", B("('DejaVu Sans', 10)"), "List font")},
                       {"Secret", Def("password", B("pw"), "Password")},
                       {"Name", Def("string", B("C:\\Arvel [x] $y"), "Name")}})));
  // The second page repeats the Count key; each page keeps it in its own file.
  all.Set(B("02Second"), PageOf("second.nin", "Alpha", Names({"Count", "Label"}), StreamValue::Dict(),
                                Dict({{"Count", Def("integer", I(5), "Second count")},
                                      {"Label", Def("string", B("hello"), "Second label")}})));
  all.Set(B("03Third"), PageOf("third.nin", "Mid", Names({"Word"}), StreamValue::Dict(),
                               Dict({{"Word", Def("string", B("w"), "A word")}})));
  return all;
}

// Writes defs.pkl into a temporary folder and gives every test an 800x700 toplevel. Failure
// reports are collected for the fixture's whole life.
class PrefSetupTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    testing::WriteDefinitions((dir_ / "defs.pkl").string(), Definitions());
    window_ = Root().NewChild("prefs");
    interp().Call({"toplevel", *window_});
    interp().Call({"wm", "geometry", *window_, "800x700+0+0"});
    tk::ShowNow(*window_);
  }
  void TearDown() override {
    // The editor goes before its window. The "datastored" popups and the report window are then
    // destroyed so that none is left over for the next test.
    editor_.reset();
    window_->Destroy();
    for (const std::string& top : testing::Toplevels()) {
      if (top.find("datastored") != std::string::npos) interp().Call({"destroy", top});
    }
    interp().Call({"destroy", tk::ReportWindowPath()});
    GuiTest::TearDown();
  }

  PrefsEditor& Open() {
    // The limitation names Fixed under "First", and the first test expects that row to show as
    // read-only although its definition is a plain integer. Load must return 0.
    editor_ = std::make_unique<PrefsEditor>(*window_, "defs.pkl", reporter_,
                                            PrefSetupOptions{.basepath = dir_.path().string(),
                                                             .limitations = {{"First", {"Fixed"}}}});
    EXPECT_EQ(editor_->Load(), 0);
    editor_->Show();
    // The update maps the widgets, so that geometry and colour queries on them give real values.
    interp().Update();
    return *editor_;
  }
  // A click on the tab of `key`, as the user makes it.
  void ClickTab(const std::string& key) {
    // Selecting through the notebook widget is what a click does; the update lets the editor react
    // to the tab change before the test checks.
    interp().Call({editor_->notebook().widget(), "select", editor_->notebook().Page(key)});
    interp().Update();
  }
  // The window manager's close request.
  void CloseWindow() {
    // Reads the script installed for WM_DELETE_WINDOW and runs it, as the window manager would on
    // a close request.
    interp().CallList(interp().Call({"wm", "protocol", *window_, "WM_DELETE_WINDOW"}));
    interp().Update();
  }
  // A press whose failure goes to the report, as a click's does.
  void Press(const tk::Window& button) {
    // Run from an idle callback, the invoke's error does not come back to the test's call. The
    // update runs the callback before returning.
    interp().Call({"after", "idle", tk::List{button.path(), "invoke"}});
    interp().Update();
  }
  // Replaces the whole text of the entry, the way a user clearing it and typing would.
  void Type(const tk::Window& entry, const std::string& text) {
    entry.Call({"delete", 0, "end"});
    entry.Call({"insert", 0, text});
  }
  std::string File(const char* name) { return platform::ReadText((dir_ / name).string()); }
  static bool Holds(const std::string& file, const std::string& line) {
    // The newline on each side makes this a whole-line match, so "Count = 1" does not match "Count
    // = 12".
    return file.find("\n" + line + "\n") != std::string::npos;
  }

  TempDir dir_;
  RecordingReporter reporter_;
  std::optional<tk::Window> window_;
  std::unique_ptr<PrefsEditor> editor_;
  std::vector<std::string> failures_;
  // Declared after failures_, so the vector already exists when the observer starts pushing into
  // it.
  tk::ScopedFailureObserver observer_{[this](const tk::FailureReport& r) { failures_.push_back(r.message); }};
};

TEST_F(PrefSetupTest, TabsFollowTheKeysAndRowsFollowTheTypes) {
  FakeNativeDialogs dialogs;
  // The first answer cancels the Back chooser; the second answers the Trace chooser in hex mode.
  dialogs.color_answers = {std::nullopt, "#AB12EF"};
  tk::ScopedNativeDialogs seam(dialogs);
  PrefsEditor& editor = Open();
  EXPECT_EQ(editor.kord(), (std::vector<std::string>{"01First", "02Second", "03Third"}));
  std::vector<std::string> titles;
  for (const std::string& tab : editor.notebook().widget().Call({"tabs"}).Strings()) {
    titles.push_back(editor.notebook().widget().Call({"tab", tab, "-text"}).String());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Zulu", "Alpha", "Mid"}));
  EXPECT_EQ(editor.notebook().Selected(), "01First");

  // pd is the note of the page being shown. The password key Secret is expected to be a plain
  // entry row that hides its text.
  PrefsNote& note = *editor.pd();
  const std::pair<const char*, RowKind> kinds[] = {
      {"Heading", RowKind::kTitle}, {"Fixed", RowKind::kReadOnly}, {"Flag", RowKind::kBoolean},
      {"Style", RowKind::kEnum},    {"Count", RowKind::kInteger},  {"Port", RowKind::kHex},
      {"Gain", RowKind::kFloat},    {"Back", RowKind::kColor},     {"Trace", RowKind::kHexColor},
      {"Notes", RowKind::kText},    {"Font", RowKind::kFont},      {"Secret", RowKind::kEntry}};
  for (const auto& [name, kind] : kinds) EXPECT_EQ(note.kind(name), kind) << name;
  EXPECT_EQ(note.widget("Heading").Cget("-relief"), "ridge");
  EXPECT_EQ(note.widget("Fixed").Cget("-text"), "7");
  EXPECT_EQ(note.widget("Fixed").Cget("-background"), "gray90");
  EXPECT_EQ(note.variable_text("Flag"), "1");
  EXPECT_EQ(note.widget("Style").Cget("-text"), "two");        // an integer is a position
  EXPECT_EQ(note.widget("Style2").Cget("-text"), "zero");      // no item, no position: the first
  EXPECT_EQ(note.variable_text("Style2"), "seven");            // ... while the stored value stays
  EXPECT_EQ(note.widget("Count").Call({"get"}).String(), "5");
  EXPECT_EQ(note.widget("Port").Call({"get"}).String(), "0x3F8");
  // The stored "a|b" is shown as two lines. After "\nc  \n\n" is added it is saved as "a|b|c",
  // with the trailing blanks and empty lines dropped.
  EXPECT_EQ(note.widget("Notes").Call({"get", "1.0", "end-1c"}).String(), "a\nb");
  EXPECT_EQ(note.widget("Secret").Cget("-show"), "*");
  EXPECT_EQ(note.widget("Name").Call({"get"}).String(), "C:\\Arvel [x] $y");
  EXPECT_EQ(note.widget("Font").Cget("-text"), "Click to set");
  // Every row's label starts in one column.
  EXPECT_EQ(interp().Call({"winfo", "rootx", note.widget("Count")}).Int(),
            interp().Call({"winfo", "rootx", note.widget("Name")}).Int());
  testing::Screenshot("editor_rows");

  // Colour buttons through the provider: cancelled, then answered in hex mode.
  note.widget("Back").Call({"invoke"});
  note.widget("Trace").Call({"invoke"});
  EXPECT_EQ(dialogs.color_requests.at(0).initial_color, "#00ff00");
  EXPECT_EQ(dialogs.color_requests.at(1).initial_color, "#00c000");
  // The font chooser's answer, then the rest edited as a user would.
  ScriptedResponder responder;
  // OK without edits still writes the font in printed form, with its dict, as checked in the file
  // below.
  responder.Then([](DialogDriver& d) { d.Press("OK"); });
  note.widget("Font").Call({"invoke"});
  note.widget("Flag").Call({"invoke"});
  Type(note.widget("Count"), "12");
  Type(note.widget("Secret"), "new secret");
  note.widget("Notes").Call({"insert", "end", "\nc  \n\n"});

  ClickTab("02Second");  // leaving the page saves it
  // The streamed message is built only when the expectation fails, so front() is read only when
  // there is a failure.
  EXPECT_TRUE(failures_.empty()) << failures_.front();
  EXPECT_EQ(editor.notebook().Selected(), "02Second");
  const std::string first = File("first.nin");
  for (const char* line : {"Fixed = 7", "Flag = 0", "Style = two", "Count = 12", "Port = 0x3F8", "Gain = 0.5",
                           "Back = #00ff00", "Trace = 0xab12ef", "Notes = a|b|c", "Name = C:\\Arvel [x] $y"}) {
    EXPECT_TRUE(Holds(first, line)) << line << " in\n" << first;
  }
  EXPECT_NE(first.find("Font = (('DejaVu Sans', 10), {"), std::string::npos) << first;
  // The password is written in an encoded form, not as typed; read back, it gives the typed text
  // again.
  EXPECT_NE(first.find("Secret = bmN5DJNpO8EduR==\n"), std::string::npos) << first;

  // Raised again, the page reads its file anew, the chooser's value included.
  ClickTab("01First");
  EXPECT_TRUE(reporter_.configuration_errors.empty()) << reporter_.configuration_errors.front();
  EXPECT_EQ(editor.pd()->variable_text("Secret"), "new secret");
  EXPECT_EQ(editor.pd()->widget("Trace").Cget("-text"), "0xab12ef");
  testing::Screenshot("editor_first_page_again");
}

TEST_F(PrefSetupTest, AWordInAnIntegerFieldHoldsTheUserUntilFixed) {
  PrefsEditor& editor = Open();
  const std::string before = File("first.nin");
  // The Flag change comes before the failing Count row, so it has already been assigned when Count
  // fails.
  editor.pd()->widget("Flag").Call({"invoke"});  // a row before the failing one
  Type(editor.pd()->widget("Count"), "many");
  // The tab change is refused: the page stays on 01First, the page is marked as pending an error,
  // and its file is left untouched.
  ClickTab("02Second");
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_NE(failures_[0].find("many"), std::string::npos) << failures_[0];
  EXPECT_EQ(editor.notebook().Selected(), "01First");
  EXPECT_EQ(editor.errorpend(), "01First");
  EXPECT_EQ(File("first.nin"), before);  // nothing half written

  // Another tab brings the error page back, rebuilt from the pending store:
  // the rows before the failing one keep what was assigned.
  ClickTab("03Third");
  EXPECT_EQ(editor.notebook().Selected(), "01First");
  EXPECT_EQ(editor.errorpend(), std::nullopt);
  // After the rebuild, Flag keeps the 0 that was assigned, while Count shows the stored 5 again
  // instead of the word.
  EXPECT_EQ(editor.pd()->variable_text("Flag"), "0");
  EXPECT_EQ(editor.pd()->widget("Count").Call({"get"}).String(), "5");
  EXPECT_EQ(File("first.nin"), before);

  // Closing the window: refused once with the error pending, the page
  // rebuilt at the second try, and the third (all valid) ends with -1.
  Type(editor.pd()->widget("Count"), "lots");
  CloseWindow();
  // The first close attempt adds a second failure report and leaves no result.
  EXPECT_EQ(failures_.size(), 2u);
  EXPECT_EQ(editor.errorpend(), "01First");
  EXPECT_EQ(editor.result(), std::nullopt);
  CloseWindow();
  EXPECT_EQ(editor.errorpend(), std::nullopt);
  EXPECT_EQ(editor.result(), std::nullopt);
  EXPECT_EQ(editor.pd()->widget("Count").Call({"get"}).String(), "5");
  CloseWindow();
  // The close that succeeds also saves the page, so Flag = 0 reaches the file.
  EXPECT_EQ(editor.result(), kPrefSetupWindowClosed);
  EXPECT_EQ(editor.Wait(), kPrefSetupWindowClosed);
  EXPECT_TRUE(Holds(File("first.nin"), "Flag = 0"));
}

TEST_F(PrefSetupTest, EntryRowsRefuseWhatTheHostCodePageCannotStore) {
  PrefsEditor& editor = Open();
  const tk::Window name = editor.pd()->widget("Name");
  // The entry keeps "Zo" plus ë after Type, but a CJK character inserted afterwards is dropped.
  // The Secret row likewise drops ł.
  Type(name, "Zo\u00EB");
  name.Call({"insert", "end", "\u4E2D"});  // as a keystroke inserts it
  EXPECT_EQ(name.Call({"get"}).String(), "Zo\u00EB");
  const tk::Window secret = editor.pd()->widget("Secret");
  const std::string shown = secret.Call({"get"}).String();
  secret.Call({"insert", "end", "\u0142"});
  EXPECT_EQ(secret.Call({"get"}).String(), shown);
  editor.pd()->command("Save");
  EXPECT_TRUE(failures_.empty());
  // The ë is written as the single byte 0xEB, not as UTF-8.
  EXPECT_TRUE(Holds(File("first.nin"), "Name = Zo\xEB")) << File("first.nin");
}

TEST_F(PrefSetupTest, ResetOnTheFirstTabBringsBackTheStoredValues) {
  PrefsEditor& editor = Open();
  std::vector<std::string> raised;
  Type(editor.pd()->widget("Count"), "99");
  Type(editor.pd()->widget("Name"), "edited");
  const std::string before = File("first.nin");
  // Reset reloads the page from its file without saving it: the edits are lost, the file is
  // unchanged, the page list stays the same, and the reset flag is cleared again.
  editor.pd()->button(kResetButton).Call({"invoke"});
  interp().Update();
  EXPECT_EQ(editor.notebook().Selected(), "01First");
  EXPECT_EQ(editor.notebook().PageNames(), (std::vector<std::string>{"01First", "02Second", "03Third"}));
  EXPECT_EQ(editor.reset_flag(), std::nullopt);
  EXPECT_EQ(editor.pd()->widget("Count").Call({"get"}).String(), "5");
  EXPECT_EQ(editor.pd()->widget("Name").Call({"get"}).String(), "C:\\Arvel [x] $y");
  EXPECT_EQ(File("first.nin"), before);
  EXPECT_TRUE(failures_.empty());
  // Leaving the page saves again once the reset is over.
  Type(editor.pd()->widget("Count"), "6");
  ClickTab("02Second");
  EXPECT_TRUE(Holds(File("first.nin"), "Count = 6"));
}

TEST_F(PrefSetupTest, CloseButtonWithABadFieldStaysOpenWithoutPendingError) {
  PrefsEditor& editor = Open();
  Type(editor.pd()->widget("Gain"), "much");
  // Unlike a tab change, a failed Close press reports once but does not mark the page as pending,
  // and the editor stays open.
  Press(editor.pd()->button(kCloseButton));
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(editor.result(), std::nullopt);
  EXPECT_EQ(editor.errorpend(), std::nullopt);
  Type(editor.pd()->widget("Gain"), "1.50");
  // Once "1.50" is in the field, Close succeeds and the value is saved in the store's form, 1.5.
  editor.pd()->button(kCloseButton).Call({"invoke"});
  EXPECT_EQ(editor.result(), kPrefSetupClosed);
  EXPECT_TRUE(Holds(File("first.nin"), "Gain = 1.5"));
}

TEST_F(PrefSetupTest, StoreShowsDataStoredForTwoSeconds) {
  PrefsEditor& editor = Open();
  // Collects the toplevels whose path holds "datastored", the popup that Store shows.
  const auto stored_windows = [&] {
    std::vector<std::string> found;
    for (const std::string& top : testing::Toplevels()) {
      if (top.find("datastored") != std::string::npos) found.push_back(top);
    }
    return found;
  };
  Type(editor.pd()->widget("Name"), "stored");
  const auto start = std::chrono::steady_clock::now();
  editor.pd()->button(kStoreButton).Call({"invoke"});
  interp().Update();
  const std::vector<std::string> shown = stored_windows();
  ASSERT_EQ(shown.size(), 1u);
  // The popup has a fixed 200x150 geometry at +200+200, and its title and only message both read
  // kStoredMessage.
  EXPECT_EQ(interp().Call({"wm", "geometry", shown[0]}).String(), "200x150+200+200");
  EXPECT_EQ(interp().Call({"wm", "title", shown[0]}).String(), kStoredMessage);
  const std::vector<std::string> parts = testing::FindDescendants(shown[0], "Message");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(tk::Window(interp(), parts[0]).Cget("-text"), kStoredMessage);
  EXPECT_TRUE(Holds(File("first.nin"), "Name = stored"));
  testing::Screenshot("data_stored");
  // The update loop runs until the popup removes itself. At least 1.5 s must have passed, which
  // leaves some margin below the two seconds in the test's name.
  interp().WaitUntil([&] { return stored_windows().empty(); });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
}

TEST_F(PrefSetupTest, APageRaisedAgainShowsItsFileAsItIsThen) {
  PrefsEditor& editor = Open();
  ClickTab("02Second");
  EXPECT_EQ(editor.pd()->widget("Count").Call({"get"}).String(), "5");
  ClickTab("01First");
  TempDir& dir = dir_;
  // The value file is written behind the editor's back, with CRLF line ends; raising the page
  // again must read it anew.
  dir.Write("second.nin", "Count = 42\r\nLabel = from outside\r\n");
  ClickTab("02Second");
  EXPECT_EQ(editor.pd()->widget("Count").Call({"get"}).String(), "42");
  EXPECT_EQ(editor.pd()->widget("Label").Call({"get"}).String(), "from outside");
}

TEST_F(PrefSetupTest, DefinitionFilesThatCannotBeUsedAnswerWithoutShowing) {
  const std::size_t windows = testing::Toplevels().size();
  // A missing file gives kPrefSetupCannotOpen. A file that is no stream, and a page tuple with
  // three items instead of five, both give kPrefSetupCannotDecode.
  EXPECT_EQ(PrefSetup(*window_, "missing.pkl", reporter_, {.basepath = dir_.path().string()}), kPrefSetupCannotOpen);
  dir_.Write("broken.pkl", "this is no stream");
  EXPECT_EQ(PrefSetup(*window_, "broken.pkl", reporter_, {.basepath = dir_.path().string()}), kPrefSetupCannotDecode);
  StreamValue short_page = StreamValue::Dict();
  short_page.Set(B("01A"), StreamValue::Tuple({B("a.nin"), B("A"), Names({})}));
  testing::WriteDefinitions((dir_ / "short.pkl").string(), short_page);
  EXPECT_EQ(PrefSetup(*window_, "short.pkl", reporter_, {.basepath = dir_.path().string()}), kPrefSetupCannotDecode);
  // None of these failures leaves a child or a toplevel behind.
  EXPECT_EQ(interp().Call({"winfo", "children", *window_}).Strings(), std::vector<std::string>{});
  EXPECT_EQ(testing::Toplevels().size(), windows);
}

TEST_F(PrefSetupTest, PrefSetupWaitsUntilTheCloseButtonAndGivesTheHandlerBack) {
  // The caller's own close handler is installed first, so the test can check that PrefSetup puts
  // it back.
  interp().Call({"wm", "protocol", *window_, "WM_DELETE_WINDOW", tk::List{"set", "::closed", "1"}});
  const int code = PrefSetup(*window_, "defs.pkl", reporter_,
                             {.basepath = dir_.path().string(), .on_waiting = [](PrefsEditor& editor) {
                                editor.pd()->button(kCloseButton).Call({"invoke"});
                              }});
  EXPECT_EQ(code, kPrefSetupClosed);
  EXPECT_EQ(interp().Call({"winfo", "children", *window_}).Strings(), std::vector<std::string>{});
  EXPECT_EQ(interp().Call({"wm", "protocol", *window_, "WM_DELETE_WINDOW"}).Strings(),
            (std::vector<std::string>{"set", "::closed", "1"}));
}


// Numbers typed into the editor are taken by the store's own rules, so what
// is saved reads back as typed: no octal, no silent cut, nothing non-finite.
struct NumberRow {
  const char* name;
  const char* row;
  std::string typed;
  std::optional<std::string> line;  // the value file's line; none: refused
};

void PrintTo(const NumberRow& row, std::ostream* os) { *os << row.name; }

class NumberEntryTest : public PrefSetupTest, public ::testing::WithParamInterface<NumberRow> {};

// The text is typed, then Store is pressed. Accepted text must show up as the row's file line;
// refused text must give exactly one "cannot be taken" report and leave the file as it was.
TEST_P(NumberEntryTest, IsTakenAsTheStoreReadsIt) {
  const NumberRow& row = GetParam();
  PrefsEditor& editor = Open();
  const std::string before = File("first.nin");
  Type(editor.pd()->widget(row.row), row.typed);
  Press(editor.pd()->button(kStoreButton));
  if (row.line) {
    EXPECT_TRUE(failures_.empty()) << failures_.front();
    EXPECT_TRUE(Holds(File("first.nin"), *row.line)) << File("first.nin");
  } else {
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].find("cannot be taken"), std::string::npos) << failures_[0];
    EXPECT_EQ(File("first.nin"), before);
  }
}

// "010" is saved as 10, not read as octal. " -12 " loses its blanks. As a float, "1e3" is saved as
// 1000.0. "1e999", which overflows, is refused like inf and nan.
INSTANTIATE_TEST_SUITE_P(
    Rows, NumberEntryTest,
    ::testing::Values(NumberRow{"IntegerLeadingZeroIsDecimal", "Count", "010", "Count = 10"},
                      NumberRow{"IntegerLeadingZeroNine", "Count", "09", "Count = 9"},
                      NumberRow{"IntegerBlanksAround", "Count", " -12 ", "Count = -12"},
                      NumberRow{"IntegerFractionRefused", "Count", "3.9", std::nullopt},
                      NumberRow{"IntegerExponentRefused", "Count", "1e3", std::nullopt},
                      NumberRow{"IntegerHexRefused", "Count", "0x10", std::nullopt},
                      NumberRow{"FloatExponent", "Gain", "1e3", "Gain = 1000.0"},
                      NumberRow{"FloatLeadingZero", "Gain", "010", "Gain = 10.0"},
                      NumberRow{"FloatInfinityRefused", "Gain", "inf", std::nullopt},
                      NumberRow{"FloatNaNRefused", "Gain", "nan", std::nullopt},
                      NumberRow{"FloatOverflowRefused", "Gain", "1e999", std::nullopt},
                      NumberRow{"FloatHexRefused", "Gain", "0x10", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefSetupTest, HexArrowsStepInHexOrLeaveTheText) {
  PrefsEditor& editor = Open();
  const tk::Window port = editor.pd()->widget("Port");
  // The arrows step the number in hexadecimal and keep its upper-case form: 0x3F8 becomes 0x3F9,
  // then two steps down give 0x3F7.
  port.Call({"invoke", "buttonup"});
  EXPECT_EQ(port.Call({"get"}).String(), "0x3F9");
  port.Call({"invoke", "buttondown"});
  port.Call({"invoke", "buttondown"});
  EXPECT_EQ(port.Call({"get"}).String(), "0x3F7");
  Press(editor.pd()->button(kStoreButton));
  EXPECT_TRUE(failures_.empty()) << failures_.front();
  EXPECT_TRUE(Holds(File("first.nin"), "Port = 0x3F7")) << File("first.nin");
  // Text that is no hexadecimal number stays as typed.
  Type(port, "COM1");
  port.Call({"invoke", "buttonup"});
  EXPECT_EQ(port.Call({"get"}).String(), "COM1");
}

// stepped is absent when StepHex refuses the text.
struct HexStepRow {
  const char* name;
  std::string text;
  int delta;
  std::optional<std::string> stepped;
};

void PrintTo(const HexStepRow& row, std::ostream* os) { *os << row.name; }

class HexStepTest : public ::testing::TestWithParam<HexStepRow> {};

// Rows: "0X0a" minus 1 gives "0X09", keeping the capital X and the two digits. "0x0" minus 1 gives
// "-0x1". Blanks around the text are dropped. "0x" alone is refused, and so is one step past
// 0x7FFFFFFFFFFFFFFF.
TEST_P(HexStepTest, KeepsTheForm) { EXPECT_EQ(tk::StepHex(GetParam().text, GetParam().delta), GetParam().stepped); }

INSTANTIATE_TEST_SUITE_P(
    Rows, HexStepTest,
    ::testing::Values(HexStepRow{"UpperCasePrefixed", "0x3F8", 1, "0x3F9"},
                      HexStepRow{"CarryIntoALetter", "0x19", 1, "0x1A"},
                      HexStepRow{"LowerCaseStaysLower", "0xff", 1, "0x100"},
                      HexStepRow{"CapitalPrefix", "0X0a", -1, "0X09"},
                      HexStepRow{"WithoutPrefix", "3f8", 1, "3f9"},
                      HexStepRow{"DownThroughZero", "0x0", -1, "-0x1"},
                      HexStepRow{"BlanksAround", " 0x10 ", 1, "0x11"},
                      HexStepRow{"NotHex", "COM1", 1, std::nullopt},
                      HexStepRow{"PrefixOnly", "0x", 1, std::nullopt},
                      HexStepRow{"Largest", "0x7FFFFFFFFFFFFFFF", 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An enumeration row shows the item the value file will receive.
struct EnumShowRow {
  const char* name;
  StreamValue fallback;
  std::optional<std::string> file;  // the value file's line, if any
  std::string shown;
  std::string stored;
};

void PrintTo(const EnumShowRow& row, std::ostream* os) { *os << row.name; }

class EnumShowTest : public PrefSetupTest, public ::testing::WithParamInterface<EnumShowRow> {};

// Each row writes its own one-page definitions, and writes a value file only when the row has one.
// The menu must show the item that Store then writes.
TEST_P(EnumShowTest, MenuShowsWhatWillBeStored) {
  const EnumShowRow& row = GetParam();
  StreamValue all = StreamValue::Dict();
  all.Set(B("01E"), PageOf("enum.nin", "E", Names({"Style"}), Dict({{"Style", Names({"zero", "one", "two", "three"})}}),
                           Dict({{"Style", Def("enum", row.fallback, "Trace style")}})));
  testing::WriteDefinitions((dir_ / "enum.pkl").string(), all);
  if (row.file) dir_.Write("enum.nin", *row.file + "\r\n");
  editor_ = std::make_unique<PrefsEditor>(*window_, "enum.pkl", reporter_,
                                          PrefSetupOptions{.basepath = dir_.path().string()});
  ASSERT_EQ(editor_->Load(), 0);
  editor_->Show();
  interp().Update();
  EXPECT_EQ(editor_->pd()->widget("Style").Cget("-text"), row.shown);
  Press(editor_->pd()->button(kStoreButton));
  EXPECT_TRUE(failures_.empty()) << failures_.front();
  EXPECT_TRUE(Holds(File("enum.nin"), "Style = " + row.stored)) << File("enum.nin");
}

// With four items, a fallback of -1 counts from the end to "three", and "-2" in the file gives
// "two". Digits in the file such as "1" are positions, giving "one". "seven" matches neither and
// keeps "zero", which is also what gets stored.
INSTANTIATE_TEST_SUITE_P(
    Rows, EnumShowTest,
    ::testing::Values(EnumShowRow{"NegativeDefaultCountsFromTheEnd", I(-1), std::nullopt, "three", "three"},
                      EnumShowRow{"NegativeTextInTheFile", I(0), "Style = -2", "two", "two"},
                      EnumShowRow{"DigitsInTheFileArePositions", I(0), "Style = 1", "one", "one"},
                      EnumShowRow{"ItemInTheFile", I(0), "Style = two", "two", "two"},
                      EnumShowRow{"NeitherKeepsTheFirstItem", B("seven"), std::nullopt, "zero", "zero"}),
    [](const auto& info) { return std::string(info.param.name); });

// The three buttons show their whole labels at every page width the
// editor's window can take.
TEST_F(PrefSetupTest, ButtonsFitTheirLabelsAtEveryWidth) {
  PrefsEditor& editor = Open();
  testing::Screenshot("editor_buttons");
  // At each width, the laid-out width of every button must reach its requested width, so its label
  // is not cut off.
  for (const int width : {800, 600, 300}) {
    interp().Call({"wm", "geometry", *window_, std::to_string(width) + "x700"});
    interp().Update();
    for (const char* label : {kStoreButton, kResetButton, kCloseButton}) {
      const tk::Window button = editor.pd()->button(label);
      EXPECT_GE(interp().Call({"winfo", "width", button}).Int(), interp().Call({"winfo", "reqwidth", button}).Int())
          << label << " clipped with the window " << width << " px wide";
    }
  }
}

// After a failed STORE the report shows the message, not only the end of
// the details: the latest message is in view, at the top unless the text
// ends before the window does.
TEST_F(PrefSetupTest, FailedStoreReportShowsItsMessage) {
  PrefsEditor& editor = Open();
  // The report's text widget; the search goes backwards from the end, so it finds the latest copy
  // of the message.
  const std::string text = std::string(tk::ReportWindowPath()) + ".text";
  for (const char* word : {"one", "two", "three"}) {
    Type(editor.pd()->widget("Count"), word);
    Press(editor.pd()->button(kStoreButton));
    const std::string message = failures_.back();
    const std::string found = interp().Call({text, "search", "-backwards", message, "end"}).String();
    ASSERT_FALSE(found.empty()) << message;
    // A non-empty bbox means the found index is on screen.
    EXPECT_FALSE(interp().Call({text, "bbox", found}).Strings().empty()) << "\"" << message << "\" out of view";
    // @0,0 is the first visible index, and the second yview fraction is 1.0 when the end of the
    // text is in view.
    const std::string top = interp().Call({text, "index", "@0,0"}).String();
    const bool at_top = interp().Call({text, "compare", top, "==", found + " linestart"}).Int() != 0;
    const bool at_end = interp().Call({text, "yview"}).Elements().at(1).Double() >= 1.0;
    EXPECT_TRUE(at_top || at_end) << word;
  }
}

}  // namespace
}  // namespace vantrel::prefs
