// Time from starting the utility as a process to its main menu being drawn,
// on the X display in $DISPLAY (run under xvfb-run), against the same for a
// bare Tk program that shows one window with the menu's first four buttons
// (bare_tk_window.cpp). Each iteration starts one of each, alternating which
// goes first, waits for its window to become viewable, closes it and reaps
// the process with its own accounting. The counters are medians over the
// iterations, so that other load on the machine moves both sides alike:
//   menu_ms, bare_ms    start to the viewable window
//   ratio               menu_ms / bare_ms
//   pair_ratio          the median of each iteration's own ratio
//   menu_cpu_ms, bare_cpu_ms
//                       processor time of the whole run (start to exit)
//   menu_faults, bare_faults
//                       fresh pages of the whole run

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/x11_windows.h"

namespace {

constexpr const char* kMenuTitle = "Arvel Vantrel Menu 3.2";
constexpr const char* kBareTitle = "Bare Tk Window";
constexpr int kPairs = 20;

struct StartFigures {
  double shown_ms = 0;
  double cpu_ms = 0;
  double minor_faults = 0;
};

double Milliseconds(const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; }

// Starts `argv`, waits for a viewable window titled `title`, closes it and
// reaps the process. No value when the window did not appear.
std::optional<StartFigures> TimeStart(vantrel::testing::X11Display& display, const std::vector<const char*>& argv,
                                      const char* title) {
  std::vector<char*> words;
  for (const char* word : argv) words.push_back(const_cast<char*>(word));
  words.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(words[0], words.data());
    _exit(127);
  }
  const auto window = display.WaitForWindow(title, 10000);
  const auto shown = std::chrono::steady_clock::now();
  if (!window) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  display.CloseUntilGone(title, 10000);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return StartFigures{.shown_ms = std::chrono::duration<double, std::milli>(shown - start).count(),
                      .cpu_ms = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime),
                      .minor_faults = static_cast<double>(usage.ru_minflt)};
}

// A demo installation for the utility's runs, removed with this object.
class DemoInstallation {
 public:
  // False when the tool failed; `drive_c()` is then empty.
  bool Make() {
    char folder[] = "/tmp/vantrel-startup-bench.XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    folder_ = folder;
    const pid_t pid = fork();
    if (pid == 0) {
      // The tool's report of the drive mapping is not needed: the folder
      // layout is its documented one.
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
      execl(VANTREL_TOOL_PATH, VANTREL_TOOL_PATH, "demo-install", folder, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    drive_c_ = (folder_ / "drive_c").string();
    // The demo's print folder setting names a missing folder on purpose, to
    // show the invalid-paths message; a start to time must reach the menu.
    std::error_code failed;
    std::filesystem::create_directories(std::filesystem::path(drive_c_) / "Arvel" / "Printouts", failed);
    return !failed;
  }
  const std::string& drive_c() const { return drive_c_; }
  ~DemoInstallation() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
  std::string drive_c_;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_StartToMenuDrawn(benchmark::State& state) {
  if (getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  vantrel::testing::X11Display display;
  if (!display.WaitUntilGone(kMenuTitle, 5000) || !display.WaitUntilGone(kBareTitle, 5000)) {
    state.SkipWithError("another menu window is on the display");
    return;
  }
  DemoInstallation demo;
  if (getenv("VANTREL_DRIVE_C") == nullptr) {
    if (!demo.Make()) {
      state.SkipWithError("vantrel-tool demo-install failed");
      return;
    }
    setenv("VANTREL_DRIVE_C", demo.drive_c().c_str(), 1);
  }
  const std::vector<const char*> menu = {VANTREL_APP_PATH, "IN_ARVEL"};
  const std::vector<const char*> bare = {VANTREL_BARE_TK_PATH, kBareTitle};
  std::vector<StartFigures> menu_runs, bare_runs;
  bool menu_first = true;
  for (auto _ : state) {
    std::optional<StartFigures> menu_run, bare_run;
    if (menu_first) {
      menu_run = TimeStart(display, menu, kMenuTitle);
      bare_run = TimeStart(display, bare, kBareTitle);
    } else {
      bare_run = TimeStart(display, bare, kBareTitle);
      menu_run = TimeStart(display, menu, kMenuTitle);
    }
    menu_first = !menu_first;
    if (!menu_run || !bare_run) {
      state.SkipWithError(menu_run ? "the bare Tk window did not appear" : "the menu did not appear");
      return;
    }
    state.SetIterationTime(menu_run->shown_ms / 1e3);
    menu_runs.push_back(*menu_run);
    bare_runs.push_back(*bare_run);
  }
  const auto median_of = [](const std::vector<StartFigures>& runs, double StartFigures::*field) {
    std::vector<double> values;
    for (const StartFigures& run : runs) values.push_back(run.*field);
    return Median(values);
  };
  std::vector<double> pair_ratios;
  for (size_t i = 0; i < menu_runs.size(); ++i) pair_ratios.push_back(menu_runs[i].shown_ms / bare_runs[i].shown_ms);
  const double menu_ms = median_of(menu_runs, &StartFigures::shown_ms);
  const double bare_ms = median_of(bare_runs, &StartFigures::shown_ms);
  state.counters["menu_ms"] = menu_ms;
  state.counters["bare_ms"] = bare_ms;
  state.counters["ratio"] = menu_ms / bare_ms;
  state.counters["pair_ratio"] = Median(pair_ratios);
  state.counters["menu_cpu_ms"] = median_of(menu_runs, &StartFigures::cpu_ms);
  state.counters["bare_cpu_ms"] = median_of(bare_runs, &StartFigures::cpu_ms);
  state.counters["menu_faults"] = median_of(menu_runs, &StartFigures::minor_faults);
  state.counters["bare_faults"] = median_of(bare_runs, &StartFigures::minor_faults);
}

BENCHMARK(BM_StartToMenuDrawn)->UseManualTime()->Iterations(kPairs)->Unit(benchmark::kMillisecond);

}  // namespace
