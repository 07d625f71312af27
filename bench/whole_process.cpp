/*
 * Forks and execs a program with its standard output and error sent to /dev/null, then reaps it
 * with wait4 to get the kernel's usage figures for that child. TimeWholeProcess calls
 * RunWholeProcess once per benchmark iteration, reports each run's wall time as the manual
 * iteration time, and sums processor time, peak resident size and minor faults into averaged
 * counters.
 */
#include "whole_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vantrel::bench {

namespace {

// For example, 1 s and 500000 µs give 1500 ms.
double Milliseconds(const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + time.tv_usec / 1e3; }

}  // namespace

bool RunWholeProcess(const std::string& program, const std::vector<std::string>& arguments,
                     ProcessFigures& figures) {
  // argv is built before the fork: the child only calls async-signal-safe functions.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // If /dev/null cannot be opened, the child keeps the parent's outputs.
    const int null_out = open("/dev/null", O_WRONLY);
    if (null_out >= 0) {
      dup2(null_out, 1);
      dup2(null_out, 2);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  figures.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // A child ended by a signal reports -1.
  figures.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  figures.cpu_ms = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
  figures.max_rss_kib = static_cast<double>(usage.ru_maxrss);
  figures.minor_faults = usage.ru_minflt;
  // Exit 127 is what the child gives when execv fails, so a program that itself exits 127 also
  // counts as not started.
  return figures.exit_code != 127;
}

void TimeWholeProcess(benchmark::State& state, const std::string& program,
                      const std::vector<std::string>& arguments, int expected_exit) {
  double cpu_ms = 0;
  double max_rss_kib = 0;
  double minor_faults = 0;
  for (auto _ : state) {
    ProcessFigures figures;
    if (!RunWholeProcess(program, arguments, figures) || figures.exit_code != expected_exit) {
      state.SkipWithError((program + " did not run as expected (exit " + std::to_string(figures.exit_code) + ")").c_str());
      return;
    }
    state.SetIterationTime(figures.wall_ms / 1e3);
    cpu_ms += figures.cpu_ms;
    max_rss_kib += figures.max_rss_kib;
    minor_faults += static_cast<double>(figures.minor_faults);
  }
  using benchmark::Counter;
  // kAvgIterations divides each sum by the iteration count.
  state.counters["child_cpu_ms"] = Counter(cpu_ms, Counter::kAvgIterations);
  state.counters["peak_rss_kib"] = Counter(max_rss_kib, Counter::kAvgIterations);
  state.counters["minor_faults"] = Counter(minor_faults, Counter::kAvgIterations);
}

}  // namespace vantrel::bench
