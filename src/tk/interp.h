#pragma once
// The Tcl interpreter with Tk, and the only way the program calls Tcl.
//
// Every call is a list of words evaluated with Tcl_EvalObjv (one Tcl object
// per word, evaluated at global level); no call ever builds script text from
// data. A call that fails throws TclError with Tcl's message. The result of a
// call is taken as an Obj before anything else runs, so later calls cannot
// overwrite it.
//
// Everything here runs on the GUI thread only. One Interp normally lives for
// the whole run; every Window, Variable, dialog and command made from it must
// be gone before it is destroyed.

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tk/obj.h"

struct Tcl_Interp;

namespace vantrel::tk {

class Window;

struct InterpOptions {
  // The application's name; its first letter in upper case becomes the class
  // of the root window (resource name "vantrel", class "Vantrel").
  std::string app_name = "vantrel";
  // Withdraw the root window "." at once (the utility never shows it).
  bool withdraw_root = true;
};

// The arguments a Tcl command received, after its name, as UTF-8.
using CommandArgs = std::vector<std::string>;
// A C++ function callable from Tcl. Its exceptions become Tcl errors (the
// exception's what() is the message); inside a widget callback Tk then hands
// them to the background-error handler, which shows the failure report.
using CommandFunction = std::function<void(const CommandArgs& args)>;
// The same, for commands whose result Tcl reads (e.g. an entry's
// -validatecommand, which must answer a boolean).
using ResultFunction = std::function<Arg(const CommandArgs& args)>;

namespace detail {
struct CommandState;
}

// Owns one Tcl command made by Interp::CreateCommand: the command is deleted
// when the handle is destroyed (or reset). When Tcl deletes the command first
// (the interpreter goes away, or a script renames it to ""), the handle just
// becomes dead. A command may safely destroy its own handle while it runs.
class CommandHandle {
 public:
  CommandHandle() = default;
  CommandHandle(CommandHandle&& other) noexcept = default;
  CommandHandle& operator=(CommandHandle&& other) noexcept;
  CommandHandle(const CommandHandle&) = delete;
  CommandHandle& operator=(const CommandHandle&) = delete;
  ~CommandHandle();

  // The command's fully qualified Tcl name, usable as a word of a call, a
  // -command option or the first element of a binding script.
  const std::string& name() const;
  // Whether the Tcl command still exists.
  bool alive() const;
  // Deletes the Tcl command now (no-op when already gone).
  void reset();

 private:
  friend class Interp;
  explicit CommandHandle(std::shared_ptr<detail::CommandState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CommandState> state_;
};

enum class EventWait { kWait, kDontWait };

class Interp {
 public:
  // Creates Tcl and Tk and the root window ".". Removes Tk's `send` command,
  // so that no other program on the display can run scripts in this one, and
  // installs the program's own background-error handler (failures are shown
  // by the failure report window, see report.h, instead of Tk's blocking
  // dialog). Throws TclError when Tcl or Tk cannot start (no display, no
  // script library).
  explicit Interp(InterpOptions options = {});
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // Evaluates one command given as words, e.g.
  //   interp.Call({"button", path, "-text", label});
  // Returns the result; throws TclError when the command fails.
  Obj Call(std::initializer_list<Arg> words);
  Obj Call(std::span<const Arg> words);
  // Evaluates a list object as one command (its elements are the words).
  Obj CallList(const Obj& words);

  // Whether a command of that name exists (e.g. "send").
  bool CommandExists(std::string_view name);

  // Registers `function` as the Tcl command `name` (a fully qualified name,
  // or one made by UniqueCommandName). An existing command of that name is
  // replaced.
  CommandHandle CreateCommand(const std::string& name, CommandFunction function);
  // The same for a command whose result Tcl reads.
  CommandHandle CreateResultCommand(const std::string& name, ResultFunction function);
  // A fresh fully qualified name for an internal command:
  // "::vantrel::internal::<stem><n>".
  std::string UniqueCommandName(std::string_view stem);

  // Keeps `object` alive until the window `path` is destroyed, then drops
  // it (used to tie callbacks and small helper states to a widget). Throws
  // TclError when there is no such window.
  void KeepWhileWindowExists(const std::string& path, std::shared_ptr<void> object);

  // The event loop.
  // Processes one event (waiting for one with kWait); false when there was
  // none to process (only with kDontWait).
  bool DoOneEvent(EventWait wait = EventWait::kWait);
  // Tk's `update`: every pending event, including user input.
  void Update();
  // Tk's `update idletasks`: pending redraws and geometry changes only.
  void UpdateIdleTasks();
  // Processes the window-system events already queued (mapping, exposure,
  // configure) and then the idle tasks (redraws), without waiting: what a
  // window needs to appear drawn on the screen.
  void FlushWindowEvents();
  // Processes events until `done` answers true.
  void WaitUntil(const std::function<bool()>& done);

  // The root window ".".
  Window Root();
  Tcl_Interp* raw() const { return interp_; }

 private:
  Tcl_Interp* interp_ = nullptr;
  unsigned long next_name_ = 1;
  CommandHandle background_error_handler_;
};

}  // namespace vantrel::tk
