// A callback that fails on a real click: the report window shows it and the
// event loop goes on.

#include "tk/report.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/gui_harness.h"
#include "tk/message_dialog.h"
#include "tk/variable.h"

namespace vantrel::tk {
namespace {

using testing::DialogDriver;
using testing::GuiTest;
using testing::ScriptedResponder;

class ReportTest : public GuiTest {
 protected:
  // The report window is destroyed after each test, so a report shown in one test does not carry
  // over into the next.
  void TearDown() override {
    Window(interp(), ReportWindowPath()).Destroy();
    GuiTest::TearDown();
  }
};

TEST_F(ReportTest, FailingButtonCommandIsReportedAndTheDialogStillAnswers) {
  std::vector<FailureReport> reports;
  ScopedFailureObserver observer([&reports](const FailureReport& report) { reports.push_back(report); });
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    // The path matches the button created under the dialog's main area below, before the dialog is
    // activated.
    const Window failing(d.toplevel().interp(), d.parts().main_area + ".failing");
    // The user clicks the failing button, then answers the dialog.
    d.toplevel().interp().Call({"event", "generate", failing, "<Enter>", "-x", 3, "-y", 3});
    d.toplevel().interp().Call({"event", "generate", failing, "<ButtonPress-1>", "-x", 3, "-y", 3});
    d.toplevel().interp().Call({"event", "generate", failing, "<ButtonRelease-1>", "-x", 3, "-y", 3});
    d.Press("OK");
  });
  MessageDialog dialog(MainWindow(), {.title = "With a failing button"});
  // The command throws a C++ exception with a Windows path as its message. The path has to come
  // through unchanged in the report.
  CommandHandle fails = interp().CreateCommand(interp().UniqueCommandName("fails"), [](const CommandArgs&) {
    throw std::runtime_error("Cannot read C:\\Arvel\\CLIENTS\\C1\\CLIENT.");
  });
  // The command name is wrapped in a list so that -command gets a single-word script.
  interp().Call({"button", dialog.main_area().path() + ".failing", "-text", "Fail", "-command", List{fails.name()}});
  interp().Call({"pack", dialog.main_area().path() + ".failing"});
  // The failure inside the click does not stop the dialog's own wait from answering OK.
  EXPECT_EQ(dialog.Activate(), "OK");
  // Tk reports background errors from an idle callback.
  interp().Update();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, "Cannot read C:\\Arvel\\CLIENTS\\C1\\CLIENT.");
  // The trace details name the Tcl command that failed.
  EXPECT_NE(reports[0].details.find(fails.name()), std::string::npos) << reports[0].details;
  const Window report(interp(), ReportWindowPath());
  ASSERT_TRUE(report.Exists());
  EXPECT_EQ(interp().Call({"wm", "title", report}).String(), "Failure report");
  // An empty transient setting means the report window is not tied to the dialog or to any other
  // window.
  EXPECT_EQ(interp().Call({"wm", "transient", report}).String(), "");
  testing::Screenshot("failure_report");
}

TEST_F(ReportTest, FailingBindingScriptIsReportedAndLaterEventsStillRun) {
  std::vector<std::string> messages;
  ScopedFailureObserver observer([&messages](const FailureReport& report) { messages.push_back(report.message); });
  const Window frame = MainWindow().NewChild("target");
  interp().Call({"frame", frame, "-width", 50, "-height", 50});
  interp().Call({"pack", frame});
  interp().Update();
  Variable after_failure(interp(), 0);
  interp().Call({"bind", frame, "<ButtonPress-3>", List{"error", "bound script failed"}});
  // "-when tail" queues the event at the end of Tk's event queue instead of handling it at once.
  // The failing binding then runs from the event loop, like a real click.
  interp().Call({"event", "generate", frame, "<ButtonPress-3>", "-x", 5, "-y", 5, "-when", "tail"});
  // The timer is set up after the failure is queued. It has to fire in order to end the wait,
  // which shows that the loop kept running after the failure.
  interp().Call({"after", 30, List{"set", after_failure.name(), 1}});
  interp().WaitUntil([&after_failure] { return after_failure.Get() == "1"; });
  EXPECT_EQ(messages, (std::vector<std::string>{"bound script failed"}));
}

TEST_F(ReportTest, ReportWindowCanBeClosedAndComesBack) {
  ReportFailure(interp(), {"first", ""});
  const Window report(interp(), ReportWindowPath());
  // The report's Close button is invoked directly, and the window is gone afterwards.
  interp().Call({std::string(ReportWindowPath()) + ".close", "invoke"});
  EXPECT_FALSE(report.Exists());
  ReportFailure(interp(), {"second", ""});
  // A new report builds the window again, holding only the new text.
  ASSERT_TRUE(report.Exists());
  const std::string shown = interp().Call({std::string(ReportWindowPath()) + ".text", "get", "1.0", "end"}).String();
  EXPECT_EQ(shown.find("first"), std::string::npos);
  EXPECT_NE(shown.find("second"), std::string::npos);
}

