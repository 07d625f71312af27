/*
 * Collects stream output in its own 64 KiB array and passes it to the C file with fwrite, keeping
 * the system's reason for the first failed write or flush. Once a failure is kept, WriteAll
 * refuses every later write, so the rest of a command's output fails at once. Finish drains what
 * is left, flushes the file, and answers that first reason, or nothing.
 */
#include "checked_output.h"

#include <cerrno>
#include <cstring>

namespace vantrel::tool {

namespace {

// errno is zero when fwrite or fflush failed without setting it, so a general reason stands in for
// strerror(0).
std::string ReasonOf(int error) { return error != 0 ? std::strerror(error) : "write error"; }

}  // namespace

CheckedOutput::CheckedOutput(std::FILE* file) : file_(file) {
  // The buffer is ours; a second one in `file` would only delay the failure.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // The put area spans the whole array; overflow and xsputn write it out through Drain only when
  // it is full.
  setp(buffer_, buffer_ + sizeof buffer_);
}

std::optional<std::string> CheckedOutput::Finish() {
  Drain();
  // errno is cleared first, so a value left over from an earlier call cannot be reported as the
  // reason for this flush.
  errno = 0;
  if (std::fflush(file_) != 0 && !failure_) failure_ = ReasonOf(errno);
  // ferror also catches an error flag that was set on the file before this object wrote to it.
  if (std::ferror(file_) != 0 && !failure_) failure_ = ReasonOf(0);
  return failure_;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize CheckedOutput::xsputn(const char* data, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  // If the data fits in the space left in the buffer, it is only copied and nothing reaches the
  // file yet.
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), data, size);
    pbump(static_cast<int>(count));
    return count;
  }
  if (!Drain()) return 0;
  // A block at least as large as the buffer goes straight to the file after the drain, so bytes
  // still reach it in order.
  if (size >= sizeof buffer_) return WriteAll(data, size) ? count : 0;
  std::memcpy(pptr(), data, size);
  pbump(static_cast<int>(count));
  return count;
}

int CheckedOutput::sync() { return Drain() ? 0 : -1; }

bool CheckedOutput::Drain() {
  const bool written = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The buffer is emptied even when the write failed, so those bytes are dropped and never
  // retried.
  setp(buffer_, buffer_ + sizeof buffer_);
  return written;
}

bool CheckedOutput::WriteAll(const char* data, std::size_t count) {
  if (failure_) return false;
  if (count == 0) return true;
  errno = 0;
  if (std::fwrite(data, 1, count, file_) != count) {
    failure_ = ReasonOf(errno);
    return false;
  }
  return true;
}

}  // namespace vantrel::tool
