// vantrel-tool settings: look into the host's sectioned settings files.

#include <ostream>

#include "command_registry.h"
#include "formats/settings_file.h"

namespace vantrel::tool {

namespace {

// One "key=value" line per entry in the dictionary's order. Later lines of a
// continued value follow indented by a tab, as the settings writer puts them.
void PrintEntry(std::ostream& out, const std::string& key, const std::string& value) {
  out << key << '=';
  for (char c : value) {
    out << c;
    if (c == '\n') out << '\t';
  }
  out << '\n';
}

int Show(const std::string& file, std::ostream& out, std::ostream& err) {
  formats::ConfigDict dict;
  try {
    dict = formats::LoadConfig(file);
  } catch (const formats::SettingsError& error) {
    err << "vantrel-tool settings show: " << error.what() << '\n';
    return kExitFailure;
  }
  for (const auto& [key, value] : dict) {
    if (key == "__filename") continue;
    PrintEntry(out, key, value);
  }
  out.flush();
  return out ? kExitOk : kExitFailure;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 2 && args[0] == "show") return Show(args[1], out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "settings");
    return kExitOk;
  }
  err << "vantrel-tool settings: expected \"show FILE\"\n";
  PrintUsage(err, "settings");
  return kExitUsage;
}

const Registrar registrar(CommandGroup{
    "settings",
    "settings show FILE    print every key=value of a settings file (Windows or host path)",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
