#pragma once
// How long work tells how far it has come, without showing anything itself:
// the core counts its items through a ProgressCounter, which calls a
// ProgressSink at a modest rate; the tool draws a line on a terminal, and
// whoever passes no sink gets no calls at all.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::common {

// The whole per cent that `done` of `total` items make (total > 0; done
// no more than total), rounded down: 99 until the very last item.
std::uint64_t PercentDone(std::uint64_t done, std::uint64_t total);

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // `what` has come to `done` of `total` items (0 <= done <= total, total > 0).
  virtual void Progress(std::string_view what, std::uint64_t done, std::uint64_t total) = 0;
  // The work has ended, whole or not; whatever was shown for it may go.
  virtual void Finished() = 0;
};

// Counts the items of one piece of work and tells `sink` (may be null)
// when the whole per cent done changes: once at 0 when the counter is made,
// then at most once per per cent, so at most 101 calls whatever `total`
// is; the last call says `total` of `total` when every item was counted.
// Finished is called once, when the counter goes. Work of no items makes
// no call at all.
class ProgressCounter {
 public:
  ProgressCounter(ProgressSink* sink, std::string_view what, std::uint64_t total);
  ~ProgressCounter();
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;

  // `count` more items are done (the count never passes `total`).
  void Step(std::uint64_t count = 1);

 private:
  ProgressSink* sink_;
  std::string what_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::uint64_t shown_percent_ = 0;
};

}  // namespace vantrel::common
