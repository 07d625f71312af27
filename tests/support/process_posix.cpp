/*
 * Runs child programs on POSIX through fork and execv. RunProcess collects a child's output
 * through two pipes under a deadline, while ChildProcess starts one with its output discarded and
 * lets the test poll, wait for or end it. Both go through Spawn, which sets up the child's
 * standard streams and environment before the exec. A ChildProcess reaps its child once and keeps
 * that status, so later calls answer from it.
 */
#include "support/process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <signal.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::testing {

namespace {

// Runs only in the forked child, so the test process's own environment stays unchanged.
void ApplyEnvironment(const std::map<std::string, std::string>& env) {
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

// Forks a child whose standard input is /dev/null and whose output goes to
// `out_fd` and `err_fd`, and runs `argv` in it with `env` applied.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int out_fd,
            int err_fd) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // dup2 leaves the new descriptors 0, 1 and 2 open across exec even when the originals are
    // close-on-exec.
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    ApplyEnvironment(env);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path, such as FindProgram returns.
    execv(args[0], args.data());
    // Reached only when exec fails; _exit skips the exit handlers and buffers copied from the
    // parent, and the parent sees exit code 127.
    _exit(127);
  }
  return pid;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  // With PATH unset, the usual folders are searched; the first executable candidate wins.
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(name + " is not installed (scripts/setup.sh installs it)");
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, int timeout_seconds) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps these pipe ends out of the child except as its dup2'd 1 and 2.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = Spawn(argv, env, out_pipe[1], err_pipe[1]);
  // The parent must drop its write ends, or its reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  bool killed = false;
  // Polling both pipes keeps a child that fills one pipe from stalling while the parent waits on
  // the other. A pipe is done at end of file or on a read error other than EINTR; poll ignores a
  // slot whose fd is -1.
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // On the deadline the child is killed; output read so far is kept, and waitpid below reaps it.
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal leaves exit_code at -1 and sets signal instead.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (killed) result.err += "\n[killed after timeout]";
  // No text translation happens here, so the raw bytes equal out and err.
  result.raw_out = result.out;
  result.raw_err = result.err;
  return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  const int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = Spawn(argv, env, null_out, null_out);
  close(null_out);
}

ChildProcess::~ChildProcess() {
  // Kills and reaps a child not yet reaped, so no zombie is left behind.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::Ended() {
  if (reaped_) return true;
  // WNOHANG returns at once; the status is saved and reaped_ set, so this pid is never waited on
  // again.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

void ChildProcess::Terminate(int timeout_seconds) {
  if (Ended()) return;
  kill(pid_, SIGTERM);
  Wait(timeout_seconds);
}

// Checks every 5 ms; at the deadline the child is killed and its status collected. Returns -1 when
// a signal ended it.
int ChildProcess::Wait(int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (!Ended()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      reaped_ = true;
      break;
    }
    usleep(5000);
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace vantrel::testing

namespace vantrel::testing {

// Reads the Linux /proc link to the running executable.
std::string CurrentProgramPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

}  // namespace vantrel::testing
