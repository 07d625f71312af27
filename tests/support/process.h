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
  std::string out;        // everything written to standard output
  std::string err;        // everything written to standard error
};

// Runs `argv` (argv[0] is the program's path) with the current environment
// plus `env` (an entry with an empty value removes that variable) and waits
// for it, killing it after `timeout_seconds`. Standard input is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         int timeout_seconds = 60);

}  // namespace vantrel::testing
