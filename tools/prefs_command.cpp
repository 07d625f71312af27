// vantrel-tool prefs: the host's settings as a stand-alone start reads them.

#include <algorithm>
#include <ostream>

#include "command_registry.h"
#include "path_arguments.h"
#include "platform/host_text.h"
#include "platform/terminal_text.h"
#include "prefs/env_settings.h"
#include "prefs/user_prefs.h"

namespace vantrel::tool {

namespace {

// What the start would show in its message boxes goes to standard error.
class StreamReporter : public prefs::PrefsReporter {
 public:
  // Turns the reporter's message-box calls into lines on standard error.
  explicit StreamReporter(std::ostream& err) : err_(err) {}
  // The title is printed before the message, as in "Configuration Error: text".
  void ConfigurationError(const std::string& message) override { Print("Configuration Error", message); }
  // Data path problems are printed without a title.
  void InvalidDataPaths(const std::string& message) override { err_ << message << '\n'; }
  void SettingsProblem(const std::string& title, const std::string& message) override { Print(title, message); }

 private:
  void Print(const std::string& title, const std::string& message) { err_ << title << ": " << message << '\n'; }
  std::ostream& err_;
};

// One line per setting: a line break inside a value is shown as \n.
std::string OneLine(std::string text) {
  // Escapes CR and LF so each setting stays on one line: "a\r\nb" becomes "a\r\nb" printed with
  // the backslashes as literal characters.
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

int Show(const std::string& program_folder, std::ostream& out, std::ostream& err) {
  StreamReporter reporter(err);
  prefs::EnvSettingsDetail detail;
  // The settings are read as a stand-alone start would read them. The detail is filled with each
  // setting's type, which is used for masking below.
  const common::Edict edict = prefs::ReadSomeEnvSettings(PathArgument(program_folder), reporter, &detail);
  // The fixed keys print in this order. A missing key prints with an empty value.
  for (const char* key :
       {"PROGRAMPATH", "DATAPATH", "RAWPATH", "ARCHIVES", "EXPORTPATH", "PRINTPATH", "RESULTSPATH", "IDPATH"}) {
    // The paths are host bytes; the terminal reads UTF-8.
    out << key << " = " << platform::EscapeControlCharacters(platform::HostToUtf8(edict.TextOr(key, ""))) << '\n';
  }
  out << '\n';
  std::vector<std::pair<std::string, std::string>> lines;
  if (const formats::StreamValue* settings = edict.Settings()) {
    for (const formats::StreamEntry& entry : settings->entries()) {
      const std::string name = prefs::TextForm(entry.key);
      const auto type = detail.types.find(name);
      // A setting of type "password" shows "********" instead of its value.
      const bool secret = type != detail.types.end() && type->second == "password";
      lines.emplace_back(name, secret ? "********" : OneLine(prefs::TextForm(entry.value)));
    }
  }
  // Sorting by name, then value, keeps the output order independent of the order the settings were
  // stored in.
  std::sort(lines.begin(), lines.end());
  for (const auto& [name, value] : lines) out << name << " = " << value << '\n';
  out.flush();
  // A failed write to the output gives kExitFailure even though every line was formatted.
  return out ? kExitOk : kExitFailure;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Only "show PROGRAMFOLDER" and a help flag are accepted. Any other form prints the group's
  // usage on err and returns kExitUsage.
  if (args.size() == 2 && args[0] == "show") return Show(args[1], out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "prefs");
    return kExitOk;
  }
  err << "vantrel-tool prefs: expected \"show PROGRAMFOLDER\"\n";
  PrintUsage(err, "prefs");
  return kExitUsage;
}

const Registrar registrar(CommandGroup{
    "prefs",
    "prefs show PROGRAMFOLDER    print the paths and merged host settings a start reads (Windows or host path)",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