std::string ReportText(Interp& interp) {
  // The text is read from "1.0" to "end", so it covers the whole widget, including Tk's final
  // newline.
  return interp.Call({std::string(ReportWindowPath()) + ".text", "get", "1.0", "end"}).String();
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes past each match, so matches never overlap. For example, "aa" in "aaaa"
  // counts 2.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST_F(ReportTest, MessageIsShownOnceWithTheTraceAfterIt) {
  std::vector<FailureReport> reports;
  ScopedFailureObserver observer([&reports](const FailureReport& report) { reports.push_back(report); });
  CommandHandle fails = interp().CreateCommand(interp().UniqueCommandName("fails"), [](const CommandArgs&) {
    throw std::runtime_error("Cannot write C:\\Arvel\\Export\\plan.SPX");
  });
  // Running the failing command from an idle callback makes the failure reach the report through
  // the event loop.
  interp().Call({"after", "idle", List{fails.name()}});
  ASSERT_TRUE(testing::PollUntil([&reports] { return !reports.empty(); }));
  // The trace repeats the message at its start; the window must not.
  ASSERT_EQ(reports[0].details.rfind(reports[0].message, 0), 0u) << reports[0].details;
  const std::string shown = ReportText(interp());
  // The message appears once even though the trace starts with it too.
  EXPECT_EQ(Occurrences(shown, "Cannot write C:\\Arvel\\Export\\plan.SPX"), 1u) << shown;
  EXPECT_EQ(Occurrences(shown, fails.name()), 1u) << shown;
}

// A long trace must not push the message out of view: each report opens
// with its message at the top, the details below it.
struct LongReportRow {
  const char* name;
  int earlier_reports;  // long reports shown before the one looked at
};

void PrintTo(const LongReportRow& row, std::ostream* os) { *os << row.name; }

// Deriving from ReportTest gives each row the same window teardown.
class LongReportTest : public ReportTest, public ::testing::WithParamInterface<LongReportRow> {};

TEST_P(LongReportTest, MessageComesFirst) {
  std::string details;
  // The 60 trace lines make each report's details long.
  for (int line = 0; line < 60; ++line) details += "    invoked from within \"level " + std::to_string(line) + "\"\n";
  for (int index = 0; index < GetParam().earlier_reports; ++index) {
    ReportFailure(interp(), {.message = "Earlier failure " + std::to_string(index), .details = details});
  }
  ReportFailure(interp(), {.message = "The value of \"How many\" cannot be taken", .details = details});
  interp().Update();
  const std::string text = std::string(ReportWindowPath()) + ".text";
  // "@0,0" is the index at the text widget's top-left pixel, meaning the first line in view. That
  // line has to be the newest message.
  const std::string top = interp().Call({text, "index", "@0,0"}).String();
  EXPECT_EQ(interp().Call({text, "get", top + " linestart", top + " lineend"}).String(),
            "The value of \"How many\" cannot be taken");
}

INSTANTIATE_TEST_SUITE_P(Rows, LongReportTest,
                         ::testing::Values(LongReportRow{"FirstReport", 0}, LongReportRow{"AppendedReport", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure inside a modal dialog: the report's Close button must work by a
// real click although the dialog held the grab, and the dialog gets the
// grab back and still answers.
TEST_F(ReportTest, CloseButtonWorksWhileADialogHoldsTheGrab) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& d) {
    // The report opens while the dialog's step is running, so the dialog still holds the grab.
    ReportFailure(interp(), {"Cannot read C:\\Arvel\\CLIENTS\\C1\\CLIENT.", ""});
    const Window report(interp(), ReportWindowPath());
    ASSERT_TRUE(report.Exists());
    // The pointer events the grab change sends arrive before the user's click.
    interp().Update();
    testing::ClickWidget(std::string(ReportWindowPath()) + ".close");
    EXPECT_TRUE(testing::PollUntil([&report] { return !report.Exists(); }));
    // After the report closes, the grab is back on the dialog's top-level window.
    EXPECT_EQ(interp().Call({"grab", "current"}).String(), d.toplevel().path());
    // The dialog's own buttons take clicks again.
    testing::ClickWidget(d.parts().buttons.front().second);
  });
  MessageDialog dialog(MainWindow(), {.title = "Holding the grab", .buttons = {"OK"}});
  EXPECT_EQ(dialog.Activate(), "OK");
}

TEST_F(ReportTest, ClosedByTheWindowManagerWhileADialogHoldsTheGrab) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& d) {
    ReportFailure(interp(), {"first", ""});
    // SendCloseRequest closes the report the way the window manager's close control would, not
    // through its Close button.
    testing::SendCloseRequest(ReportWindowPath());
    EXPECT_FALSE(Window(interp(), ReportWindowPath()).Exists());
    // Closing this way also hands the grab back to the dialog, so Press can still answer it.
    EXPECT_EQ(interp().Call({"grab", "current"}).String(), d.toplevel().path());
    d.Press("OK");
  });
  MessageDialog dialog(MainWindow(), {.title = "Holding the grab", .buttons = {"OK"}});
  EXPECT_EQ(dialog.Activate(), "OK");
}

}  // namespace
}  // namespace vantrel::tk
