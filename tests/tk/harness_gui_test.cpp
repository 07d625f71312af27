// The GUI test harness catches what would otherwise hang or pass silently:
// a dialog nobody answers, a dialog nobody expected, a step never used.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

#include "support/gui_harness.h"
#include "tk/message_dialog.h"

namespace vantrel::tk {
namespace {

using testing::DialogDriver;
using testing::GuiInterp;
using testing::GuiTest;
using testing::ScriptedResponder;
using testing::Watchdog;

// EXPECT_NONFATAL_FAILURE takes no local variables.
std::optional<std::string> g_answer;
// Set from inside the statement handed to EXPECT_NONFATAL_FAILURE and read after it, because that
// macro swallows the watchdog's failure and the test still needs to see that the watchdog ended
// the wait.
bool g_watchdog_fired = false;

class HarnessTest : public GuiTest {};

void WaitForAnUnansweredDialog() {
  // No ScriptedResponder exists here, so nothing answers the dialog and only the watchdog can end
  // Activate.
  Watchdog watchdog(300);
  MessageDialog dialog(GuiInterp().Root(), {.title = "Nobody answers"});
  g_answer = dialog.Activate();
  g_watchdog_fired = watchdog.fired();
}

TEST_F(HarnessTest, WatchdogEndsADialogNobodyAnswersAndFailsTheTest) {
  // Seeded with a value so the nullopt check below proves that Activate really wrote its answer.
  g_answer = "unchanged";
  EXPECT_NONFATAL_FAILURE(WaitForAnUnansweredDialog(), "watchdog");
  EXPECT_TRUE(g_watchdog_fired);
  EXPECT_EQ(g_answer, std::nullopt);
}

void OpenAnUnexpectedDialog() {
  ScriptedResponder responder;  // no steps
  MessageDialog dialog(GuiInterp().Root(), {.title = "Surprise"});
  // The failure message names the dialog by its title, which is the text the test matches.
  g_answer = dialog.Activate();
}

TEST_F(HarnessTest, UnexpectedDialogFailsTheTestAndIsClosed) {
  g_answer = "unchanged";
  EXPECT_NONFATAL_FAILURE(OpenAnUnexpectedDialog(), "unexpected dialog \"Surprise\"");
  EXPECT_EQ(g_answer, std::nullopt);
}

void LeaveAStepUnused() {
  ScriptedResponder responder;
  // No dialog follows, so the unused step can only be reported when the responder is destroyed at
  // the end of this function.
  responder.Then([](DialogDriver& d) { d.Press("OK"); });
}

TEST_F(HarnessTest, StepNeverUsedFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(LeaveAStepUnused(), "never ran");
}

void PressAMissingButton() {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& d) {
    d.Press("Maybe");
    // The step goes on after the failed press, so "OK" still answers, as the check of g_answer
    // shows.
    d.Press("OK");
  });
  MessageDialog dialog(GuiInterp().Root(), {.title = "Two answers"});
  g_answer = dialog.Activate();
}

TEST_F(HarnessTest, PressingAButtonThatIsNotThereFails) {
  EXPECT_NONFATAL_FAILURE(PressAMissingButton(), "no button labelled \"Maybe\"");
  EXPECT_EQ(g_answer, "OK");
}

}  // namespace
}  // namespace vantrel::tk
