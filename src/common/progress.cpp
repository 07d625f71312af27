#include "common/progress.h"

#include <algorithm>

namespace vantrel::common {

std::uint64_t PercentDone(std::uint64_t done, std::uint64_t total) {
  if (done >= total) return 100;
  // done * 100 would overflow only for counts no work here reaches; the
  // division first then loses nothing that a whole per cent shows.
  if (done <= UINT64_MAX / 100) return done * 100 / total;
  return done / (total / 100 + 1);
}

ProgressCounter::ProgressCounter(ProgressSink* sink, std::string_view what, std::uint64_t total)
    : sink_(total == 0 ? nullptr : sink), what_(what), total_(total) {
  if (sink_ != nullptr) sink_->Progress(what_, 0, total_);
}

ProgressCounter::~ProgressCounter() {
  if (sink_ != nullptr) sink_->Finished();
}

void ProgressCounter::Step(std::uint64_t count) {
  if (sink_ == nullptr) return;
  done_ = std::min(total_, done_ + std::min(count, total_));
  const std::uint64_t percent = PercentDone(done_, total_);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  sink_->Progress(what_, done_, total_);
}

}  // namespace vantrel::common
