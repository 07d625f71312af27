#include <iostream>
#include <map>

#include "command_registry.h"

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

}  // namespace vantrel::tool

int main(int argc, char** argv) {
  using namespace vantrel::tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? kExitUsage : kExitOk;
  }
  auto found = Groups().find(args[0]);
  if (found == Groups().end()) {
    std::cerr << "vantrel-tool: unknown command '" << args[0] << "'\n";
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  args.erase(args.begin());
  try {
    return found->second.run(args, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "vantrel-tool: " << error.what() << '\n';
    return kExitFailure;
  }
}
