// vantrel-tool settings: look into the host's sectioned settings files.

#include <ostream>
#include <string_view>

#include "command_registry.h"
#include "formats/settings_file.h"
#include "path_arguments.h"

namespace vantrel::tool {

namespace {

// One "key=value" line per entry in the dictionary's order. Later lines of a
// continued value follow indented by a tab, as the settings writer puts them.
// Lines are gathered into blocks: a file of a few megabytes must not cost one
// stream call per character, nor several per entry.
void PrintEntry(std::string& block, std::string_view key, std::string_view value) {
  block += key;
  block += '=';
  std::string_view rest = value;
  for (std::size_t line_end; (line_end = rest.find('\n')) != std::string_view::npos;) {
    block += rest.substr(0, line_end);
    block += "\n\t";
    rest.remove_prefix(line_end + 1);
  }
  block += rest;
  block += '\n';
}

int Show(const std::string& file, std::ostream& out, std::ostream& err) {
  formats::ConfigDict dict;
  try {
    dict = formats::LoadConfig(PathArgument(file));
  } catch (const formats::SettingsError& error) {
    err << "vantrel-tool settings show: " << error.what() << '\n';
    return kExitFailure;
  }
  constexpr std::size_t kBlockSize = std::size_t{1} << 16;
  std::string block;
  block.reserve(kBlockSize + 256);
  for (const auto& [key, value] : dict) {
    if (key == "__filename") continue;
    PrintEntry(block, key, value);
    if (block.size() >= kBlockSize) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  return kExitOk;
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
