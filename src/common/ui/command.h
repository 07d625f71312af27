#pragma once
// Command: a callable that holds a function, leading arguments and keyword
// arguments, and is also a Tcl command, so that every widget callback and
// event binding can be made through it.
//
// Calling it calls the function with the stored leading arguments followed
// by the call's own, and with the call's keyword arguments overridden by the
// stored ones; the function's result is not passed back. Arguments are text
// (UTF-8): that is what Tk passes to a callback (%x, %W, a list line), and
// C++ objects a callback needs are captured by the function itself:
//
//   common::Command chosen(interp, "quitter",
//       [&dialog](const Command::Args& args, const Command::Keywords&) { dialog.End(args.at(0)); },
//       {"3"});
//   button.Configure({"-command", chosen.Word()});                     // calls quitter("3")
//   interp.Call({"bind", button, "<ButtonPress>", chosen.Script({"%b"})});  // quitter("3", "1")
//
// Each instance is named after its function: the function's name, "_" and a
// serial number from a counter shared by all instances that starts at 100
// ("quitter_100", "enterin_101"). It is registered as the Tcl command
// "::vantrel::cmd::" + name. From Tcl, the words after the command name are
// the call's arguments (there are no keyword arguments from Tcl). A C++
// exception thrown by the function becomes a Tcl error with the exception's
// message, which Tk shows in the failure report when the call came from a
// widget callback or binding.
//
// Copies of a Command share the function and the Tcl command; the Tcl
// command is deleted when the last copy is destroyed, or, once
// KeepAliveWith has been called, when that widget is destroyed, whichever
// comes last. Use on the GUI thread only.

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"
#include "tk/obj.h"
#include "tk/window.h"

namespace vantrel::common {

class Command {
 public:
  using Args = std::vector<std::string>;
  using Keywords = std::map<std::string, std::string>;
  using Function = std::function<void(const Args& args, const Keywords& keywords)>;

  // `function_name` is the name of the function as its module calls it
  // ("quitter"); it becomes the first part of the command's name.
  Command(tk::Interp& interp, std::string_view function_name, Function function, Args leading_args = {},
          Keywords keywords = {});

  // Calls the function: leading arguments then `args`; `keywords` with the
  // stored keywords taking precedence. Exceptions of the function propagate.
  void operator()(const Args& args = {}, const Keywords& keywords = {}) const;

  // "quitter_100".
  const std::string& name() const;
  // The serial number in the name (100 for the first Command of the process).
  int serial() const;
  // The Tcl command's fully qualified name, "::vantrel::cmd::quitter_100".
  const std::string& tcl_name() const;

  // The command as one word, for -command options and `after`.
  tk::Arg Word() const;
  // A binding script as a list: the Tcl name followed by the given words,
  // which must be Tk's percent codes ("%x", "%W", "%b", ...): data belongs
  // in the leading arguments, never in a script that Tk rewrites.
  // Throws std::invalid_argument for any other word.
  tk::List Script(std::initializer_list<std::string_view> percent_codes = {}) const;

  // Keeps the Tcl command (and the function) alive until `widget` is
  // destroyed, even when every copy of this Command is gone.
  void KeepAliveWith(tk::Window widget) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vantrel::common
