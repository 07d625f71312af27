#pragma once
// A reporter that keeps what the actions' decisions tell the user, for tests
// that run them without dialogs.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/reporter.h"

namespace vantrel::testing {

struct Report {
  bool error;
  std::string title;
  std::string text;
  friend bool operator==(const Report&, const Report&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Report& report) {
  return out << (report.error ? "error " : "info ") << report.title << ": " << report.text;
}

class RecordingReporter : public transfer::Reporter {
 public:
  void Error(std::string_view title, std::string_view text) override {
    reports.push_back({true, std::string(title), std::string(text)});
  }
  void Info(std::string_view title, std::string_view text) override {
    reports.push_back({false, std::string(title), std::string(text)});
  }
  std::vector<Report> reports;
};

}  // namespace vantrel::testing
