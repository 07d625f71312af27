/*
 * Draws a one-line percentage report on a stream and redraws it in place with a carriage return.
 * Each redraw pads over what the longer previous line left behind, and `Finished` blanks the line.
 * `drawn_` carries the on-screen length from one call to the next.
 */
#include "progress_line.h"

#include "platform/terminal.h"
#include "platform/terminal_text.h"

namespace vantrel::tool {

ProgressShown ProgressLine::ForStandardError() {
  return platform::StandardErrorIsTerminal() ? ProgressShown::kOnTerminal : ProgressShown::kNever;
}

std::string WithThousands(std::uint64_t number) {
  std::string digits = std::to_string(number);
  // Commas are inserted from the right, every three digits. For 1234567: at 7 a comma goes before
  // index 4, giving "1234,567"; at 4 one goes before index 1, giving "1,234,567"; at 1 the loop
  // stops.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

void ProgressLine::Progress(std::string_view what, std::uint64_t done, std::uint64_t total) {
  // A zero total is skipped, so PercentDone is never asked to divide by zero.
  if (shown_ == ProgressShown::kNever || total == 0) return;
  if (done > total) done = total;
  const std::uint64_t percent = common::PercentDone(done, total);
  const std::string line = platform::EscapeControlCharacters(what) + ": " + std::to_string(percent) + "% (" +
                           WithThousands(done) + " of " + WithThousands(total) + ")";
  err_ << '\r' << line;
  // A shorter line than the last leaves no tail of it.
  if (line.size() < drawn_) err_ << std::string(drawn_ - line.size(), ' ') << '\r' << line;
  drawn_ = line.size();
  err_.flush();
}

void ProgressLine::Finished() {
  // With nothing drawn, it writes nothing, so an unshown line stays silent.
  if (drawn_ == 0) return;
  err_ << '\r' << std::string(drawn_, ' ') << '\r';
  err_.flush();
  drawn_ = 0;
}

}  // namespace vantrel::tool
