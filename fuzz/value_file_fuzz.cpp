// Fuzz target for the value-file reader of the preference store: any bytes,
// read as host text, give "name = value" lines or a refusal of kind
// kUnparsableLine, and the reader must agree with a plain model of the format
// (which lines count, which one is refused). The same bytes are then a page's
// value file on disk: the store must hold the last value of every defined name
// it read (deprecated names keep their default, names without a definition are
// ignored), write them back without refusing, and the written file must read
// back as the same names and values. The one loss the format has: a CR inside
// a value is written as a blank, so no value can break a line.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "prefs/prefs_error.h"
#include "prefs/user_prefs.h"

namespace {

using vantrel::prefs::PrefsError;
using vantrel::prefs::PrefsErrorKind;
using vantrel::prefs::ReadValueFileText;
using vantrel::prefs::StreamValue;
using vantrel::prefs::UserPrefs;
using vantrel::prefs::UserPrefsOptions;
using vantrel::prefs::ValueFileLine;

constexpr std::string_view kBlanks = " \t\r\n\f\v";
constexpr std::string_view kDeprecated = "old name";  // defined and deprecated
constexpr std::string_view kUndefined = "unknown";    // names starting so have no definition
const StreamValue kDefault = StreamValue::Bytes("default");

void Check(bool property) {
  if (!property) __builtin_trap();
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The format, said plainly: lines that are empty or start with "#" after
// blanks are comments, every other line needs an "=".
struct Model {
  size_t settings = 0;
  bool refused = false;
};

Model Expected(std::string_view text) {
  Model model;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.find('=') == std::string_view::npos) return {model.settings, true};
    ++model.settings;
  }
  return model;
}

// A folder of our own for the page's value file, removed at exit.
struct Scratch {
  std::filesystem::path folder;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "value-file-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    folder = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithoutCarriageReturns(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = vantrel::platform::FromHostText(bytes);
  const Model model = Expected(text);
  std::vector<ValueFileLine> lines;
  try {
    lines = ReadValueFileText(text, "fuzzed");
  } catch (const PrefsError& error) {
    Check(error.kind() == PrefsErrorKind::kUnparsableLine && model.refused);
    return 0;
  }
  Check(!model.refused && lines.size() == model.settings);
  for (const ValueFileLine& line : lines) {
    // Each name and value is one trimmed piece of one line; the name holds
    // no "=" (the line splits at its first) and no underscore (read as a
    // blank), so spelled again with underscores it is trimmed and no comment.
    Check(line.name.find_first_of("\n=_") == std::string::npos);
    std::string spelled = line.name;
    std::replace(spelled.begin(), spelled.end(), ' ', '_');
    Check(Trim(spelled) == spelled && (spelled.empty() || spelled.front() != '#'));
    Check(line.value.find('\n') == std::string::npos && Trim(line.value) == line.value);
  }

  // The page: every name read is defined as a string, but for the undefined
  // ones; one more name is defined but deprecated.
  StreamValue allowed = StreamValue::Dict();
  std::vector<std::string> order;
  std::map<std::string, StreamValue, std::less<>> expected;
  const auto define = [&](const std::string& name) {
    if (expected.count(name) != 0) return;
    allowed.Set(StreamValue::Bytes(name),
                StreamValue::Tuple({StreamValue::Bytes("string"), kDefault, StreamValue::Bytes("fuzzed value")}));
    order.push_back(name);
    expected[name] = kDefault;
  };
  define(std::string(kDeprecated));
  for (const ValueFileLine& line : lines) {
    if (line.name.rfind(kUndefined, 0) == 0) continue;
    define(line.name);
    if (line.name != kDeprecated) expected[line.name] = StreamValue::Bytes(line.value);
  }

  static const Scratch scratch;
  const std::filesystem::path file = scratch.folder / "Values.dat";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(out.good());
  }
  const auto open = [&] {
    return UserPrefs(UserPrefsOptions{.filename = file.string(),
                                      .withorder = order,
                                      .withallowedValues = allowed,
                                      .withdeprecated = {std::string(kDeprecated)}});
  };
  UserPrefs page = open();  // names read are always writable: must not throw
  Check(page.items() == expected);
  page.writeValuesToStorage();

  std::vector<ValueFileLine> written_lines;
  for (const std::string& name : order) {
    written_lines.push_back({name, WithoutCarriageReturns(std::string(expected[name].AsStringData()))});
  }
  Check(ReadValueFileText(vantrel::platform::FromHostText(ReadFile(file)), "written") == written_lines);
  for (auto& [name, value] : expected) value = StreamValue::Bytes(WithoutCarriageReturns(std::string(value.AsStringData())));
  Check(open().items() == expected);
  return 0;
}
