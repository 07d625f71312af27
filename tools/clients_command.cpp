// vantrel-tool clients: the client lists and the client index of a data
// folder, as the selection dialogs would see them, without a display.

#include <optional>
#include <ostream>
#include <string>

#include "clients/client_index.h"
#include "command_registry.h"
#include "formats/stream_print.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/terminal_text.h"

namespace vantrel::tool {

namespace {

// The registry of a data folder on its own: the host's default folders
// otherwise, no privacy settings (names in full).
clients::ClientRegistry RegistryFor(const std::string& folder) {
  common::Edict edict;
  edict.SetText("DATAPATH", folder);
  return clients::ClientRegistry::FromEdict(edict);
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  clients::ProtocolMode mode = clients::ProtocolMode::kPlain;
  clients::ScanKind scan = clients::ScanKind::kLive;
  std::optional<std::string> folder;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--protocol") {
      mode = clients::ProtocolMode::kProtocol;
    } else if (args[i] == "--sham") {
      scan = clients::ScanKind::kSham;
    } else if (!folder && !args[i].starts_with("--")) {
      folder = args[i];
    } else {
      folder.reset();
      break;
    }
  }
  if (!folder) {
    err << "vantrel-tool clients list: expected \"[--protocol] [--sham] FOLDER\"\n";
    PrintUsage(err, "clients");
    return kExitUsage;
  }
  // Names are the host's bytes: shown as UTF-8, and escaped so that a
  // terminal cannot take them as commands. Each line is printed as it is
  // made, through one buffer.
  std::string shown;
  clients::ForEachClientLine(RegistryFor(*folder), mode, [&](const clients::ClientLineView& line) {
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
    scanned = clients::RebuildIndex(RegistryFor(folder), clients::IndexWriteFailure::kThrow);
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
  if (args.size() == 2 && args[0] == "index") return Index(args[1], out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "clients");
    return kExitOk;
  }
  err << "vantrel-tool clients: expected \"list [--protocol] [--sham] FOLDER\" or \"index FOLDER\"\n";
  PrintUsage(err, "clients");
  return kExitUsage;
}

const Registrar registrar(CommandGroup{
    "clients",
    "clients list [--protocol] [--sham] FOLDER    print the selection lines of the client data folder FOLDER\n"
    "                                             (from its index, built when missing; --sham: hidden clients)\n"
    "clients index FOLDER                         rebuild the client index of FOLDER and print it\n"
    "                                             (exit 1, saying why, when it could not be written)",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
