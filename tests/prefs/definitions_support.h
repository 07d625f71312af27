#pragma once
// Building preference definitions for tests, as the host writes them.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/stream_value.h"
#include "prefs/reporter.h"

namespace vantrel::testing {

using formats::StreamValue;

inline StreamValue B(std::string_view text) { return StreamValue::Bytes(text); }
StreamValue Names(std::initializer_list<std::string_view> names);
// (type, default, comment)
StreamValue Def(std::string_view type, StreamValue fallback, std::string_view comment);
// A dictionary from byte-string keys.
StreamValue Dict(std::initializer_list<std::pair<std::string_view, StreamValue>> entries);
// (file, tab, order, enumerations, allowed[, more...])
StreamValue Page(std::string_view file, StreamValue order, StreamValue enums, StreamValue allowed,
                 std::vector<StreamValue> more = {});
// Writes `definitions` in the text form to the host path `path`.
void WriteDefinitions(const std::string& path, const StreamValue& definitions);

// Records what the preference code tells the user.
class RecordingReporter : public prefs::PrefsReporter {
 public:
  std::vector<std::string> configuration_errors;
  std::vector<std::string> invalid_paths;
  std::vector<std::string> problems;  // title, ": ", message
  void ConfigurationError(const std::string& message) override { configuration_errors.push_back(message); }
  void InvalidDataPaths(const std::string& message) override { invalid_paths.push_back(message); }
  void SettingsProblem(const std::string& title, const std::string& message) override {
    problems.push_back(title + ": " + message);
  }
};

}  // namespace vantrel::testing
