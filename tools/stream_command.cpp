// vantrel-tool stream: look into object streams and convert between forms.

#include <optional>
#include <ostream>
#include <string>

#include "command_registry.h"
#include "formats/object_stream.h"
#include "formats/stream_print.h"
#include "platform/files.h"

namespace vantrel::tool {

namespace {

// Items shared many times over can make the printed form of a small file
// enormous; past this the command refuses rather than filling the disk.
constexpr std::size_t kPrintLimitBase = std::size_t{16} << 20;
constexpr std::size_t kPrintLimitPerInputByte = 16;

// Reads and decodes `file` as exact bytes; on failure writes the reason to
// `err` and answers nothing.
std::optional<formats::StreamValue> Decode(const std::string& command, const std::string& file,
                                           std::string* bytes_out, std::ostream& err) {
  std::string bytes;
  try {
    bytes = platform::ReadBytes(file);
  } catch (const platform::FileError& error) {
    err << "vantrel-tool stream " << command << ": " << error.what() << '\n';
    return std::nullopt;
  }
  try {
    formats::StreamValue value = formats::ReadObjectStream(bytes);
    if (bytes_out != nullptr) *bytes_out = std::move(bytes);
    return value;
  } catch (const formats::ObjectStreamError& error) {
    err << "vantrel-tool stream " << command << ": " << file << ": " << error.what() << '\n';
    return std::nullopt;
  }
}

int Show(const std::string& file, std::ostream& out, std::ostream& err) {
  std::string bytes;
  const std::optional<formats::StreamValue> value = Decode("show", file, &bytes, err);
  if (!value) return kExitFailure;
  const std::optional<std::string> printed = formats::PrintStreamValueWithin(
      *value, kPrintLimitBase + kPrintLimitPerInputByte * bytes.size());
  if (!printed) {
    err << "vantrel-tool stream show: " << file
        << ": the printed form is too large (items shared many times over)\n";
    return kExitFailure;
  }
  out << *printed << '\n';
  out.flush();
  return out ? kExitOk : kExitFailure;
}

int Convert(const std::string& form_name, const std::string& in, const std::string& out_file,
            std::ostream& err) {
  formats::StreamForm form;
  if (form_name == "text") {
    form = formats::StreamForm::kText;
  } else if (form_name == "binary") {
    form = formats::StreamForm::kBinary;
  } else {
    err << "vantrel-tool stream convert: --form must be text or binary, not \"" << form_name
        << "\"\n";
    PrintUsage(err, "stream");
    return kExitUsage;
  }
  const std::optional<formats::StreamValue> value = Decode("convert", in, nullptr, err);
  if (!value) return kExitFailure;
  try {
    platform::WriteBytesSafely(out_file, formats::WriteObjectStream(*value, form));
  } catch (const platform::FileError& error) {
    err << "vantrel-tool stream convert: " << error.what() << '\n';
    return kExitFailure;
  }
  return kExitOk;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 2 && args[0] == "show") return Show(args[1], out, err);
  if (args.size() == 5 && args[0] == "convert" && args[1] == "--form") {
    return Convert(args[2], args[3], args[4], err);
  }
  if (args.size() == 4 && args[0] == "convert" && args[1].starts_with("--form=")) {
    return Convert(args[1].substr(7), args[2], args[3], err);
  }
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "stream");
    return kExitOk;
  }
  err << "vantrel-tool stream: expected \"show FILE\" or \"convert --form text|binary IN OUT\"\n";
  PrintUsage(err, "stream");
  return kExitUsage;
}

const Registrar registrar(CommandGroup{
    "stream",
    "stream show FILE    print the value of an object stream of any form\n"
    "stream convert --form text|binary IN OUT    decode IN and write it to OUT in the chosen form",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
