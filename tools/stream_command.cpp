// vantrel-tool stream: look into object streams and convert between forms.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "command_registry.h"
#include "formats/object_stream.h"
#include "formats/stream_print.h"
#include "path_arguments.h"
#include "platform/files.h"

namespace vantrel::tool {

namespace {

// Items shared many times over can make the printed form of a small file
// enormous; past this the command refuses rather than filling the disk.
constexpr std::size_t kPrintLimitBase = std::size_t{16} << 20;
// The print limit grows with the input: a 1,000-byte file may print up to 16,777,216 + 16 × 1,000
// = 16,793,216 bytes.
constexpr std::size_t kPrintLimitPerInputByte = 16;

// How the file's bytes reach the decoder.
enum class Reading {
  kExact,     // as stored (what the system writes)
  kTextMode,  // the host's text mode, as it keeps its definition files
};

// A CR on the line of the opcode that failed: the usual sign of a text-mode
// file (CR LF line ends) read as exact bytes.
bool FailedWhereACarriageReturnStands(std::string_view bytes, std::size_t offset) {
  // An offset at or past the end gives no hint.
  if (offset >= bytes.size()) return false;
  const std::size_t line_end = bytes.find('\n', offset);
  // The window runs from the failing offset to the next LF, or to the end of the data when no LF
  // follows.
  const std::size_t length = line_end == std::string_view::npos ? std::string_view::npos : line_end - offset;
  return bytes.substr(offset, length).find('\r') != std::string_view::npos;
}

// Reads and decodes `file`; on failure writes the reason to `err` and answers
// nothing.
std::optional<formats::StreamValue> Decode(const std::string& command, const std::string& file, Reading reading,
                                           std::string* bytes_out, std::ostream& err) {
  std::string bytes;
  try {
    const std::string path = PathArgument(file);
    // Text mode reads as the host reads its definition files; the exact reading takes the bytes as
    // stored.
    bytes = reading == Reading::kTextMode ? platform::ReadText(path) : platform::ReadBytes(path);
  } catch (const platform::FileError& error) {
    err << "vantrel-tool stream " << command << ": " << error.what() << '\n';
    return std::nullopt;
  }
  try {
    formats::StreamValue value = formats::ReadObjectStream(bytes);
    // The bytes are handed back only after a successful decode; Show uses their size to set the
    // print limit.
    if (bytes_out != nullptr) *bytes_out = std::move(bytes);
    return value;
  } catch (const formats::ObjectStreamError& error) {
    err << "vantrel-tool stream " << command << ": " << file << ": " << error.what() << '\n';
    // The text-mode hint is given only for an exact reading, since a text-mode read already went
    // through the host's text handling.
    if (reading == Reading::kExact && FailedWhereACarriageReturnStands(bytes, error.offset())) {
      err << "vantrel-tool stream " << command
          << ": a CR stands where the read failed; the file may be in text mode (CR LF line ends):"
             " try --text-mode\n";
    }
    return std::nullopt;
  }
}

int Show(const std::string& file, Reading reading, std::ostream& out, std::ostream& err) {
  std::string bytes;
  const std::optional<formats::StreamValue> value = Decode("show", file, reading, &bytes, err);
  if (!value) return kExitFailure;
  // Printing gives nothing when the printed form would pass the limit, and the command then fails
  // instead of writing it.
  const std::optional<std::string> printed = formats::PrintStreamValueWithin(
      *value, kPrintLimitBase + kPrintLimitPerInputByte * bytes.size());
  if (!printed) {
    err << "vantrel-tool stream show: " << file
        << ": the printed form is too large (items shared many times over)\n";
    return kExitFailure;
  }
  out << *printed << '\n';
  return kExitOk;
}

int Convert(const std::string& form_name, const std::string& in, const std::string& out_file, Reading reading,
            std::ostream& err) {
  formats::StreamForm form;
  // Only the names "text" and "binary" are accepted; any other name gives a usage exit before any
  // file is touched.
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
  std::string problem;
  // The output path is checked before the input is decoded, so a bad OUT costs no read.
  const std::optional<std::string> out_path = OutputPathArgument(out_file, problem);
  if (!out_path) {
    err << "vantrel-tool stream convert: " << problem << '\n';
    return kExitUsage;
  }
  const std::optional<formats::StreamValue> value = Decode("convert", in, reading, nullptr, err);
  if (!value) return kExitFailure;
  try {
    platform::WriteBytesSafely(*out_path, formats::WriteObjectStream(*value, form));
  } catch (const platform::FileError& error) {
    err << "vantrel-tool stream convert: " << error.what() << '\n';
    return kExitFailure;
  }
  return kExitOk;
}

int Usage(std::ostream& err) {
  err << "vantrel-tool stream: expected \"show [--text-mode] FILE\" or "
         "\"convert [--text-mode] --form text|binary IN OUT\"\n";
  PrintUsage(err, "stream");
  return kExitUsage;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out, "stream");
    return kExitOk;
  }
  if (args.empty()) return Usage(err);
  Reading reading = Reading::kExact;
  std::optional<std::string> form;
  std::vector<std::string> files;
  // `args[0]` is the subcommand. --text-mode may stand anywhere, and --form is taken once. A
  // second --form, or --form as the last word, falls into the unknown-option branch and gives the
  // usage exit.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--text-mode") {
      reading = Reading::kTextMode;
    } else if (word == "--form" && i + 1 < args.size() && !form) {
      form = args[++i];
    } else if (word.starts_with("--form=") && !form) {
      form = word.substr(7);
    } else if (word.starts_with("--")) {
      return Usage(err);
    } else {
      files.push_back(word);
    }
  }
  // show accepts no --form and exactly one file; convert needs --form and exactly two files, input
  // first.
  if (args[0] == "show" && !form && files.size() == 1) return Show(files[0], reading, out, err);
  if (args[0] == "convert" && form && files.size() == 2) return Convert(*form, files[0], files[1], reading, err);
  return Usage(err);
}

const Registrar registrar(CommandGroup{
    "stream",
    "stream show [--text-mode] FILE    print the value of an object stream of any form\n"
    "stream convert [--text-mode] --form text|binary IN OUT    decode IN and write it to OUT in the chosen form\n"
    "stream ... --text-mode    read the input as the host reads its definition files (CR LF as LF, up to 0x1A)",
    Run,
});

}  // namespace

}  // namespace vantrel::tool
