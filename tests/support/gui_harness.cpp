/*
 * Drives a Tk interface from tests through one shared interpreter, made on first use, which every
 * helper here reaches through GuiInterp. Free helpers find windows, read fonts, take screenshots,
 * synthesize pointer events and close requests, and spin the event loop until a condition holds. A
 * Watchdog uses a Tcl after timer to report and tear down a test that stays blocked. DialogDriver
 * works on the widget paths of one dialog; ScriptedResponder installs itself as the modal
 * responder and hands each dialog that appears to the next queued step, in order.
 * FakeNativeDialogs records each native dialog request and answers from queues. GuiTest arms the
 * watchdog per test and, in TearDown, fails on leftover grabs and shown windows.
 */
#include "support/gui_harness.h"

#include <tcl.h>
#include <tk.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/process.h"

namespace vantrel::testing {
namespace {

// One UTF-8 character per element.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    // Length comes from the lead byte alone: for "aé", 'a' (0x61) gives 1 and 0xC3 gives 2, so the
    // result is {"a", "é"}. A stray continuation byte counts as a one-byte element, and a sequence
    // cut short at the end yields the bytes that remain, since substr clamps.
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

tk::Interp& GuiInterp() {
  // Made once and never deleted: tearing Tk down during static destruction
  // would race Tcl's own exit handlers.
  static tk::Interp* interp = [] {
    // Xvfb now and then drops a new connection when another client has just
    // hung up; a later try gets through.
    for (int attempt = 1;; ++attempt) {
      try {
        auto* made = new tk::Interp(tk::InterpOptions{.app_name = "vantrel_test"});
        // Points to pixels as on a 96 dpi screen, on every machine.
        made->Call({"tk", "scaling", 96.0 / 72.0});
        return made;
      } catch (const tk::TclError& error) {
        // Up to five attempts, 100 ms apart, and only while DISPLAY is set; without a display no
        // retry can help, so the process ends with status 1 instead of every test failing on its
        // own.
        if (attempt < 5 && std::getenv("DISPLAY") != nullptr) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          continue;
        }
        std::fprintf(stderr, "cannot start Tk (%s); run GUI tests under xvfb-run\n", error.what());
        std::exit(1);
      }
    }
  }();
  return *interp;
}

// Only direct children of the root are examined, and of those only the ones that are their own
// toplevel, so ordinary widgets packed into "." are skipped.
std::vector<std::string> Toplevels() {
  tk::Interp& in = GuiInterp();
  std::vector<std::string> out;
  for (const std::string& child : in.Call({"winfo", "children", "."}).Strings()) {
    if (in.Call({"winfo", "toplevel", child}).String() == child) out.push_back(child);
  }
  return out;
}

// Depth-first: each match is listed before the matches below it, and path itself is never tested.
// The class must match exactly, as in "Button".
std::vector<std::string> FindDescendants(const std::string& path, const std::string& window_class) {
  tk::Interp& in = GuiInterp();
  std::vector<std::string> out;
  for (const std::string& child : in.Call({"winfo", "children", path}).Strings()) {
    if (in.Call({"winfo", "class", child}).String() == window_class) out.push_back(child);
    for (const std::string& below : FindDescendants(child, window_class)) out.push_back(below);
  }
  return out;
}

// Gives the font a widget starts with: an option-database entry for its path wins, otherwise the
// class default, which is element 3 of the five-element configure list; the current value (element
// 4) is not used.
std::string StartingFont(const std::string& path) {
  tk::Interp& in = GuiInterp();
  const std::string from_database = in.Call({"option", "get", path, "font", "Font"}).String();
  if (!from_database.empty()) return from_database;
  // {name dbName dbClass default current}
  return in.Call({path, "configure", "-font"}).Strings().at(3);
}

void Screenshot(const std::string& name) {
  const char* folder = std::getenv("VANTREL_SCREENSHOT_DIR");
  // Screenshots are off when the variable is unset or empty.
  if (!folder || !*folder) return;
  // Runs pending redraws first so the capture shows the current state.
  GuiInterp().Update();
  const std::string target = std::string(folder) + "/" + name + ".png";
  const ProcessResult result =
      RunProcess({"/bin/sh", "-c", "xwd -root -display \"$DISPLAY\" | convert xwd:- \"png:$1\"", "sh", target});
  if (result.exit_code != 0) std::fprintf(stderr, "screenshot failed: %s\n", result.err.c_str());
}

// Returns the first toplevel with exactly this title, or "" when none matches.
std::string FindToplevel(const std::string& title) {
  for (const std::string& top : Toplevels()) {
    if (GuiInterp().Call({"wm", "title", top}).String() == title) return top;
  }
  return "";
}

void SendCloseRequest(const std::string& toplevel) {
  tk::Interp& in = GuiInterp();
  Tcl_Interp* raw = in.raw();
  Tk_Window window = Tk_NameToWindow(raw, toplevel.c_str(), Tk_MainWindow(raw));
  if (!window) {
    ADD_FAILURE() << "cannot close " << toplevel << ": no such window";
    return;
  }
  // The close request goes to the wrapper window, where a window manager
  // would send it.
  const std::string frame = in.Call({"wm", "frame", toplevel}).String();
  XEvent event{};
  event.xclient.type = ClientMessage;
  // wm frame gives a hexadecimal id such as "0x1a00004"; strtoul with base 16 accepts the 0x
  // prefix.
  event.xclient.window = std::strtoul(frame.c_str(), nullptr, 16);
  event.xclient.message_type = Tk_InternAtom(window, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(Tk_InternAtom(window, "WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(Tk_Display(window), event.xclient.window, False, NoEventMask, &event);
  // Once the server has answered, the request is in our own queue.
  XSync(Tk_Display(window), False);
  // Runs the queued event, so the window's WM_DELETE_WINDOW handler has run by the time this
  // returns.
  in.Update();
}

void ClickWidget(const std::string& path) {
  tk::Interp& in = GuiInterp();
  // Lays out pending geometry so winfo width and height give the real size; a 120×30 widget is
  // then hit at (60, 15).
  in.UpdateIdleTasks();
  const auto x = in.Call({"winfo", "width", path}).Int() / 2;
  const auto y = in.Call({"winfo", "height", path}).Int() / 2;
  // Enter comes before the press and release so that they land on a widget the pointer is over, as
  // in a real click.
  for (const char* event : {"<Enter>", "<ButtonPress-1>", "<ButtonRelease-1>"}) {
    in.Call({"event", "generate", path, event, "-x", x, "-y", y});
  }
}

// done is checked before the deadline, so a condition already true returns true at once, and a
// timeout of 0 gives one check. Each round drains every pending event without blocking, then
// sleeps 2 ms instead of spinning.
bool PollUntil(const std::function<bool()>& done, int timeout_ms) {
  tk::Interp& in = GuiInterp();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    while (in.DoOneEvent(tk::EventWait::kDontWait)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// --- Watchdog ---------------------------------------------------------------

Watchdog::Watchdog(int milliseconds) {
  tk::Interp& in = GuiInterp();
  // The unique name keeps this command from replacing another one, including another watchdog's;
  // the after timer calls Fire by that name.
  command_ = in.CreateCommand(in.UniqueCommandName("watchdog"), [this](const tk::CommandArgs&) { Fire(); });
  Arm(milliseconds);
}

Watchdog::~Watchdog() {
  // Cancels the pending timer so it cannot call Fire after this object is gone.
  if (!timer_.empty()) GuiInterp().Call({"after", "cancel", timer_});
}

void Watchdog::Arm(int milliseconds) {
  // Wrapping the name in a one-element list quotes it as a single word. The id returned by after
  // is kept for cancelling.
  timer_ = GuiInterp().Call({"after", milliseconds, tk::List{command_.name()}}).String();
}

void Watchdog::Fire() {
  // The timer has just run, so its id no longer names anything to cancel.
  timer_.clear();
  fired_ = true;
  tk::Interp& in = GuiInterp();
  std::string open;
  for (const std::string& top : Toplevels()) open += " " + top + " (" + in.Call({"wm", "title", top}).String() + ")";
  ADD_FAILURE() << "watchdog: the test was still waiting; open windows:" << open;
  // Tk's own dialogs wait on these variables rather than on their window.
  for (const char* name : {"selectFilePath", "button"}) {
    // Errors are ignored so the remaining cleanup still runs.
    try {
      in.Call({"set", std::string("::tk::Priv(") + name + ")", ""});
    } catch (const tk::TclError&) {
    }
  }
  for (const std::string& top : Toplevels()) {
    try {
      in.Call({"destroy", top});
    } catch (const tk::TclError&) {
    }
  }
  // If the test is still blocked after its windows are gone, it fires again in 2 s, reporting and
  // cleaning up once more.
  Arm(2000);
}

// --- DialogDriver -----------------------------------------------------------

DialogDriver::DialogDriver(tk::DialogParts parts) : parts_(std::move(parts)) {}

tk::Window DialogDriver::toplevel() const { return tk::Window(interp(), parts_.toplevel); }

std::string DialogDriver::Title() const { return interp().Call({"wm", "title", parts_.toplevel}).String(); }

std::string DialogDriver::Text() const { return interp().Call({parts_.message, "cget", "-text"}).String(); }

std::vector<std::string> DialogDriver::ButtonLabels() const {
  std::vector<std::string> out;
  // Reads each button's current -text rather than the stored label, so text changed after creation
  // shows up.
  for (const auto& [label, path] : parts_.buttons) out.push_back(interp().Call({path, "cget", "-text"}).String());
  return out;
}

std::string DialogDriver::DefaultButton() const {
  for (const auto& [label, path] : parts_.buttons) {
    // A button configured with -default active is the dialog's default; "" comes back when no
    // button is.
    if (interp().Call({path, "cget", "-default"}).String() == "active") {
      return interp().Call({path, "cget", "-text"}).String();
    }
  }
  return "";
}

// Matches on the current text. When nothing matches, it records a failure and returns "", which
// callers treat as a no-op, so the test fails without a Tcl error.
std::string DialogDriver::ButtonPath(const std::string& label) const {
  for (const auto& [known, path] : parts_.buttons) {
    if (interp().Call({path, "cget", "-text"}).String() == label) return path;
  }
  ADD_FAILURE() << "no button labelled \"" << label << "\" in " << parts_.toplevel;
  return "";
}

void DialogDriver::Press(const std::string& label) {
  const std::string path = ButtonPath(label);
  // invoke runs the button's command directly, with no pointer events or bindings, unlike Click.
  if (!path.empty()) interp().Call({path, "invoke"});
}

void DialogDriver::PointerEvent(const std::string& path, const std::string& event, int x, int y, int state) {
  // state is the X modifier mask that bindings see, for example 1 for Shift, 4 for Control and
  // 0x100 for button 1 held.
  interp().Call({"event", "generate", path, event, "-x", x, "-y", y, "-state", state});
}

void DialogDriver::Click(const std::string& label) {
  const std::string path = ButtonPath(label);
  if (path.empty()) return;
  interp().UpdateIdleTasks();
  const auto x = interp().Call({"winfo", "width", path}).Int() / 2;
  const auto y = interp().Call({"winfo", "height", path}).Int() / 2;
  PointerEvent(path, "<Enter>", static_cast<int>(x), static_cast<int>(y));
  PointerEvent(path, "<ButtonPress-1>", static_cast<int>(x), static_cast<int>(y));
  PointerEvent(path, "<ButtonRelease-1>", static_cast<int>(x), static_cast<int>(y));
}

void DialogDriver::Enter(const std::string& label) {
  const std::string path = ButtonPath(label);
  // (5, 5) lies inside the widget's top-left corner; Leave uses (-5, -5), outside it.
  if (!path.empty()) PointerEvent(path, "<Enter>", 5, 5);
}

void DialogDriver::Leave(const std::string& label) {
  const std::string path = ButtonPath(label);
  if (!path.empty()) PointerEvent(path, "<Leave>", -5, -5);
}

void DialogDriver::MouseDown(const std::string& label, int mouse_button) {
  const std::string path = ButtonPath(label);
  // Sends only the press, with no release to follow.
  if (!path.empty()) PointerEvent(path, "<ButtonPress-" + std::to_string(mouse_button) + ">", 5, 5);
}

void DialogDriver::PressReturn() {
  // Key events go to the entry when the dialog has one, otherwise to the toplevel. Focus is forced
  // first so focus-dependent bindings see the target.
  std::string target = !parts_.entry.empty() ? parts_.entry : parts_.toplevel;
  interp().Call({"focus", "-force", target});
  interp().Call({"event", "generate", target, "<KeyPress-Return>"});
}

void DialogDriver::Close() {
  Tcl_Interp* raw = interp().raw();
  Tk_Window main_window = Tk_MainWindow(raw);
  Tk_Window window = Tk_NameToWindow(raw, parts_.toplevel.c_str(), main_window);
  if (!window) {
    ADD_FAILURE() << "cannot close " << parts_.toplevel << ": no such window";
    return;
  }
  // The close request goes to the wrapper window, where a window manager
  // would send it.
  const std::string frame = interp().Call({"wm", "frame", parts_.toplevel}).String();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(frame.c_str(), nullptr, 16);
  event.xclient.message_type = Tk_InternAtom(window, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(Tk_InternAtom(window, "WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(Tk_Display(window), event.xclient.window, False, NoEventMask, &event);
  // Only flushes: unlike SendCloseRequest it neither waits for the server nor runs the event loop,
  // so the dialog's handler runs when events are next processed.
  XFlush(Tk_Display(window));
}

void DialogDriver::Type(const std::string& text) {
  if (parts_.entry.empty()) {
    ADD_FAILURE() << parts_.toplevel << " has no entry to type into";
    return;
  }
  interp().Call({"focus", "-force", parts_.entry});
  // What Tk's own key binding does with the character of a key press.
  for (const std::string& character : Characters(text)) interp().Call({"tk::EntryInsert", parts_.entry, character});
}

void DialogDriver::ClearEntry() {
  // Without an entry this does nothing, whereas Type records a failure.
  if (!parts_.entry.empty()) interp().Call({parts_.entry, "delete", 0, "end"});
}

std::string DialogDriver::EntryText() const {
  if (parts_.entry.empty()) return "";
  return interp().Call({parts_.entry, "get"}).String();
}

std::vector<std::string> DialogDriver::Lines() const {
  if (parts_.listbox.empty()) return {};
  return interp().Call({parts_.listbox, "get", 0, "end"}).Strings();
}

std::vector<int> DialogDriver::SelectedLines() const {
  std::vector<int> out;
  if (parts_.listbox.empty()) return out;
  // curselection lists the selected indices in ascending order.
  for (const tk::Obj& index : interp().Call({parts_.listbox, "curselection"}).Elements()) {
    out.push_back(static_cast<int>(index.Int()));
  }
  return out;
}

void DialogDriver::ClickLine(int line, Modifier modifier) {
  if (parts_.listbox.empty()) {
    ADD_FAILURE() << parts_.toplevel << " has no list";
    return;
  }
  // see scrolls the line into view, and the idle update finishes the layout so that bbox reports
  // its place.
  interp().Call({parts_.listbox, "see", line});
  interp().UpdateIdleTasks();
  const std::vector<tk::Obj> box = interp().Call({parts_.listbox, "bbox", line}).Elements();
  // bbox returns {x y width height}, or nothing when the line is not visible.
  if (box.size() != 4) {
    ADD_FAILURE() << "line " << line << " of " << parts_.listbox << " is not visible";
    return;
  }
  // Aims at the centre: box {2 20 196 18} gives x = 2 + 98 = 100 and y = 20 + 9 = 29.
  const int x = static_cast<int>(box[0].Int() + box[2].Int() / 2);
  const int y = static_cast<int>(box[1].Int() + box[3].Int() / 2);
  const int state = modifier == Modifier::kShift ? 1 : modifier == Modifier::kControl ? 4 : 0;
  PointerEvent(parts_.listbox, "<ButtonPress-1>", x, y, state);
  // The release carries 0x100 as well, since button 1 was still down when it happened.
  PointerEvent(parts_.listbox, "<ButtonRelease-1>", x, y, state | 0x100);
}

void DialogDriver::DoubleClickLine(int line) {
  ClickLine(line);
  // Two full clicks on the same line, with no other events between them.
  ClickLine(line);
}

// --- ScriptedResponder ------------------------------------------------------

ScriptedResponder::ScriptedResponder() {
  // Keeps the responder it replaces so that the destructor can put it back.
  previous_ = tk::SetModalResponder([this](const tk::DialogParts& parts) { Respond(parts); });
}

ScriptedResponder::~ScriptedResponder() {
  // Restores the earlier responder before checking that every queued step ran.
  tk::SetModalResponder(std::move(previous_));
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " scripted dialog step(s) never ran";
}

ScriptedResponder& ScriptedResponder::Then(std::function<void(DialogDriver&)> step) {
  steps_.push_back(std::move(step));
  return *this;
}

void ScriptedResponder::Respond(const tk::DialogParts& parts) {
  DialogDriver driver(parts);
  // Every dialog's title is recorded, the unexpected ones included.
  seen_.push_back(driver.Title());
  if (steps_.empty()) {
    ADD_FAILURE() << "unexpected dialog \"" << driver.Title() << "\" (" << parts.toplevel << ")";
    // With no step left, the test fails and the dialog is asked to close instead of being left
    // open.
    driver.Close();
    return;
  }
  // The step is taken off the queue before it runs, so a dialog it opens itself gets the next
  // step, not this one.
  auto step = std::move(steps_.front());
  steps_.pop_front();
  step(driver);
}

// --- FakeNativeDialogs ------------------------------------------------------

namespace {

template <typename T>
T Next(std::deque<T>& answers, const char* kind, T fallback) {
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected " << kind << " dialog";
    return fallback;
  }
  T answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> FakeNativeDialogs::OpenFile(tk::Window, const tk::FileDialogRequest& request) {
  // The request is recorded even when no answer is queued.
  open_requests.push_back(request);
  // With no answer queued, this behaves as a cancelled dialog; the message box falls back to
  // "cancel".
  return Next<std::optional<std::string>>(open_answers, "open-file", std::nullopt);
}

std::optional<std::string> FakeNativeDialogs::SaveFile(tk::Window, const tk::FileDialogRequest& request) {
  save_requests.push_back(request);
  return Next<std::optional<std::string>>(save_answers, "save-file", std::nullopt);
}

std::string FakeNativeDialogs::ShowMessageBox(tk::Window, const tk::MessageBoxRequest& request) {
  message_requests.push_back(request);
  return Next<std::string>(message_answers, "message box", "cancel");
}

std::optional<std::string> FakeNativeDialogs::ChooseColor(tk::Window, const tk::ColorRequest& request) {
  color_requests.push_back(request);
  return Next<std::optional<std::string>>(color_answers, "colour", std::nullopt);
}

// --- GuiTest ----------------------------------------------------------------

void GuiTest::SetUp() {
  // Tk starts here, or the process exits, before any test body runs; a fresh watchdog is then
  // armed for this test.
  GuiInterp();
  watchdog_.emplace(watchdog_ms());
}

void GuiTest::TearDown() {
  // The watchdog goes first so it cannot fire during cleanup.
  watchdog_.reset();
  tk::SetModalResponder(nullptr);
  tk::Interp& in = GuiInterp();
  if (main_window_) {
    in.Call({"destroy", *main_window_});
    main_window_.reset();
  }
  const std::vector<std::string> grabs = in.Call({"grab", "current"}).Strings();
  // front() is reached only on failure, when the list is not empty, because the message is built
  // only then.
  EXPECT_TRUE(grabs.empty()) << "a grab is still held by " << grabs.front();
  for (const std::string& window : grabs) in.Call({"grab", "release", window});
  // A window still shown is a leftover of the test. Withdrawn ones are
  // cleared away, except Tk's own dialogs (".__tk..."), which Tk keeps for
  // the next use and does not expect to lose.
  std::string names;
  for (const std::string& top : Toplevels()) {
    const bool withdrawn = in.Call({"wm", "state", top}).String() == "withdrawn";
    // A prefix test: withdrawn toplevels whose names start with ".__tk" are left for Tk to reuse.
    if (withdrawn && top.rfind(".__tk", 0) == 0) continue;
    if (!withdrawn) names += " " + top;
    // Withdrawn leftovers are destroyed too, but only shown ones are reported.
    in.Call({"destroy", top});
  }
  EXPECT_TRUE(names.empty()) << "windows left open:" << names;
  // Processes the destroy events so the next test starts clean.
  in.Update();
}

// Made on first use in a test and destroyed in TearDown. The fixed 800×600 size at (0, 0) keeps
// coordinates the same on every run.
tk::Window GuiTest::MainWindow() {
  tk::Interp& in = GuiInterp();
  if (!main_window_) {
    const tk::Window main = in.Root().NewChild("main");
    in.Call({"toplevel", main});
    in.Call({"wm", "title", main, "Main window"});
    in.Call({"wm", "geometry", main, "800x600+0+0"});
    tk::ShowNow(main);
    main_window_ = main.path();
  }
  return tk::Window(in, *main_window_);
}

}  // namespace vantrel::testing
