#pragma once
// Standard output for vantrel-tool: written in blocks, and checked. A command
// whose output is lost (a full disk, a closed pipe, a device that refuses it)
// must not end as if it had succeeded, so the first failure is kept with the
// system's reason for the one check at the end of main.

#include <cstdio>
#include <optional>
#include <streambuf>
#include <string>

namespace vantrel::tool {

class CheckedOutput : public std::streambuf {
 public:
  // Writes through `file` (stdout), which the object does not own and makes
  // unbuffered; construct it before anything is written to `file`.
  explicit CheckedOutput(std::FILE* file);
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  // Hands everything written so far to the system and flushes `file`.
  // Answers the reason of the first failure since construction (a write,
  // a flush or an error flag already set on `file`), or nothing when all of
  // it was written.
  std::optional<std::string> Finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  bool Drain();
  bool WriteAll(const char* data, std::size_t count);

  std::FILE* file_;
  std::optional<std::string> failure_;
  char buffer_[1 << 16];
};

}  // namespace vantrel::tool
