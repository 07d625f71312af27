// The safe write on POSIX: a temporary file created exclusively beside the
// target, flushed, renamed over it, the folder flushed; and the signal
// handlers that remove temporary files in flight.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/files_shared.h"
#include "platform/posix/posix_files.h"

namespace vantrel::platform {

using namespace posix;

namespace {

using detail::ReportFileStep;
using detail::TemporaryName;

// Folders that no longer exist are no error here; only a failing disk is.
void FlushFolder(std::string_view path, const std::string& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return;
  if (fsync(fd.get()) == 0) {
    ReportFileStep(FileStep::kFolderFlushed, folder);
  } else if (errno == EIO) {
    Fail(path, "was written, but its folder could not be flushed to disk", errno);
  }
}

// --- Temporary files in flight, for the signal handlers ---------------------
//
// A signal handler may only do async-signal-safe work, so the names of the
// temporary files being written live in a fixed table of slots whose state is
// a lock-free atomic. A writer fills a slot's name while it is kFilling and
// arms it; the handler takes only armed slots (armed -> kTakenByHandler), so
// it never reads a name that a writer is changing, and a writer that finds its
// slot taken leaves it alone.

enum SlotState : int { kFree, kFilling, kArmed, kTakenByHandler };

struct InFlightSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free slot state");

constexpr int kTrackedWrites = 32;
InFlightSlot in_flight[kTrackedWrites];

// Signals whose default action ends the process; their handler removes the
// temporary files in flight first.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM};

// Answers the slot that holds `path`, or -1 when every slot is taken (more
// writes at once than the table holds; that write's temporary file is then
// not removed by a signal) or the path does not fit.
int TrackInFlight(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTrackedWrites; ++i) {
    int expected = kFree;
    if (!in_flight[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(in_flight[i].path, path.c_str(), path.size() + 1);
    in_flight[i].state.store(kArmed);
    return i;
  }
  return -1;
}

void UntrackInFlight(int slot) {
  if (slot < 0) return;
  int expected = kArmed;
  // A handler that took the slot is ending the process; the slot stays its.
  in_flight[slot].state.compare_exchange_strong(expected, kFree);
}

void EndWithoutTemporaryFiles(int signal_number) {
  for (InFlightSlot& slot : in_flight) {
    int expected = kArmed;
    if (slot.state.compare_exchange_strong(expected, kTakenByHandler)) unlink(slot.path);
  }
  // End as the signal would have: the default action, raised again; it is
  // delivered when the handler returns and the signal is unblocked.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

// The default action of SIGXFSZ kills the process in the middle of a write
// that reaches the file-size limit. Caught by a handler that does nothing, the
// write fails with EFBIG and is reported like any other failure. A handler
// rather than SIG_IGN, because an ignored signal stays ignored in every
// program this process starts.
void IgnoreFileSizeSignal(int) {}

// Installs the handlers where a signal has its default action: a program that
// ignores a signal or handles it itself keeps its way. Asked on every write
// (three system calls beside an fsync), so a program that puts a default
// action back gets the handlers again.
void InstallWriteSignalHandlers() {
  const auto install_if_default = [](int signal_number, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A second interrupt waits while the first one cleans up.
    for (const int blocked : kCleanupSignals) sigaddset(&action.sa_mask, blocked);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  };
  for (const int signal_number : kCleanupSignals) install_if_default(signal_number, EndWithoutTemporaryFiles);
  install_if_default(SIGXFSZ, IgnoreFileSizeSignal);
}

// Holds back the cleanup signals for a scope, so that creating a temporary
// file and recording it (or renaming it and forgetting it) is one step to the
// handler.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kCleanupSignals) sigaddset(&set, signal_number);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~CleanupSignalsBlocked() {
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved;
  }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// The temporary file of one safe write: removed unless it was renamed into
// place, and known to the signal handlers for as long as it exists.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { Discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates `path` exclusively, mode 0666 so that the umask decides. False
  // with errno set when it cannot be created.
  bool Create(std::string path) {
    CleanupSignalsBlocked blocked;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0) return false;
    fd_ = fd;
    path_ = std::move(path);
    slot_ = TrackInFlight(path_);
    return true;
  }

  int fd() const { return fd_; }
  // The file's path while it is a temporary file; empty once placed.
  const std::string& path() const { return path_; }

  // Closes the file; false with errno set when the close reports a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || errno == EINTR;
  }

  // Renames the file over `target`; from then on it is no temporary file.
  bool RenameOver(const std::string& target) {
    CleanupSignalsBlocked blocked;
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    UntrackInFlight(slot_);
    path_.clear();
    return true;
  }

