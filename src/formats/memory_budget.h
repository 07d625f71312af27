#pragma once
// How much memory one read of outside input may hold: 32 times the size of
// its input plus 64 MiB. The readers count what they really allocate (the
// arrays, strings and blocks they ask the heap for, with the heap's own
// overhead) against it, before asking, so that a small hostile file is
// refused with a "too large" error instead of exhausting memory.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace vantrel::formats {

inline constexpr std::size_t kBudgetPerInputByte = 32;
inline constexpr std::size_t kBudgetBaseBytes = std::size_t{64} << 20;

// What a heap allocation of `bytes` costs: the request, the allocator's
// header, rounded to its 16-byte granule. Nothing for no request.
constexpr std::size_t HeapCost(std::size_t bytes) {
  return bytes == 0 ? 0 : (bytes + 8 + 15) & ~std::size_t{15};
}

// What a std::string holds on the heap beyond its own object (nothing while
// it fits the small-string buffer).
template <class String>
std::size_t StringHeapCost(const String& text) {
  return text.capacity() > 15 ? HeapCost(text.capacity() + 1) : 0;
}

class MemoryBudget {
 public:
  // Thrown by Take when the limit would be passed. Readers turn it into
  // their own "too large" error, with the place where it happened.
  class Exceeded : public std::length_error {
   public:
    Exceeded() : std::length_error("the read would hold more memory than its limit") {}
  };

  // The budget of a read of `input_bytes`.
  explicit MemoryBudget(std::size_t input_bytes)
      : limit_(input_bytes > (SIZE_MAX - kBudgetBaseBytes) / kBudgetPerInputByte
                   ? SIZE_MAX
                   : kBudgetBaseBytes + kBudgetPerInputByte * input_bytes) {}

  // A budget of exactly `limit` bytes (for tests of the containers).
  static MemoryBudget WithLimit(std::size_t limit) {
    MemoryBudget budget(0);
    budget.limit_ = limit;
    return budget;
  }

  // Records `bytes` about to be allocated; throws Exceeded, recording
  // nothing, when that would pass the limit.
  void Take(std::size_t bytes) {
    if (bytes > limit_ - used_) throw Exceeded();
    used_ += bytes;
    if (used_ > peak_) peak_ = used_;
  }
  // Whether `bytes` more would still fit, without recording them.
  bool Fits(std::size_t bytes) const { return bytes <= limit_ - used_; }
  // Records `bytes` given back.
  void Give(std::size_t bytes) noexcept { used_ = bytes > used_ ? 0 : used_ - bytes; }

  std::size_t limit() const { return limit_; }
  std::size_t used() const { return used_; }
  std::size_t peak() const { return peak_; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
  std::size_t peak_ = 0;
};

}  // namespace vantrel::formats
