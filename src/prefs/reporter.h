#pragma once
// What the preference code tells the user. The GUI shows each as its dialog
// (prefs/ui/gui_reporter.h); vantrel-tool prints them on standard error.

#include <string>

namespace vantrel::prefs {

class PrefsReporter {
 public:
  virtual ~PrefsReporter() = default;

  // A value that its type rejects: the "Configuration Error" box with the
  // three lines "Error in configuration", "<text> is invalid for <comment>"
  // and "Please fix" (`message` holds them, joined by line feeds).
  virtual void ConfigurationError(const std::string& message) = 0;

  // Some path settings name no folder: "Error: Some user datapaths invalid
  // and set to local directories", shown once, with "OK".
  virtual void InvalidDataPaths(const std::string& message) = 0;

  // The host's settings could not be read in full and the start goes on
  // without some of them (`title` and `message` say which and why).
  virtual void SettingsProblem(const std::string& title, const std::string& message) = 0;
};

}  // namespace vantrel::prefs
