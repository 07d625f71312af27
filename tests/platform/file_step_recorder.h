#pragma once
// Records the steps that the platform's file services report (file_steps.h)
// while a recorder lives, for tests of their order.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_steps.h"

namespace vantrel::platform {

inline const char* StepName(FileStep step) {
  switch (step) {
    case FileStep::kTempWritten:
      return "kTempWritten";
    case FileStep::kFileFlushed:
      return "kFileFlushed";
    case FileStep::kRenamed:
      return "kRenamed";
    case FileStep::kFolderFlushed:
      return "kFolderFlushed";
    case FileStep::kBatchFlushed:
      return "kBatchFlushed";
    case FileStep::kRemoved:
      return "kRemoved";
    case FileStep::kFolderCreated:
      return "kFolderCreated";
    case FileStep::kFolderListed:
      return "kFolderListed";
  }
  return "(unknown step)";
}

// For GoogleTest's messages.
inline void PrintTo(FileStep step, std::ostream* out) { *out << StepName(step); }

struct RecordedStep {
  FileStep step;
  std::string host_path;
  // The bytes of the watched file at that moment, or "(absent)".
  std::string watched;
};

namespace test_detail {
inline std::vector<RecordedStep>* recorded_steps = nullptr;
inline std::filesystem::path watched_file;

inline std::string Snapshot(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "(absent)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Record(FileStep step, std::string_view host_path) {
  recorded_steps->push_back(
      {step, std::string(host_path), watched_file.empty() ? std::string() : Snapshot(watched_file)});
}
}  // namespace test_detail

// Installs the hook for its lifetime; one at a time.
class StepRecorder {
 public:
  StepRecorder() {
    test_detail::recorded_steps = &steps_;
    detail::SetFileStepHook(&test_detail::Record);
  }
  ~StepRecorder() {
    detail::SetFileStepHook(nullptr);
    test_detail::recorded_steps = nullptr;
    test_detail::watched_file.clear();
  }
  StepRecorder(const StepRecorder&) = delete;
  StepRecorder& operator=(const StepRecorder&) = delete;

  // Each step also records the bytes of `file` at that moment.
  void Watch(const std::filesystem::path& file) { test_detail::watched_file = file; }

  const std::vector<RecordedStep>& steps() const { return steps_; }
  void Clear() { steps_.clear(); }

  // The steps in order, those of `ignored` left out.
  std::vector<FileStep> Kinds(std::vector<FileStep> ignored = {}) const {
    std::vector<FileStep> kinds;
    for (const RecordedStep& step : steps_) {
      bool skip = false;
      for (const FileStep other : ignored) skip = skip || other == step.step;
      if (!skip) kinds.push_back(step.step);
    }
    return kinds;
  }

  // How many steps of kind `kind` were recorded.
  size_t Count(FileStep kind) const {
    size_t count = 0;
    for (const RecordedStep& step : steps_) count += step.step == kind ? 1 : 0;
    return count;
  }

 private:
  std::vector<RecordedStep> steps_;
};

}  // namespace vantrel::platform
