// Runs a program as a whole process, as a user of the tool waits for it:
// fork, exec, wait, with the kernel's own accounting of the finished child.
// Output goes to /dev/null, so the figures are the program's work, not the
// terminal's.

#pragma once

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace vantrel::bench {

struct ProcessFigures {
  int exit_code = -1;      // -1 when the child did not exit normally
  double wall_ms = 0;      // start of fork to the child reaped
  double cpu_ms = 0;       // user and system time of the child
  double max_rss_kib = 0;  // the child's peak resident size
  long minor_faults = 0;   // fresh pages the child touched
};

// Runs `program` with `arguments` (argv[1] on). Returns false when it could
// not be started.
bool RunWholeProcess(const std::string& program, const std::vector<std::string>& arguments,
                     ProcessFigures& figures);

// One benchmark iteration per run: the wall time is the manual time, and the
// counters give the child's processor time, peak memory and page faults,
// averaged over the iterations. A run that exits other than `expected_exit`
// stops the benchmark with an error.
void TimeWholeProcess(benchmark::State& state, const std::string& program,
                      const std::vector<std::string>& arguments, int expected_exit = 0);

}  // namespace vantrel::bench
