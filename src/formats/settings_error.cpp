/*
 * Builds the what() text of SettingsError. Describe puts together the file, the kind's fixed text
 * from SettingsErrorText, an optional detail and the listed lines. The constructor passes Describe
 * the same line count it stores, so the message and line_count() agree.
 */
#include <algorithm>
#include <string>

#include "formats/settings_file.h"
#include "platform/host_text.h"

namespace vantrel::formats {

namespace {

// A message lists this many lines at most, each cut at this many bytes; a
// garbage file can have many long bad lines, and the message must stay
// readable in a message box.
constexpr size_t kShownLines = kKeptBadLines;
constexpr size_t kShownBytes = platform::kQuotedInputLimit;
// A detail names options and references taken from the file.
constexpr size_t kShownDetailBytes = 4 * platform::kQuotedInputLimit;

std::string Describe(SettingsErrorKind kind, const std::string& file,
                     const std::vector<SettingsLine>& lines, const std::string& detail,
                     size_t line_count) {
  std::string message;
  // A missing file has no lines or detail, so its message is only the fixed text and the path.
  if (kind == SettingsErrorKind::kNoConfigFile) {
    message = std::string(SettingsErrorText(kind)) + ": " + file;
    return message;
  }
  message = file.empty() ? "settings text" : file;
  message += ": ";
  message += SettingsErrorText(kind);
  if (!detail.empty()) message += ": " + platform::CutForMessage(detail, kShownDetailBytes);
  for (size_t index = 0; index < lines.size() && index < kShownLines; ++index) {
    const SettingsLine& line = lines[index];
    message += "\n  [line " + std::to_string(line.number) + "]: ";
    message += platform::CutForMessage(line.text, kShownBytes);
  }
  // For example, 25 bad lines with 20 kept lists 20 lines and ends "and 5 more lines".
  const size_t shown = std::min(lines.size(), kShownLines);
  if (line_count > shown) {
    message += "\n  and " + std::to_string(line_count - shown) + " more lines";
  }
  return message;
}

}  // namespace

std::string_view SettingsErrorText(SettingsErrorKind kind) {
  switch (kind) {
    case SettingsErrorKind::kNoConfigFile:
      return "no config file";
    case SettingsErrorKind::kLineBeforeSection:
      return "text before the first section header";
    case SettingsErrorKind::kBadLines:
      return "lines that are neither comments, section headers nor options";
    case SettingsErrorKind::kExpansion:
      return "cannot expand a value";
    case SettingsErrorKind::kTooLarge:
      return "too large: reading it would take more memory than allowed";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "settings error";
}

// The base is built first, from the parameters before they are moved into the members. line_count_
// can read lines_ because lines_ is declared before it.
SettingsError::SettingsError(SettingsErrorKind kind, std::string file,
                             std::vector<SettingsLine> lines, std::string detail,
                             size_t line_count)
    : std::runtime_error(Describe(kind, file, lines, detail, std::max(line_count, lines.size()))),
      kind_(kind),
      file_(std::move(file)),
      lines_(std::move(lines)),
      detail_(std::move(detail)),
      line_count_(std::max(line_count, lines_.size())) {}

}  // namespace vantrel::formats
