// vantrel-tool clients: the client lists and the client index of a data
// folder, as the selection dialogs would see them, without a display.

#include <optional>
#include <ostream>
#include <string>

#include "clients/client_index.h"
#include "command_registry.h"
#include "json_output.h"
#include "path_arguments.h"
#include "formats/stream_print.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/terminal_text.h"
#include "progress_line.h"

namespace vantrel::tool {

namespace {

// A scan's progress as a line on standard error when that is a terminal;
// no busy notice.
class ScanProgress : public clients::RegistryReporter {
 public:
  explicit ScanProgress(std::ostream& err) : line_(err, ProgressLine::ForStandardError()) {}
  void BeginBusy(const std::string&) override {}
  void EndBusy() override {}
  common::ProgressSink* progress() override { return &line_; }

 private:
  ProgressLine line_;
};

// The registry of a data folder on its own: the host's default folders
// otherwise, no privacy settings (names in full). `reporter` must outlive it.
clients::ClientRegistry RegistryFor(const std::string& folder, clients::RegistryReporter* reporter) {
  common::Edict edict;
  edict.SetText("DATAPATH", folder);
  return clients::ClientRegistry::FromEdict(edict, reporter);
}

// list --json: the same lines as one document, each with the client's id
// and the protocol class of its line (null in plain mode).
int PrintListJson(const std::vector<clients::ClientLine>& lines, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Member("command", "clients list");
  json.Member("exit", kExitOk);
  json.Member("message", "");
  json.Key("clients");
  json.BeginArray();
  for (const clients::ClientLine& line : lines) {
    json.BeginObject();
    json.HostMember("id", line.id);
    json.Key("class");
    line.pcode.empty() ? json.Null() : json.HostText(line.pcode);
    json.HostMember("line", line.text);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
  out.flush();
  return out ? kExitOk : kExitFailure;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  clients::ProtocolMode mode = clients::ProtocolMode::kPlain;
  clients::ScanKind scan = clients::ScanKind::kLive;
  std::optional<std::string> folder;
  bool json = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--protocol") {
      mode = clients::ProtocolMode::kProtocol;
    } else if (args[i] == "--sham") {
      scan = clients::ScanKind::kSham;
    } else if (!folder && !args[i].starts_with("--")) {
      folder = PathArgument(args[i]);
    } else {
      folder.reset();
      break;
    }
  }
  if (!folder) {
    err << "vantrel-tool clients list: expected \"[--protocol] [--sham] [--json] FOLDER\"\n";
    PrintUsage(err, "clients");
    return kExitUsage;
  }
  // Names are the host's bytes: shown as UTF-8, and escaped so that a
  // terminal cannot take them as commands. Each line is printed as it is
  // made, through one buffer.
  ScanProgress progress(err);
  if (json) {
    return PrintListJson(clients::ListClientLines(RegistryFor(*folder, &progress), mode, std::nullopt, scan), out);
  }
  std::string shown;
  clients::ForEachClientLine(RegistryFor(*folder, &progress), mode, [&](const clients::ClientLineView& line) {
    shown.clear();
    platform::AppendHostTextForTerminal(shown, line.text);
    shown.push_back('\n');
    out.write(shown.data(), static_cast<std::streamsize>(shown.size()));
  }, std::nullopt, scan);
  out.flush();
  return out ? kExitOk : kExitFailure;
}

int Index(const std::string& folder, std::ostream& out, std::ostream& err) {
  clients::ClientDict scanned;
  try {
    ScanProgress progress(err);
    scanned = clients::RebuildIndex(RegistryFor(folder, &progress), clients::IndexWriteFailure::kThrow);
  } catch (const platform::FileError& error) {
    // The GUI goes on silently with its scan; a script must know.
    err << "vantrel-tool clients index: the index was not written: " << platform::EscapeControlCharacters(error.what())
        << '\n';
    return kExitFailure;
  }
  out << formats::PrintStreamValue(clients::ClientDictToStream(scanned)) << '\n';
  out.flush();
  return out ? kExitOk : kExitFailure;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "list") return List(args, out, err);
  if (args.size() == 2 && args[0] == "index") return Index(PathArgument(args[1]), out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "clients");
    return kExitOk;
  }
  err << "vantrel-tool clients: expected \"list [--protocol] [--sham] [--json] FOLDER\" or \"index FOLDER\"\n";
  PrintUsage(err, "clients");
  return kExitUsage;
}

const Registrar registrar(CommandGroup{
    "clients",
    "clients list [--protocol] [--sham] [--json] FOLDER\n"
    "                                             print the selection lines of the client data folder FOLDER\n"
    "                                             (from its index, built when missing; --sham: hidden clients;\n"
    "                                             --json: one JSON document, each line with its id and class)\n"
    "clients index FOLDER                         rebuild the client index of FOLDER and print it\n"
    "                                             (exit 1, saying why, when it could not be written)",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
