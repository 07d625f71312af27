// Time from starting the utility as a process to its main menu being drawn,
// on the X display in $DISPLAY (run under xvfb-run). Each repetition starts
// one process with IN_ARVEL, waits for the menu window to become viewable,
// then closes it.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/x11_windows.h"

namespace {

void BM_StartToMenuDrawn(benchmark::State& state) {
  if (getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  vantrel::testing::X11Display display;
  if (!display.WaitUntilGone("Arvel Vantrel Menu 3.2", 5000)) {
    state.SkipWithError("another menu window is on the display");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      execl(VANTREL_APP_PATH, VANTREL_APP_PATH, "IN_ARVEL", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto window = display.WaitForWindow("Arvel Vantrel Menu 3.2", 10000);
    const auto drawn = std::chrono::steady_clock::now();
    if (!window) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      state.SkipWithError("the menu did not appear");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    display.CloseUntilGone("Arvel Vantrel Menu 3.2", 10000);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

BENCHMARK(BM_StartToMenuDrawn)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
