#pragma once
// The preference code's messages as the GUI shows them, over the hidden root
// window: "Configuration Error" as an error message box, the invalid paths
// as a message dialog with "OK" and no title, a settings problem as an
// error message box.

#include "prefs/reporter.h"
#include "tk/interp.h"

namespace vantrel::prefs {

class GuiPrefsReporter : public PrefsReporter {
 public:
  explicit GuiPrefsReporter(tk::Interp& interp) : interp_(interp) {}

  void ConfigurationError(const std::string& message) override;
  void InvalidDataPaths(const std::string& message) override;
  void SettingsProblem(const std::string& title, const std::string& message) override;

 private:
  tk::Interp& interp_;
};

}  // namespace vantrel::prefs
