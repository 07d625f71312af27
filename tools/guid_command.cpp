// vantrel-tool guid: fresh GUIDs and the compact codes that identity files
// store in place of them.

#include <ostream>

#include "clients/guid_codes.h"
#include "command_registry.h"

namespace vantrel::tool {

namespace {

int New(std::ostream& out) {
  out << clients::getGUID() << '\n';
  return kExitOk;
}

int Encode(const std::string& guid, std::ostream& out, std::ostream& err) {
  const std::optional<std::string> code = clients::xconvert(guid);
  if (!code) {
    err << "vantrel-tool guid encode: \"" << guid
        << "\" holds too few hexadecimal digits for a GUID (32 expected)\n";
    return kExitFailure;
  }
  out << *code << '\n';
  return kExitOk;
}

int Decode(const std::string& code, std::ostream& out, std::ostream& err) {
  // The conversion itself accepts anything; a code typed by a person is
  // checked so that a mistyped "O" or "I" is not silently read as zero.
  if (code.empty() || !clients::IsCompactCode(code)) {
    err << "vantrel-tool guid decode: \"" << code << "\" is no compact code (symbols "
        << clients::conversion << ")\n";
    return kExitFailure;
  }
  out << clients::convertx(code) << '\n';
  return kExitOk;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && args[0] == "new") return New(out);
  if (args.size() == 2 && args[0] == "encode") return Encode(args[1], out, err);
  if (args.size() == 2 && args[0] == "decode") return Decode(args[1], out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "guid");
    return kExitOk;
  }
  err << "vantrel-tool guid: expected \"new\", \"encode GUID\" or \"decode CODE\"\n";
  PrintUsage(err, "guid");
  return kExitUsage;
}

const Registrar registrar(CommandGroup{
    "guid",
    "guid new              print a fresh GUID\n"
    "guid encode GUID      print the compact code of a GUID\n"
    "guid decode CODE      print the GUID of a compact code",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
