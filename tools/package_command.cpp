// vantrel-tool package: look into session plan and preset packages through
// the reader the install actions use.

#include <ostream>
#include <string>
#include <variant>

#include "command_registry.h"
#include "json_output.h"
#include "platform/host_text.h"
#include "platform/terminal_text.h"
#include "transfer/packages.h"
#include "transfer/session_plans.h"

namespace vantrel::tool {

namespace {

// Text from the package as terminal text: host bytes are turned into
// UTF-8, and control characters (ESC, CR, NUL...) are shown escaped, so that
// a package cannot drive the terminal it is shown on.
std::string Shown(std::string_view host_bytes) {
  return platform::EscapeControlCharacters(platform::HostToUtf8(host_bytes));
}

void PrintTitle(const transfer::PackageTitle& title, std::ostream& out) {
  out << "title: " << (title.unicode ? platform::EscapeControlCharacters(title.data) : Shown(title.data))
      << (title.unicode ? " (text string)" : "") << '\n';
}

void Print(const transfer::SessionPlanPackage& package, std::ostream& out) {
  out << "kind: session plan package\n";
  PrintTitle(package.title, out);
  out << "protocol class: " << Shown(package.pclass) << '\n';
  out << "layout: " << Shown(package.layout) << '\n';
  out << "stage: " << package.stage.size() << " lines\n";
  for (const std::string& line : package.stage) {
    out << "  " << Shown(line.ends_with('\n') ? std::string_view(line).substr(0, line.size() - 1) : line) << '\n';
  }
}

void Print(const transfer::PresetPackage& package, std::ostream& out) {
  out << "kind: preset package\n";
  PrintTitle(package.title, out);
  out << "protocol class: " << Shown(package.pclass) << '\n';
  for (const auto& [code, presets] : package.layouts) {
    out << "layout " << Shown(code) << ": " << presets.size() << " values\n";
    for (const auto& [key, value] : presets) out << "  " << Shown(key) << " = " << Shown(value) << '\n';
  }
  for (const transfer::IgnoredEntry& ignored : package.ignored) {
    out << "ignored entry " << platform::EscapeControlCharacters(ignored.key) << ": "
        << platform::EscapeControlCharacters(ignored.reason) << '\n';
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

void WriteJson(const transfer::SessionPlanPackage& package, JsonWriter& json) {
  json.Member("kind", "session_plan");
  json.Member("title", transfer::ShownTitle(package.title));
  json.Member("title_is_text", package.title.unicode);
  json.HostMember("class", package.pclass);
  json.HostMember("layout", package.layout);
  json.Key("stage");
  json.BeginArray();
  for (const std::string& line : package.stage) {
    json.HostText(line.ends_with('\n') ? std::string_view(line).substr(0, line.size() - 1) : line);
  }
  json.EndArray();
}

void WriteJson(const transfer::PresetPackage& package, JsonWriter& json) {
  json.Member("kind", "presets");
  json.Member("title", transfer::ShownTitle(package.title));
  json.Member("title_is_text", package.title.unicode);
  json.HostMember("class", package.pclass);
  json.Key("layouts");
  json.BeginArray();
  for (const auto& [code, presets] : package.layouts) {
    json.BeginObject();
    json.HostMember("code", code);
    json.Key("values");
    json.BeginArray();
    for (const auto& [key, value] : presets) {
      json.BeginObject();
      json.HostMember("key", key);
      json.HostMember("value", value);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("ignored");
  json.BeginArray();
  for (const transfer::IgnoredEntry& ignored : package.ignored) {
    json.BeginObject();
    json.Member("key", ignored.key);
    json.Member("reason", ignored.reason);
    json.EndObject();
  }
  json.EndArray();
}

// show --json: one document, also when the file is no package.
int ShowJson(const std::string& file, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Member("command", "package show");
  try {
    const transfer::AnyPackage package = transfer::ReadAnyPackage(file);
    json.Member("exit", kExitOk);
    json.Member("message", "");
    json.Key("package");
    json.BeginObject();
    std::visit([&](const auto& read) { WriteJson(read, json); }, package);
    json.EndObject();
  } catch (const transfer::PackageError& error) {
    json.Member("exit", kExitFailure);
    json.Member("message", file + ": " + error.what() + " (" + error.reason() + ")");
    json.NullMember("package");
    json.EndObject();
    json.Finish();
    return kExitFailure;
  }
  json.EndObject();
  json.Finish();
  out.flush();
  return out ? kExitOk : kExitFailure;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 2 && args[0] == "show") return Show(args[1], out, err);
  if (args.size() == 3 && args[0] == "show" && (args[1] == "--json" || args[2] == "--json")) {
    return ShowJson(args[1] == "--json" ? args[2] : args[1], out);
  }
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
    "package show [--json] FILE    print the kind, title, protocol class and content of a .SPX or .PRX package\n"
    "                              (--json: one JSON document, also for a file that is no package)",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
