#pragma once
// Driving the real Tk widgets in tests, under a virtual X server.
//
// - GuiInterp(): the one interpreter of the test program (root withdrawn,
//   `tk scaling` pinned to 96 dpi so point sizes give the same pixels
//   everywhere).
// - GuiTest: a fixture with a watchdog and a clean slate after each test.
// - ScriptedResponder: answers the modal dialogs of the code under test, one
//   step per dialog, in the order they open, by acting on their widgets
//   through a DialogDriver (press a button by its label, type into the
//   entry, click list lines, close the window as the window manager would).
// - Watchdog: a Tcl timer that fails the test and destroys every dialog
//   still open, so that a dialog nobody answers cannot hang the run.
// - FakeNativeDialogs: scripted answers for the file, message and colour
//   dialogs, with the requests recorded.
//
// Typical use:
//   TEST_F(MessageDialogTest, AnswersThePressedLabel) {
//     ScriptedResponder responder;
//     responder.Then([](DialogDriver& d) { d.Press("No"); });
//     tk::MessageDialog dialog(Root(), {.title = "t", .buttons = {"Yes", "No"}});
//     EXPECT_EQ(dialog.Activate(), "No");
//   }

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/interp.h"
#include "tk/modal.h"
#include "tk/native_dialogs.h"
#include "tk/window.h"

namespace vantrel::testing {

// The interpreter of this test program, made at first use. Fails the
// calling test (and aborts it) when there is no display.
tk::Interp& GuiInterp();

// The top-level windows below "." that exist now, in stacking order.
std::vector<std::string> Toplevels();

// All descendants of `path` (depth first) whose window class is `window_class`.
std::vector<std::string> FindDescendants(const std::string& path, const std::string& window_class);

// The font Tk set the widget `path` in when it made it, before it applied the
// options of the call that made it (and loaded that font whatever the call
// named): the option database's font for the widget, else the widget's own
// default ("TkDefaultFont" for labels and buttons).
std::string StartingFont(const std::string& path);

// Writes a screenshot of the whole virtual screen to
// $VANTREL_SCREENSHOT_DIR/<name>.png when that variable is set; does
// nothing otherwise. For looking at, never for asserting.
void Screenshot(const std::string& name);

// The top-level window below "." titled `title`, or "" when there is none.
std::string FindToplevel(const std::string& title);

// Sends the window manager's close request (WM_DELETE_WINDOW) to the
// top-level window `toplevel`, as its close box does, and handles it before
// returning.
void SendCloseRequest(const std::string& toplevel);

// A real click on any widget: pointer enters, button 1 goes down and up over
// its middle. Tk's grab rules apply as to a user's click.
void ClickWidget(const std::string& path);

// Processes events until `done` answers true or `timeout_ms` has passed;
// whether `done` answered true. For conditions that need a round trip
// through the X server or the window manager.
bool PollUntil(const std::function<bool()>& done, int timeout_ms = 5000);

// A timer that, unless cancelled first, fails the current test after
// `milliseconds` and destroys every top-level window below "." (ending any
// modal wait), then keeps doing so every two seconds.
class Watchdog {
 public:
  explicit Watchdog(int milliseconds);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool fired() const { return fired_; }

 private:
  void Arm(int milliseconds);
  void Fire();
  tk::CommandHandle command_;
  std::string timer_;
  bool fired_ = false;
};

// Acts on one dialog's real widgets.
class DialogDriver {
 public:
  explicit DialogDriver(tk::DialogParts parts);

  const tk::DialogParts& parts() const { return parts_; }
  tk::Window toplevel() const;

  std::string Title() const;
  std::string Text() const;                       // the message label's text
  std::vector<std::string> ButtonLabels() const;  // as the buttons show them, in order
  std::string DefaultButton() const;              // the button drawn as default ("" for none)

  // Invokes the button with this label (its command runs as on a click).
  void Press(const std::string& label);
  // A real click: pointer enters, button 1 goes down and up over it.
  void Click(const std::string& label);
  // Pointer events on the button with this label.
  void Enter(const std::string& label);
  void Leave(const std::string& label);
  void MouseDown(const std::string& label, int mouse_button);
  // The Return key, with the keyboard focus forced into the dialog.
  void PressReturn();
  // Sends the window manager's close request (WM_DELETE_WINDOW) to the dialog.
  void Close();

  // The prompt's entry: typing inserts each character as a key press does
  // (so the entry's checks run); Clear empties it the same way.
  void Type(const std::string& text);
  void ClearEntry();
  std::string EntryText() const;

  // The selection list: lines as shown, the selection, and real clicks on a
  // line (with Shift or Control held when asked).
  std::vector<std::string> Lines() const;
  std::vector<int> SelectedLines() const;
  enum class Modifier { kNone, kShift, kControl };
  void ClickLine(int line, Modifier modifier = Modifier::kNone);
  void DoubleClickLine(int line);

 private:
  tk::Interp& interp() const { return *parts_.interp; }
  std::string ButtonPath(const std::string& label) const;
  void PointerEvent(const std::string& path, const std::string& event, int x, int y, int state = 0);
  tk::DialogParts parts_;
};

// Answers modal dialogs with scripted steps, one per dialog, in order. A
// dialog that opens when no step is left fails the test and is closed. On
// destruction, steps never used fail the test; the previous responder comes
// back.
class ScriptedResponder {
 public:
  ScriptedResponder();
  ~ScriptedResponder();
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  ScriptedResponder& Then(std::function<void(DialogDriver&)> step);
  // Titles of the dialogs seen so far, in order.
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  void Respond(const tk::DialogParts& parts);
  std::deque<std::function<void(DialogDriver&)>> steps_;
  std::vector<std::string> seen_;
  tk::ModalResponder previous_;
};

// Scripted native dialogs. Each call takes the next queued answer of its kind
// (a call with none queued fails the test and answers as a cancel) and
// records the request.
class FakeNativeDialogs : public tk::NativeDialogs {
 public:
  std::deque<std::optional<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  std::deque<std::string> message_answers;
  std::deque<std::optional<std::string>> color_answers;

  std::vector<tk::FileDialogRequest> open_requests;
  std::vector<tk::FileDialogRequest> save_requests;
  std::vector<tk::MessageBoxRequest> message_requests;
  std::vector<tk::ColorRequest> color_requests;

  std::optional<std::string> OpenFile(tk::Window parent, const tk::FileDialogRequest& request) override;
  std::optional<std::string> SaveFile(tk::Window parent, const tk::FileDialogRequest& request) override;
  std::string ShowMessageBox(tk::Window parent, const tk::MessageBoxRequest& request) override;
  std::optional<std::string> ChooseColor(tk::Window parent, const tk::ColorRequest& request) override;
};

// Fixture for tests on real widgets: the interpreter, a watchdog of
// `watchdog_ms()` (20 s), and after each test no responder, no grab and no
// top-level window left over (leftovers fail the test and are destroyed).
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual int watchdog_ms() const { return 20000; }

  tk::Interp& interp() { return GuiInterp(); }
  tk::Window Root() { return GuiInterp().Root(); }
  // A shown top-level window to act as a dialog's parent (like the utility's
  // main window), destroyed after the test.
  tk::Window MainWindow();

 private:
  std::optional<Watchdog> watchdog_;
  std::optional<std::string> main_window_;
};

}  // namespace vantrel::testing
