/*
 * Wraps a C++ function as a uniquely named Tcl command. Each Command shares one State that holds
 * the function, the leading arguments and the fixed keywords, and registers
 * ::vantrel::cmd::<name>_<serial>. Calls from Tcl and from C++ both go through State::Call, which
 * puts the leading arguments first. Script builds binding scripts from the command word plus
 * percent codes. KeepAliveWith ties the state's lifetime to a widget.
 */
#include "common/ui/command.h"

#include <stdexcept>

namespace vantrel::common {
namespace {

// Shared by every Command of the process.
int g_next_serial = 100;

// Exactly two characters, "%" then anything but "%": "%W" passes, while "%%" and "%Wx" fail.
bool IsPercentCode(std::string_view word) {
  return word.size() == 2 && word[0] == '%' && word[1] != '%';
}

}  // namespace

struct Command::State {
  std::string name;
  int serial = 0;
  Function function;
  Args leading;
  Keywords keywords;
  tk::CommandHandle handle;

  // With leading {a} and args {b, c}, the function sees {a, b, c}. A keyword given both at the
  // call and at construction takes the stored value.
  void Call(const Args& args, const Keywords& call_keywords) const {
    Args all = leading;
    all.insert(all.end(), args.begin(), args.end());
    Keywords merged = call_keywords;
    for (const auto& [key, value] : keywords) merged[key] = value;
    function(all, merged);
  }
};

Command::Command(tk::Interp& interp, std::string_view function_name, Function function, Args leading_args,
                 Keywords keywords)
    : state_(std::make_shared<State>()) {
  // Serials start at 100 and rise with each Command, so the first "save" becomes "save_100".
  state_->serial = g_next_serial++;
  state_->name = std::string(function_name) + "_" + std::to_string(state_->serial);
  state_->function = std::move(function);
  state_->leading = std::move(leading_args);
  state_->keywords = std::move(keywords);
  // The Tcl command holds the state weakly: the state owns the command, and
  // a call keeps the state alive for its own duration.
  std::weak_ptr<State> weak = state_;
  // A call from Tcl passes its words only, never keywords.
  state_->handle = interp.CreateCommand("::vantrel::cmd::" + state_->name, [weak](const tk::CommandArgs& args) {
    // Once the state is gone, a call from Tcl does nothing.
    if (const std::shared_ptr<State> state = weak.lock()) state->Call(args, {});
  });
}

void Command::operator()(const Args& args, const Keywords& keywords) const {
  // The local copy keeps the state alive even if the function destroys this Command during the
  // call.
  const std::shared_ptr<State> hold = state_;
  hold->Call(args, keywords);
}

const std::string& Command::name() const { return state_->name; }

int Command::serial() const { return state_->serial; }

const std::string& Command::tcl_name() const { return state_->handle.name(); }

tk::Arg Command::Word() const { return tk::Arg(tcl_name()); }

tk::List Command::Script(std::initializer_list<std::string_view> percent_codes) const {
  tk::List script{tcl_name()};
  for (std::string_view code : percent_codes) {
    if (!IsPercentCode(code)) {
      // Any other word throws, for example "W" or "%%".
      throw std::invalid_argument("a binding script takes percent codes only, not \"" + std::string(code) + "\"");
    }
    script.Append(code);
  }
  return script;
}

// The interpreter holds a shared reference until the widget is destroyed, so the Tcl command keeps
// working after the last Command copy is gone.
void Command::KeepAliveWith(tk::Window widget) const {
  widget.interp().KeepWhileWindowExists(widget.path(), state_);
}

}  // namespace vantrel::common
