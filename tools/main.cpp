#include <iostream>
#include <map>

#include "checked_output.h"
#include "command_registry.h"
#include "transfer_cli.h"
#include "vantrel_version.h"

namespace vantrel::tool {

namespace {

std::map<std::string, CommandGroup>& Groups() {
  static std::map<std::string, CommandGroup> groups;
  return groups;
}

}  // namespace

void RegisterGroup(CommandGroup group) {
  std::string name = group.name;
  Groups().emplace(std::move(name), std::move(group));
}

void PrintUsage(std::ostream& out, const std::string& group) {
  out << "usage:\n";
  for (const auto& [name, entry] : Groups()) {
    if (!group.empty() && name != group) continue;
    std::string::size_type start = 0;
    while (start < entry.usage.size()) {
      auto end = entry.usage.find('\n', start);
      if (end == std::string::npos) end = entry.usage.size();
      out << "  vantrel-tool " << entry.usage.substr(start, end - start) << '\n';
      start = end + 1;
    }
  }
}

namespace {

int Dispatch(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintUsage(err);
    return kExitUsage;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "vantrel-tool " << kVersion << '\n';
    return kExitOk;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // The help asked for says which version it describes; a usage error does not.
    out << "vantrel-tool " << kVersion << ": support commands for Arvel's files, without a display\n";
    PrintUsage(out);
    out << "  vantrel-tool --version    print the program's name and version\n"
           "  vantrel-tool --help       print this help (also -h or help)\n"
           "\n"
           "A path given to a command (a folder, a package, a file to write) names the file as typed, letters\n"
           "outside ASCII included. A file to be made under a new name must have a name that the host's code\n"
           "page, Windows-1252, can store; any other such name is refused (exit 64) and nothing is written.\n";
    return kExitOk;
  }
  auto found = Groups().find(args[0]);
  if (found == Groups().end()) {
    err << "vantrel-tool: unknown command '" << args[0] << "'\n";
    PrintUsage(err);
    return kExitUsage;
  }
  args.erase(args.begin());
  try {
    return found->second.run(args, out, err);
  } catch (const transfer::InstallError& error) {
    return ReportInstallError(error, err);
  } catch (const std::exception& error) {
    err << "vantrel-tool: " << error.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace

}  // namespace vantrel::tool

int main(int argc, char** argv) {
  using namespace vantrel::tool;
  CheckedOutput output(stdout);
  std::ostream out(&output);
  const int code = Dispatch(std::vector<std::string>(argv + 1, argv + argc), out, std::cerr);
  // Every command's output is checked here, once: output that did not reach
  // its destination is a failure whatever the command answered.
  if (const std::optional<std::string> failure = output.Finish()) {
    std::cerr << "vantrel-tool: cannot write output: " << *failure << '\n';
    // A change already made stays made: the code must say so, or a script
    // would take it for a file that did not read and try again.
    if (InstallationChanged() && code == kExitOk) {
      std::cerr << "vantrel-tool: the installation was changed all the same\n";
      return kExitOutputLost;
    }
    return kExitFailure;
  }
  return code;
}
