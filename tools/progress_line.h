#pragma once
// The tool's progress line: "\r<what>: 45% (45,000 of 100,000)" on
// standard error, redrawn in place, and wiped when the work ends. Drawn only
// when standard error is a terminal; otherwise it writes nothing at all, so
// that scripts and tests that read standard error see only messages.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "common/progress.h"

namespace vantrel::tool {

enum class ProgressShown { kOnTerminal, kNever };

class ProgressLine : public common::ProgressSink {
 public:
  // `shown` is kOnTerminal when `err` is a terminal (the caller asks
  // platform::StandardErrorIsTerminal); kNever makes the line silent.
  ProgressLine(std::ostream& err, ProgressShown shown) : err_(err), shown_(shown) {}
  // The line for standard error as the process has it.
  static ProgressShown ForStandardError();

  void Progress(std::string_view what, std::uint64_t done, std::uint64_t total) override;
  void Finished() override;

 private:
  std::ostream& err_;
  ProgressShown shown_;
  std::size_t drawn_ = 0;  // the length of the line on screen, to wipe it
};

// 100000 as "100,000".
std::string WithThousands(std::uint64_t number);

}  // namespace vantrel::tool
