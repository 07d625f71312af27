/*
 * Wraps the Tcl C API. Interp creates Tcl and Tk, runs each call as a word list through
 * Tcl_EvalObjv, and turns TCL_ERROR into a TclError carrying the message, -errorinfo and
 * -errorcode. A C++ callback becomes a Tcl command whose client data is a heap-held shared pointer
 * to a CommandState. CommandThunk runs the function and turns its exceptions into Tcl errors,
 * while CommandDeleted frees the holder and marks the state dead for CommandHandle to see.
 * KeepWhileWindowExists ties an object to a window through a Tk structure event handler that frees
 * it on DestroyNotify.
 */
#include "tk/interp.h"

#include <tcl.h>
#include <tk.h>

#include <cctype>
#include <vector>

#include "tk/report.h"
#include "tk/text.h"
#include "tk/window.h"

namespace vantrel::tk {

namespace detail {

// Shared by the CommandHandle and Tcl's holder. Only CommandDeleted clears alive and nulls token,
// so a handle deletes its command at most once.
struct CommandState {
  Tcl_Interp* interp = nullptr;
  Tcl_Command token = nullptr;
  std::string name;
  ResultFunction function;
  bool alive = false;
};

}  // namespace detail

namespace {

using detail::CommandState;

// Tcl's client data for one command: a heap-held shared pointer, so that a
// call in progress can keep the state alive while the command is deleted.
using StateHolder = std::shared_ptr<CommandState>;

// Makes a callback failure look like a Tcl error: the message becomes the result, a non-empty code
// is set only when it parses as a list, an empty code becomes the words VANTREL CALLBACK, and the
// callback's own traceback is appended below a marker line.
void SetErrorResult(Tcl_Interp* interp, const std::string& message, const std::string& error_info,
                    const std::string& error_code) {
  Tcl_SetObjResult(interp, ToTclObj(message));
  if (!error_code.empty()) {
    Tcl_Obj* code = ToTclObj(error_code);
    // The reference keeps the new object alive through the list check, and Tcl_DecrRefCount then
    // frees it unless Tcl_SetObjErrorCode kept it.
    Tcl_IncrRefCount(code);
    // A code that is not a list would make Tcl complain; fall back to a plain word.
    int count = 0;
    if (Tcl_ListObjLength(nullptr, code, &count) == TCL_OK) {
      Tcl_SetObjErrorCode(interp, code);
    }
    Tcl_DecrRefCount(code);
  } else {
    Tcl_SetErrorCode(interp, "VANTREL", "CALLBACK", nullptr);
  }
  if (!error_info.empty()) {
    const std::string nested = "\n    (inside the callback)\n" + error_info;
    Tcl_AddErrorInfo(interp, nested.c_str());
  }
}

int CommandThunk(ClientData client_data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  // Copy: the command may delete itself (and its holder) while it runs.
  const StateHolder state = *static_cast<StateHolder*>(client_data);
  CommandArgs args;
  // objv[0] is the command's own name, so args holds only the later words: objc 3 gives two
  // arguments.
  args.reserve(objc > 0 ? static_cast<std::size_t>(objc - 1) : 0);
  for (int i = 1; i < objc; ++i) args.push_back(FromTclObj(objv[i]));
  try {
    const Arg result = state->function(args);
    Tcl_SetObjResult(interp, result.ToTcl());
    return TCL_OK;
  } catch (const TclError& error) {
    SetErrorResult(interp, error.what(), error.error_info(), error.error_code());
  } catch (const std::exception& error) {
    SetErrorResult(interp, error.what(), {}, {});
  } catch (...) {
    SetErrorResult(interp, "unknown failure in a callback", {}, {});
  }
  return TCL_ERROR;
}

// Tcl calls this once, however the command goes away: handle reset, rename to "" or interpreter
// deletion. Deleting the holder drops only Tcl's share; the state lives on while a handle or a
// running CommandThunk still holds it.
void CommandDeleted(ClientData client_data) {
  auto* holder = static_cast<StateHolder*>(client_data);
  (*holder)->alive = false;
  (*holder)->token = nullptr;
  delete holder;
}

// Reads the message, -errorinfo and -errorcode before resetting the result, so the next call
// starts clean; a missing key leaves that field empty.
TclError ErrorFromInterp(Tcl_Interp* interp, int code) {
  const std::string message = FromTclObj(Tcl_GetObjResult(interp));
  Obj options(Tcl_GetReturnOptions(interp, code));
  std::string info;
  std::string error_code;
  Tcl_Obj* value = nullptr;
  Obj key(Tcl_NewStringObj("-errorinfo", -1));
  if (Tcl_DictObjGet(nullptr, options.get(), key.get(), &value) == TCL_OK && value) info = FromTclObj(value);
  Obj code_key(Tcl_NewStringObj("-errorcode", -1));
  value = nullptr;
  if (Tcl_DictObjGet(nullptr, options.get(), code_key.get(), &value) == TCL_OK && value) {
    error_code = FromTclObj(value);
  }
  Tcl_ResetResult(interp);
  return TclError(message, info, error_code);
}

// Owns the object tied to a window; only WindowTieEvent frees it.
struct WindowTie {
  Tk_Window window;
  std::shared_ptr<void> object;
};

// Other structure events such as configure or map pass through. On DestroyNotify the handler
// removes itself before deleting the tie, so it never runs again with freed data.
void WindowTieEvent(ClientData client_data, XEvent* event) {
  if (event->type != DestroyNotify) return;
  auto* tie = static_cast<WindowTie*>(client_data);
  Tk_DeleteEventHandler(tie->window, StructureNotifyMask, WindowTieEvent, client_data);
  delete tie;
}

}  // namespace

CommandHandle& CommandHandle::operator=(CommandHandle&& other) noexcept {
  if (this != &other) {
    // Deletes this handle's own command first, so assigning over a live handle does not leave its
    // Tcl command behind.
    reset();
    state_ = std::move(other.state_);
  }
  return *this;
}

CommandHandle::~CommandHandle() { reset(); }

const std::string& CommandHandle::name() const {
  // An empty handle answers an empty name rather than failing.
  static const std::string kNone;
  return state_ ? state_->name : kNone;
}

bool CommandHandle::alive() const { return state_ && state_->alive; }

void CommandHandle::reset() {
  if (state_ && state_->alive) {
    // The deletion callback marks the state dead and frees Tcl's holder.
    Tcl_DeleteCommandFromToken(state_->interp, state_->token);
  }
  state_.reset();
}

Interp::Interp(InterpOptions options) {
  Tcl_FindExecutable(nullptr);
  interp_ = Tcl_CreateInterp();
  // Paired with Tcl_Release in fail and the destructor, so the interpreter's memory stays valid
  // until its deletion has finished.
  Tcl_Preserve(interp_);
  // Captures the error text while the interpreter still exists, then deletes and releases it.
  const auto fail = [this]() {
    TclError error = ErrorFromInterp(interp_, TCL_ERROR);
    Tcl_DeleteInterp(interp_);
    Tcl_Release(interp_);
    interp_ = nullptr;
    return error;
  };
  if (Tcl_Init(interp_) != TCL_OK) throw fail();
  // Tk reads its own command-line options from argv and takes the
  // application's name from argv0; give it ours and no options.
  Tcl_SetVar2Ex(interp_, "argv", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp_, "argc", nullptr, Tcl_NewIntObj(0), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp_, "argv0", nullptr, ToTclObj(options.app_name), TCL_GLOBAL_ONLY);
  if (Tk_Init(interp_) != TCL_OK) throw fail();

  // Without `send` the application is also removed from the display's
  // registry of send targets, so other programs cannot run Tcl in it.
  Tcl_DeleteCommand(interp_, "send");

  // UniqueCommandName places every internal command, including the background-error handler below,
  // under the first of these namespaces.
  Tcl_CreateNamespace(interp_, "::vantrel::internal", nullptr, nullptr);
  Tcl_CreateNamespace(interp_, "::vantrel::cmd", nullptr, nullptr);
  Tcl_CreateNamespace(interp_, "::vantrel::var", nullptr, nullptr);

  background_error_handler_ =
      CreateCommand("::vantrel::internal::background_error", CommandFunction([this](const CommandArgs& args) {
                      FailureReport report;
                      report.message = args.empty() ? std::string() : args[0];
                      if (args.size() > 1) {
                        try {
                          report.details = Call({"dict", "get", args[1], "-errorinfo"}).String();
                        } catch (const TclError&) {
                          // Options without -errorinfo: the message alone is the report.
                        }
                      }
                      ReportFailure(*this, report);
                    }));
  // The empty path names this interpreter itself.
  Call({"interp", "bgerror", "", background_error_handler_.name()});

  if (options.withdraw_root) Call({"wm", "withdraw", "."});
}

Interp::~Interp() {
  if (!interp_) return;
  // Destroying the windows first releases everything tied to them while
  // this object can still be called.
  if (Tk_MainWindow(interp_) != nullptr) {
    // Calls Tcl directly rather than through Call, so a failing destroy is ignored instead of
    // throwing out of the destructor.
    Tcl_Obj* words[] = {Tcl_NewStringObj("destroy", -1), Tcl_NewStringObj(".", -1)};
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    Tcl_EvalObjv(interp_, 2, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
  }
  // Resets the handler while the interpreter is still valid.
  background_error_handler_.reset();
  Tcl_DeleteInterp(interp_);
  Tcl_Release(interp_);
}

Obj Interp::Call(std::initializer_list<Arg> words) {
  return Call(std::span<const Arg>(words.begin(), words.size()));
}

Obj Interp::Call(std::span<const Arg> words) {
  std::vector<Tcl_Obj*> objects;
  objects.reserve(words.size());
  // Each word holds a reference during evaluation, so Tcl cannot free it midway. Only TCL_ERROR
  // throws; any other code returns whatever result is set.
  for (const Arg& word : words) {
    Tcl_Obj* object = word.ToTcl();
    Tcl_IncrRefCount(object);
    objects.push_back(object);
  }
  const int code = Tcl_EvalObjv(interp_, static_cast<int>(objects.size()), objects.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* object : objects) Tcl_DecrRefCount(object);
  if (code == TCL_ERROR) throw ErrorFromInterp(interp_, code);
  // The result is taken as an Obj before Tcl_ResetResult clears the interpreter's copy.
  Obj result(Tcl_GetObjResult(interp_));
  Tcl_ResetResult(interp_);
  return result;
}

Obj Interp::CallList(const Obj& words) {
  int count = 0;
  Tcl_Obj** items = nullptr;
  // An empty object, or one that does not parse as a list, throws.
  if (words.empty() || Tcl_ListObjGetElements(interp_, words.get(), &count, &items) != TCL_OK) {
    throw ErrorFromInterp(interp_, TCL_ERROR);
  }
  // Hold the list while it runs: the command may change the object it came from.
  Obj hold = words;
  // The elements are copied and each given a reference, so the command can change or free the list
  // without invalidating its words.
  std::vector<Tcl_Obj*> objects(items, items + count);
  for (Tcl_Obj* object : objects) Tcl_IncrRefCount(object);
  const int code = Tcl_EvalObjv(interp_, count, objects.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* object : objects) Tcl_DecrRefCount(object);
  if (code == TCL_ERROR) throw ErrorFromInterp(interp_, code);
  Obj result(Tcl_GetObjResult(interp_));
  Tcl_ResetResult(interp_);
  return result;
}

bool Interp::CommandExists(std::string_view name) {
  Tcl_CmdInfo info;
  return Tcl_GetCommandInfo(interp_, std::string(name).c_str(), &info) != 0;
}

CommandHandle Interp::CreateCommand(const std::string& name, CommandFunction function) {
  // Wraps a void function so that Tcl always reads an empty result.
  return CreateResultCommand(name, ResultFunction([function = std::move(function)](const CommandArgs& args) {
                         function(args);
                         return Arg("");
                       }));
}

// The state is shared between the returned handle and a heap StateHolder that Tcl owns as client
// data. Tcl replaces an existing command of the same name, running that command's own delete
// callback.
CommandHandle Interp::CreateResultCommand(const std::string& name, ResultFunction function) {
  auto state = std::make_shared<CommandState>();
  state->interp = interp_;
  state->name = name;
  state->function = std::move(function);
  state->alive = true;
  auto* holder = new StateHolder(state);
  state->token = Tcl_CreateObjCommand(interp_, name.c_str(), CommandThunk, holder, CommandDeleted);
  return CommandHandle(std::move(state));
}

// Drops every character other than letters, digits and '_' and appends this interpreter's counter,
// which starts at 1: the stem "pin-idle" first gives ::vantrel::internal::pinidle1.
std::string Interp::UniqueCommandName(std::string_view stem) {
  std::string clean;
  for (const char c : stem) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') clean.push_back(c);
  }
  return "::vantrel::internal::" + clean + std::to_string(next_name_++);
}

void Interp::KeepWhileWindowExists(const std::string& path, std::shared_ptr<void> object) {
  Tk_Window main_window = Tk_MainWindow(interp_);
  Tk_Window window = main_window ? Tk_NameToWindow(interp_, path.c_str(), main_window) : nullptr;
  // Tk_NameToWindow leaves its message in the result, which becomes the TclError.
  if (!window) throw ErrorFromInterp(interp_, TCL_ERROR);
  // The tie belongs to the event handler and lives exactly as long as the window does.
  auto* tie = new WindowTie{window, std::move(object)};
  Tk_CreateEventHandler(window, StructureNotifyMask, WindowTieEvent, tie);
}

bool Interp::DoOneEvent(EventWait wait) {
  // With kDontWait, Tcl_DoOneEvent returns 0 when nothing is ready.
  return Tcl_DoOneEvent(wait == EventWait::kWait ? TCL_ALL_EVENTS : (TCL_ALL_EVENTS | TCL_DONT_WAIT)) != 0;
}

// Window events are drained first, then idle handlers, each until a pass finds none, so idle work
// queued by the window events also runs.
void Interp::FlushWindowEvents() {
  while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT) != 0) {
  }
  while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0) {
  }
}

void Interp::Update() { Call({"update"}); }

void Interp::UpdateIdleTasks() { Call({"update", "idletasks"}); }

// done is checked before each wait, so a condition already true returns without processing any
// event; otherwise Tcl_DoOneEvent blocks until something arrives.
void Interp::WaitUntil(const std::function<bool()>& done) {
  while (!done()) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

Window Interp::Root() { return Window(*this, "."); }

}  // namespace vantrel::tk
