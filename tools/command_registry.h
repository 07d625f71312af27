#pragma once
// The subcommands of vantrel-tool. Each group lives in its own file and
// registers itself at static initialisation, so adding a group touches no
// other file.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vantrel::tool {

// Exit codes shared by every subcommand.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,  // the input could not be read or decoded
  kExitUsage = 64,   // the command line was wrong
};

struct CommandGroup {
  std::string name;   // first word on the command line, e.g. "settings"
  std::string usage;  // one or more lines, each a full usage line without the program name
  // Receives the words after the group name.
  std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)> run;
};

// Adds a group; called from a static Registrar in each command file.
void RegisterGroup(CommandGroup group);

struct Registrar {
  explicit Registrar(CommandGroup group) { RegisterGroup(std::move(group)); }
};

// Writes "usage: vantrel-tool ..." for one group (or all when `group` is empty).
void PrintUsage(std::ostream& out, const std::string& group = {});

}  // namespace vantrel::tool
