/*
 * Installs Tk key validation on an entry through a Tcl command that asks a C++ predicate about the
 * proposed text, with a host code page variant built on it.
 */
#include "tk/entry_validation.h"

#include <memory>

#include "tk/report.h"
#include "tk/text.h"

namespace vantrel::tk {
namespace {

struct EntryCheck {
  std::function<bool(const std::string&)> accept;
  CommandHandle command;
};

}  // namespace

void SetEntryCheck(Window entry, std::function<bool(const std::string& proposed)> accept) {
  Interp& interp = entry.interp();
  auto check = std::make_shared<EntryCheck>();
  check->accept = std::move(accept);
  // The command holds a plain pointer rather than the shared pointer that owns it, which avoids an
  // ownership cycle; KeepWhileWindowExists keeps the object alive as long as the entry.
  EntryCheck* raw = check.get();
  check->command = interp.CreateResultCommand(
      interp.UniqueCommandName("entry_check"), [raw, &interp](const CommandArgs& args) -> Arg {
        const std::string proposed = args.empty() ? std::string() : args[0];
        // An error out of the check would make Tk switch validation off for
        // good; report it and refuse the change instead.
        try {
          return raw->accept(proposed);
        } catch (const std::exception& error) {
          ReportFailure(interp, {error.what(), "while checking the text typed into an entry"});
        }
        return false;
      });
  // %P passes the text the change would leave; a false answer runs bell.
  entry.Configure({"-validate", "key", "-validatecommand", List{check->command.name(), "%P"},
                   "-invalidcommand", List{"bell"}});
  interp.KeepWhileWindowExists(entry.path(), check);
}

void RestrictToHostCodePage(Window entry, std::function<bool(const std::string& proposed)> also) {
  SetEntryCheck(entry, [also = std::move(also)](const std::string& proposed) {
    return FitsHostCodePage(proposed) && (!also || also(proposed));
  });
}

}  // namespace vantrel::tk
