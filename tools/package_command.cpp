// vantrel-tool package: look into session plan and preset packages through
// the reader the install actions use.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "command_registry.h"
#include "json_output.h"
#include "path_arguments.h"
#include "platform/host_text.h"
#include "platform/terminal_text.h"
#include "transfer/packages.h"
#include "transfer/session_plans.h"

namespace vantrel::tool {

namespace {

// Text from the package as terminal text: host bytes are turned into
// UTF-8, and control characters (ESC, CR, NUL...) are shown escaped, so that
// a package cannot drive the terminal it is shown on. Each line is made in
// one reused buffer.
class Printer {
 public:
  // The Printer keeps a reference to the stream, so it must not outlive it. Text, Shown, Utf8 and
  // Number only append to line_; nothing reaches the stream until End.
  explicit Printer(std::ostream& out) : out_(out) {}

  Printer& Text(std::string_view plain) {
    line_.append(plain);
    return *this;
  }
  // For host bytes from the package: the platform call converts them for the terminal and escapes
  // control characters as it appends.
  Printer& Shown(std::string_view host_bytes) {
    platform::AppendHostTextForTerminal(line_, host_bytes);
    return *this;
  }
  // For text that is already UTF-8, such as a text-string title: it is not converted, and control
  // characters are escaped.
  Printer& Utf8(std::string_view utf8) {
    platform::AppendEscapedControlCharacters(line_, utf8);
    return *this;
  }
  Printer& Number(std::size_t number) {
    line_ += std::to_string(number);
    return *this;
  }
  // The whole line goes out in one write. Clearing the buffer keeps its capacity for the next
  // line.
  void End() {
    line_.push_back('\n');
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    line_.clear();
  }

 private:
  std::ostream& out_;
  std::string line_;
};

// The title's unicode flag picks the branch. A text-string title is printed as UTF-8 and marked "
// (text string)". Any other title is taken as host bytes and converted.
void PrintTitle(const transfer::PackageTitle& title, Printer& out) {
  out.Text("title: ");
  if (title.unicode) {
    out.Utf8(title.data).Text(" (text string)");
  } else {
    out.Shown(title.data);
  }
  out.End();
}

void Print(const transfer::SessionPlanPackage& package, std::ostream& stream) {
  Printer out(stream);
  out.Text("kind: session plan package").End();
  PrintTitle(package.title, out);
  out.Text("protocol class: ").Shown(package.pclass).End();
  out.Text("layout: ").Shown(package.layout).End();
  // The stage line count comes before the lines, so an empty stage prints "stage: 0 lines" and
  // nothing under it.
  out.Text("stage: ").Number(package.stage.size()).Text(" lines").End();
  for (const std::string& line : package.stage) {
    // A stored stage line may keep its trailing '\n'. It is cut so that End's newline is the only
    // one: "A\n" prints as "  A".
    out.Text("  ").Shown(line.ends_with('\n') ? std::string_view(line).substr(0, line.size() - 1) : line).End();
  }
}

// Layouts and their values come through two callbacks of ForEachLayout. The first gets a layout's
// code and value count, the second each key and value. The lines appear in the order the view
// makes these calls.
void Print(const transfer::PresetPackageView& package, std::ostream& stream) {
  Printer out(stream);
  out.Text("kind: preset package").End();
  PrintTitle(package.header().title, out);
  out.Text("protocol class: ").Shown(package.header().pclass).End();
  package.ForEachLayout(
      [&](std::string_view code, std::size_t count) {
        out.Text("layout ").Shown(code).Text(": ").Number(count).Text(" values").End();
      },
      [&](std::string_view key, std::string_view value) { out.Text("  ").Shown(key).Text(" = ").Shown(value).End(); });
  for (const transfer::IgnoredEntry& ignored : package.header().ignored) {
    // Ignored keys and reasons are printed as UTF-8, not as host bytes.
    out.Text("ignored entry ").Utf8(ignored.key).Text(": ").Utf8(ignored.reason).End();
  }
}

int Show(const std::string& file, std::ostream& out, std::ostream& err) {
  // A preset package is printed from its decoded payload, without a copy.
  std::optional<transfer::AnyPackageView> package;
  // Only PackageError is turned into a message here. Any other exception goes on to the caller.
  try {
    package = transfer::ReadAnyPackageView(PathArgument(file));
  } catch (const transfer::PackageError& error) {
    err << "vantrel-tool package show: " << file << ": " << error.what() << " (" << error.reason() << ")\n";
    return kExitFailure;
  }
  // std::visit picks the Print overload for whichever package kind the variant holds.
  std::visit([&](const auto& read) { Print(read, out); }, *package);
  out.flush();
  // The stream's state after the flush decides the exit: a failed write gives kExitFailure even
  // though every line was formatted.
  return out ? kExitOk : kExitFailure;
}

// title_is_text carries the unicode flag that the plain output shows as " (text string)".
void WriteJson(const transfer::SessionPlanPackage& package, JsonWriter& json) {
  json.Member("kind", "session_plan");
  json.Member("title", transfer::ShownTitle(package.title));
  json.Member("title_is_text", package.title.unicode);
  json.HostMember("class", package.pclass);
  json.HostMember("layout", package.layout);
  json.Key("stage");
  json.BeginArray();
  for (const std::string& line : package.stage) {
    // The trailing '\n' is cut as in the plain output, so "A\n" becomes "A".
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
  // The object is opened before the read, so a file that is not a package still yields one
  // document, with the exit, a message and a null package.
  JsonWriter json(out);
  json.BeginObject();
  json.Member("command", "package show");
  try {
    // The JSON path reads a full AnyPackage, not a view, because WriteJson takes the decoded
    // PresetPackage.
    const transfer::AnyPackage package = transfer::ReadAnyPackage(PathArgument(file));
    json.Member("exit", kExitOk);
    json.Member("message", "");
    json.Key("package");
    json.BeginObject();
    std::visit([&](const auto& read) { WriteJson(read, json); }, package);
    json.EndObject();
  } catch (const transfer::PackageError& error) {
    // On error the object is closed and finished here, and the function returns kExitFailure
    // without the stream check used on success.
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
  // With three words "--json" may come before or after FILE: "show a.PRX --json" and "show --json
  // a.PRX" both show a.PRX.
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

// The group is registered during static initialization. Its name is what the top-level dispatch
// matches the first argument against, and each usage line is printed after "vantrel-tool ".
const Registrar registrar(CommandGroup{
    "package",
    "package show [--json] FILE    print the kind, title, protocol class and content of a .SPX or .PRX package\n"
    "                              (--json: one JSON document, also for a file that is no package)",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
