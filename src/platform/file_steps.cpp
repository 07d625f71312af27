#include "platform/file_steps.h"

#include <atomic>

namespace vantrel::platform::detail {

namespace {

// Atomic because a test may set it while a service runs on another thread.
std::atomic<FileStepHook> file_step_hook{nullptr};

}  // namespace

void SetFileStepHook(FileStepHook hook) { file_step_hook.store(hook); }

void ReportFileStep(FileStep step, std::string_view host_path) {
  if (const FileStepHook hook = file_step_hook.load()) hook(step, host_path);
}

}  // namespace vantrel::platform::detail
