// Sectioned settings files: reading and writing a large generated file,
// against a baseline that only splits the same text into lines. Goal:
// reading costs at most ten times the line split.
//
// BM_SettingsLoadConfigLargeFile is the yardstick of `vantrel-tool settings
// show`: BM_SettingsShowWholeProcess runs the tool on the same generated file
// with its output sent to /dev/null, and costs at most three times as much.
// The 50 MB pair shows what a file of millions of entries costs: goal at most
// 85 bytes of peak memory per entry for the whole process (the file is read
// in pieces, so that is the dictionary and little else).

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/settings_file.h"
#include "platform/files.h"
#include "whole_process.h"

namespace {

using vantrel::formats::ConfigDict;

// 500 sections of 40 options, CR LF line ends, as the host stores files.
std::string GenerateHostFile() {
  std::string text = "; generated presets\r\n";
  for (int section = 0; section < 500; ++section) {
    text += "[Layout " + std::to_string(section) + "]\r\n";
    for (int option = 0; option < 40; ++option) {
      text += "Option" + std::to_string(option) + " = value " + std::to_string(section * 40 + option);
      text += (option % 10 == 0) ? " ; note\r\n" : "\r\n";
    }
  }
  return text;
}

// The text as the reader gets it from a file opened in text mode.
const std::string& Text() {
  static const std::string text = vantrel::platform::FromHostText(GenerateHostFile());
  return text;
}

void BM_SettingsSplitLines(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::vector<std::string> lines;
    size_t position = 0;
    while (position < text.size()) {
      size_t end = text.find('\n', position);
      if (end == std::string::npos) end = text.size();
      lines.emplace_back(text, position, end - position);
      position = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SettingsSplitLines)->Unit(benchmark::kMicrosecond);

void BM_SettingsLoadConfigString(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    ConfigDict dict = vantrel::formats::LoadConfigString(text);
    benchmark::DoNotOptimize(dict);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["entries"] = static_cast<double>(vantrel::formats::LoadConfigString(text).size());
}
BENCHMARK(BM_SettingsLoadConfigString)->Unit(benchmark::kMicrosecond);

void BM_SettingsWriteConfigFD(benchmark::State& state) {
  const ConfigDict dict = vantrel::formats::LoadConfigString(Text());
  size_t written = 0;
  for (auto _ : state) {
    std::string out;
    vantrel::formats::WriteConfigFD(out, &dict, vantrel::formats::Force::kNo);
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}
BENCHMARK(BM_SettingsWriteConfigFD)->Unit(benchmark::kMicrosecond);

// The writer's pass over an old file of the same text, every option updated.
void BM_SettingsWriteOverOldText(benchmark::State& state) {
  const ConfigDict dict = vantrel::formats::LoadConfigString(Text());
  for (auto _ : state) {
    std::string out;
    vantrel::formats::detail::WriteSettingsText(out, dict, Text(), {});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_SettingsWriteOverOldText)->Unit(benchmark::kMicrosecond);

// `sections` sections of 25 options, CR LF line ends: 10,000 make about
// 5.5 MB, 90,000 about 50 MB.
std::string GenerateLargeHostFile(int sections) {
  std::string text;
  text.reserve(static_cast<size_t>(sections) * 580);
  for (int section = 0; section < sections; ++section) {
    text += "[Section " + std::to_string(section) + "]\r\n";
    for (int option = 0; option < 25; ++option) {
      text += "Option" + std::to_string(option) + "=val " + std::to_string(section * 25 + option);
      text += (option % 10 == 0) ? " ; note\r\n" : "\r\n";
    }
  }
  return text;
}

// A generated file on disk, removed when the program ends.
class LargeSettingsFile {
 public:
  explicit LargeSettingsFile(int sections)
      : path_((std::filesystem::temp_directory_path() /
               ("vantrel-bench-settings-" + std::to_string(getpid()) + "-" + std::to_string(sections) + ".dat"))
                  .string()) {
    const std::string text = GenerateLargeHostFile(sections);
    bytes_ = text.size();
    vantrel::platform::WriteBytesSafely(path_, text);
  }
  ~LargeSettingsFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  size_t bytes() const { return bytes_; }
  size_t entries() const { return entries_; }
  void set_entries(size_t entries) { entries_ = entries; }

 private:
  std::string path_;
  size_t bytes_ = 0;
  size_t entries_ = 0;
};

const LargeSettingsFile& LargeFile();
LargeSettingsFile& HugeFile();

void BM_SettingsLoadConfigLargeFile(benchmark::State& state) {
  std::size_t entries = 0;
  for (auto _ : state) {
    ConfigDict dict = vantrel::formats::LoadConfig(LargeFile().path());
    entries = dict.size();
    benchmark::DoNotOptimize(dict);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargeFile().bytes()));
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_SettingsLoadConfigLargeFile)->Unit(benchmark::kMillisecond);

const LargeSettingsFile& LargeFile() {
  static const LargeSettingsFile file(10000);
  return file;
}

LargeSettingsFile& HugeFile() {
  static LargeSettingsFile file(90000);
  return file;
}

// The 50 MB file read in this process, warm: the dictionary's own bytes per
// entry (its slots, table and keys; the values here fit in their slots).
void BM_SettingsLoadConfig50MB(benchmark::State& state) {
  std::size_t entries = 0;
  std::size_t dictionary_bytes = 0;
  for (auto _ : state) {
    ConfigDict dict = vantrel::formats::LoadConfig(HugeFile().path());
    entries = dict.size();
    dictionary_bytes = dict.MemoryBytes();
    benchmark::DoNotOptimize(dict);
  }
  HugeFile().set_entries(entries - 1);  // less "__filename", which show leaves out
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * HugeFile().bytes()));
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["dict_bytes_per_entry"] = static_cast<double>(dictionary_bytes) / static_cast<double>(entries);
}
BENCHMARK(BM_SettingsLoadConfig50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Start, read, print every entry, exit: what a user of the tool waits for.
// The counter child_cpu_ms is the tool's own processor time (user and
// system), which compares with the CPU column of the in-process read when
// other work on the machine stretches the wall-clock times.
void BM_SettingsShowWholeProcess(benchmark::State& state) {
  vantrel::bench::TimeWholeProcess(state, VANTREL_TOOL_PATH, {"settings", "show", LargeFile().path()});
}
BENCHMARK(BM_SettingsShowWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same for the 50 MB file, with the tool's peak memory per entry shown
// (bytes_per_entry: the child's peak resident size over the entries shown).
void BM_SettingsShowWholeProcess50MB(benchmark::State& state) {
  const std::size_t entries = HugeFile().entries() != 0
                                  ? HugeFile().entries()
                                  : vantrel::formats::LoadConfig(HugeFile().path()).size() - 1;
  vantrel::bench::TimeWholeProcess(state, VANTREL_TOOL_PATH, {"settings", "show", HugeFile().path()});
  const auto peak = state.counters.find("peak_rss_kib");
  if (peak == state.counters.end()) return;
  state.counters["bytes_per_entry"] = benchmark::Counter(peak->second.value * 1024.0 / static_cast<double>(entries),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SettingsShowWholeProcess50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
