// vantrel-tool package: look into session plan and preset packages through
// the reader the install actions use.

#include <ostream>
#include <string>
#include <variant>

#include "command_registry.h"
#include "transfer/packages.h"

namespace vantrel::tool {

namespace {

void PrintTitle(const transfer::PackageTitle& title, std::ostream& out) {
  out << "title: " << title.data << (title.unicode ? " (text string)" : "") << '\n';
}

void Print(const transfer::SessionPlanPackage& package, std::ostream& out) {
  out << "kind: session plan package\n";
  PrintTitle(package.title, out);
  out << "protocol class: " << package.pclass << '\n';
  out << "layout: " << package.layout << '\n';
  out << "stage: " << package.stage.size() << " lines\n";
  for (const std::string& line : package.stage) {
    out << "  " << (line.ends_with('\n') ? line.substr(0, line.size() - 1) : line) << '\n';
  }
}

void Print(const transfer::PresetPackage& package, std::ostream& out) {
  out << "kind: preset package\n";
  PrintTitle(package.title, out);
  out << "protocol class: " << package.pclass << '\n';
  for (const auto& [code, presets] : package.layouts) {
    out << "layout " << code << ": " << presets.size() << " values\n";
    for (const auto& [key, value] : presets) out << "  " << key << " = " << value << '\n';
  }
}

int Show(const std::string& file, std::ostream& out, std::ostream& err) {
  transfer::AnyPackage package;
  try {
    package = transfer::ReadAnyPackage(file);
  } catch (const transfer::PackageError& error) {
    err << "vantrel-tool package show: " << file << ": " << error.what() << " (" << error.reason() << ")\n";
    return kExitFailure;
  }
  std::visit([&](const auto& read) { Print(read, out); }, package);
  out.flush();
  return out ? kExitOk : kExitFailure;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 2 && args[0] == "show") return Show(args[1], out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "package");
    return kExitOk;
  }
  err << "vantrel-tool package: expected \"show FILE\"\n";
  PrintUsage(err, "package");
  return kExitUsage;
}

const Registrar registrar(CommandGroup{
    "package",
    "package show FILE    print the kind, title, protocol class and content of a .SPX or .PRX package",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
