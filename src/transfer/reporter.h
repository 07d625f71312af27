#pragma once
// How the actions' core tells the user something. The GUI shows each report
// as a message box titled with the action's name (an error box or an
// information box); the tool and the benchmark print or collect them.

#include <string_view>

namespace vantrel::transfer {

class Reporter {
 public:
  virtual ~Reporter() = default;
  // A refusal or a failure: the action has ended.
  virtual void Error(std::string_view title, std::string_view text) = 0;
  // The success of the action.
  virtual void Info(std::string_view title, std::string_view text) = 0;
};

}  // namespace vantrel::transfer
