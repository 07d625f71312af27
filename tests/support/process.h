#pragma once
// Runs a program as a child process and collects what it printed and how it
// ended, for tests of command-line tools and of the utility's exit codes.

#include <map>
#include <string>
#include <vector>

namespace vantrel::testing {

struct ProcessResult {
  int exit_code = -1;     // the code passed to exit(), or -1 when killed by a signal
  int signal = 0;         // the signal that ended the process, or 0
  // What was written to standard output and error, as a program reading
  // them in the C run-time's text mode sees it: on Windows, where programs
  // print through text mode and so end lines with CR LF, each CR LF is read
  // as LF; elsewhere the bytes as written.
  std::string out;
  std::string err;
  // The exact bytes written (equal to out and err off Windows).
  std::string raw_out;
  std::string raw_err;
};

// Runs `argv` (argv[0] is the program's path) with the current environment
// plus `env` (an entry with an empty value removes that variable) and waits
// for it, killing it after `timeout_seconds`. Standard input is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         int timeout_seconds = 60);

// The full path of the program `name` found on PATH; throws
// std::runtime_error naming the setup script when it is not installed.
std::string FindProgram(const std::string& name);

// The path of the running program, so that a test can start another copy of
// itself (to stand in for the host holding the guard, say).
std::string CurrentProgramPath();

// A child process that runs while the test acts on it (its windows, say).
// Its standard input is empty and its output is discarded. The destructor
// kills a child that is still running.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  // Waits for the end, killing the child after `timeout_seconds`; the exit
  // code, or -1 when a signal ended it.
  int Wait(int timeout_seconds = 60);
  // Whether the child has ended (without waiting).
  bool Ended();
  // Asks the child to end (SIGTERM; on Windows it is ended at once) and waits for it, killing it after
  // `timeout_seconds`.
  void Terminate(int timeout_seconds = 5);

 private:
  int pid_ = -1;
  void* handle_ = nullptr;  // the process handle, on Windows
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace vantrel::testing