  // Gives the file the name `target` only while nothing has it (see
  // RenameHostNoReplace); from then on it is no temporary file. Answers 0 or
  // the errno of the failure.
  int PlaceAt(const std::string& target) {
    CleanupSignalsBlocked blocked;
    const int error = RenameHostNoReplace(path_, target);
    if (error != 0) return error;
    UntrackInFlight(slot_);
    path_.clear();
    return 0;
  }

 private:
  void Discard() {
    if (fd_ >= 0) close(fd_);
    if (path_.empty()) return;
    CleanupSignalsBlocked blocked;
    unlink(path_.c_str());
    UntrackInFlight(slot_);
  }

  int fd_ = -1;
  std::string path_;
  int slot_ = -1;
};

// Follows `host` through symbolic links to the entry that a write must
// replace or create, so that a link stays a link even when its target does
// not exist yet. A loop, or a chain longer than the system follows, fails.
std::string FollowLinks(std::string_view path, std::string host) {
  long limit = sysconf(_SC_SYMLOOP_MAX);
  if (limit <= 0) limit = 40;  // Linux's own limit, which it does not report
  for (long hops = 0;; ++hops) {
    struct stat info;
    if (lstat(host.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return host;
    if (hops == limit) {
      Fail(path, "cannot be written: its links form a loop or a chain longer than the system follows", ELOOP);
    }
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    const ssize_t length = readlink(host.c_str(), target.data(), target.size());
    if (length < 0) Fail(path, "cannot be written: its link cannot be read", errno);
    // A link that grew since lstat is read again on the next pass.
    if (static_cast<size_t>(length) == target.size()) continue;
    target.resize(static_cast<size_t>(length));
    host = !target.empty() && target.front() == '/' ? target : JoinHost(HostFolderOf(host), target);
  }
}


}  // namespace

namespace {

// A safe write up to the flush: the temporary file beside the target holds
// every byte and is closed.
struct PreparedWrite {
  std::unique_ptr<TemporaryFile> temporary;
  std::string host;    // the entry the rename replaces
  std::string folder;  // its host folder
  dev_t device = 0;    // the file system of the temporary file
};

PreparedWrite PrepareWrite(std::string_view path, std::string_view bytes, TargetLinks links) {
  InstallWriteSignalHandlers();
  PreparedWrite prepared;
  // A link stays a link: the file it points at gets the new content, and is
  // created when it does not exist yet. An intermediate file's name is the
  // system's own, so whatever was planted there is replaced, never followed.
  prepared.host = links == TargetLinks::kFollow ? FollowLinks(path, ResolveHostPath(path)) : ResolveHostPath(path);
  const std::string& host = prepared.host;
  struct stat existing;
  const bool replacing =
      (links == TargetLinks::kFollow ? stat(host.c_str(), &existing) : lstat(host.c_str(), &existing)) == 0;
  if (replacing && S_ISDIR(existing.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is a folder, not a file");
  }
  if (replacing && links == TargetLinks::kFollow && !S_ISREG(existing.st_mode)) {
    throw FileError(FileErrorKind::kNotAFile, std::string(path), "is not a regular file");
  }
  prepared.folder = HostFolderOf(host);
  const std::string name = HostNameOf(host);
  if (name.empty()) throw FileError(FileErrorKind::kNotAFile, std::string(path), "names no file");

  prepared.temporary = std::make_unique<TemporaryFile>();
  TemporaryFile& temporary = *prepared.temporary;
  bool created = false;
  for (int attempt = 0; attempt < 100 && !created; ++attempt) {
    created = temporary.Create(JoinHost(prepared.folder, TemporaryName(name)));
    if (!created && errno != EEXIST && errno != EINTR) {
      Fail(path, "cannot be written: no temporary file can be made in its folder", errno);
    }
  }
  if (!created) throw FileError(FileErrorKind::kIo, std::string(path), "no free temporary name in its folder");

  if (replacing && S_ISREG(existing.st_mode)) {
    // Failures leave the umask's bits, which is no reason to refuse the write.
    (void)!fchmod(temporary.fd(), existing.st_mode & 0777);
    (void)!fchown(temporary.fd(), existing.st_uid, existing.st_gid);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
    const ssize_t written = write(temporary.fd(), bytes.data() + done, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(path, "cannot be written", errno);
    }
    if (written == 0) Fail(path, "cannot be written", EIO);
    done += static_cast<size_t>(written);
  }
  struct stat written;
  if (fstat(temporary.fd(), &written) == 0) prepared.device = written.st_dev;
  ReportFileStep(FileStep::kTempWritten, temporary.path());
  detail::CallWritePauseHook();
  return prepared;
}

// One flush of the file system that holds `folder`: what a batch pays
// instead of one fsync per file.
bool FlushFileSystem(const std::string& folder) {
#ifdef __linux__
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  return syncfs(fd.get()) == 0;
#else
  (void)folder;
  sync();
  return true;
#endif
}

}  // namespace

void WriteBytesSafely(std::string_view path, std::string_view bytes, TargetLinks links) {
  PreparedWrite prepared = PrepareWrite(path, bytes, links);
  TemporaryFile& temporary = *prepared.temporary;
  if (fsync(temporary.fd()) != 0) Fail(path, "cannot be flushed to disk", errno);
  ReportFileStep(FileStep::kFileFlushed, temporary.path());
  if (!temporary.Close()) Fail(path, "cannot be written", errno);
  if (!temporary.RenameOver(prepared.host)) Fail(path, "cannot be replaced", errno);
  ReportFileStep(FileStep::kRenamed, prepared.host);
  FlushFolder(path, prepared.folder);
}

void WriteNewFileSafely(std::string_view path, std::string_view bytes) {
  // Refused before anything is written when the name is taken already; the
  // placing step below refuses a name taken while this write goes on.
  struct stat existing;
  if (lstat(ResolveHostPath(path).c_str(), &existing) == 0) {
    throw FileError(FileErrorKind::kAlreadyExists, std::string(path), "already exists");
  }
  PreparedWrite prepared = PrepareWrite(path, bytes, TargetLinks::kReplace);
  TemporaryFile& temporary = *prepared.temporary;
  if (fsync(temporary.fd()) != 0) Fail(path, "cannot be flushed to disk", errno);
  ReportFileStep(FileStep::kFileFlushed, temporary.path());
  if (!temporary.Close()) Fail(path, "cannot be written", errno);
  const int error = temporary.PlaceAt(prepared.host);
  if (error == EEXIST) throw FileError(FileErrorKind::kAlreadyExists, std::string(path), "already exists");
  if (error == ENOTSUP) {
    throw FileError(FileErrorKind::kIo, std::string(path),
                    "cannot be written: its file system cannot create it without the risk of replacing a file "
                    "made meanwhile");
  }
  if (error != 0) Fail(path, "cannot be written", error);
  ReportFileStep(FileStep::kRenamed, prepared.host);
  FlushFolder(path, prepared.folder);
}

struct SafeWriteBatch::Pending {
  std::string path;
  PreparedWrite write;
};

SafeWriteBatch::SafeWriteBatch() = default;
SafeWriteBatch::~SafeWriteBatch() = default;

size_t SafeWriteBatch::size() const { return pending_.size(); }

void SafeWriteBatch::Add(std::string_view path, std::string_view bytes) {
  PreparedWrite prepared = PrepareWrite(path, bytes, TargetLinks::kFollow);
  // A batch may hold thousands of files; none keeps a descriptor open.
  if (!prepared.temporary->Close()) Fail(path, "cannot be written", errno);
  pending_.push_back(Pending{std::string(path), std::move(prepared)});
}

std::vector<SafeWriteBatch::Failure> SafeWriteBatch::Commit() {
  std::vector<Pending> pending = std::move(pending_);
  pending_.clear();
  std::vector<Failure> failures;
  // One folder per file system, to flush it by.
  std::vector<std::pair<dev_t, std::string>> systems;
  for (const Pending& item : pending) {
    const bool known = std::any_of(systems.begin(), systems.end(),
                                   [&](const auto& system) { return system.first == item.write.device; });
    if (!known) systems.emplace_back(item.write.device, item.write.folder);
  }
  // Every temporary file is on disk before any of them takes its target's
  // name, so that a crash leaves each target old or new, never empty.
  for (const auto& [device, folder] : systems) {
    if (!FlushFileSystem(folder)) {
      const std::string error = std::strerror(errno);
      for (const Pending& item : pending) failures.push_back({item.path, item.path + ": cannot be flushed to disk (" + error + ")"});
      return failures;  // the temporary files go with `pending`
    }
    ReportFileStep(FileStep::kBatchFlushed, folder);
  }
  for (Pending& item : pending) {
    if (item.write.temporary->RenameOver(item.write.host)) {
      ReportFileStep(FileStep::kRenamed, item.write.host);
    } else {
      failures.push_back({item.path, item.path + ": cannot be replaced (" + std::strerror(errno) + ")"});
    }
  }
  for (const auto& [device, folder] : systems) {
    if (FlushFileSystem(folder)) {
      ReportFileStep(FileStep::kFolderFlushed, folder);
    } else if (errno == EIO) {
      for (const Pending& item : pending) {
        failures.push_back({item.path, item.path + ": was written, but could not be flushed to disk (" +
                                           std::strerror(EIO) + ")"});
      }
      break;
    }
  }
  return failures;
}

}  // namespace vantrel::platform
