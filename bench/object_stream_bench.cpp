// Object stream decoding and encoding on generated streams of the host's
// shapes and sizes, and the cost of a cold decode (in a fresh process, with
// every cached block given back to the system first) beside a warm one (the
// next decode in that process) of the 100,000-record client index.
//
// Decode times exclude freeing the value (measured on its own); MB/s counts
// stream bytes.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/object_stream.h"
#include "support/sample_generator.h"

namespace {

using vantrel::formats::ReadObjectStream;
using vantrel::formats::StreamForm;
using vantrel::formats::StreamValue;
using vantrel::formats::WriteObjectStream;
using vantrel::testing::GeneratedSample;
using vantrel::testing::SampleBytes;

// A field of /proc/self/status in KiB.
long StatusKiB(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long value = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      value = std::strtol(line + length + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return value;
}

struct Usage {
  std::chrono::steady_clock::time_point wall;
  double cpu_ms;  // user and system time of the process
  long faults;    // minor page faults of the process
};

Usage Now() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return {std::chrono::steady_clock::now(), ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_minflt};
}

struct Span {
  double wall_ms;
  double cpu_ms;
  double faults;
};

Span Between(const Usage& start, const Usage& stop) {
  return {std::chrono::duration<double, std::milli>(stop.wall - start.wall).count(), stop.cpu_ms - start.cpu_ms,
          static_cast<double>(stop.faults - start.faults)};
}

struct DecodeFigures {
  Span cold;
  Span warm;
  double peak_added_mib;  // highest resident size during the cold decode, less the size before it
  double held_after_mib;  // resident size after it, less the size before: what the value holds
};

// One cold and one warm decode in a forked child. The child first gives the
// block cache it inherited back to the system and trims the heap, so the
// cold decode faults in every page it uses, as in a fresh process.
bool MeasureDecode(const std::string& bytes, DecodeFigures& figures) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    vantrel::formats::ReleaseCachedBlocks();
    malloc_trim(0);
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", clear);  // resets the peak resident size to the current one
      std::fclose(clear);
    }
    DecodeFigures result{};
    const long before = StatusKiB("VmRSS");
    const Usage cold_start = Now();
    StreamValue value = ReadObjectStream(bytes);
    result.cold = Between(cold_start, Now());
    result.peak_added_mib = static_cast<double>(StatusKiB("VmHWM") - before) / 1024.0;
    result.held_after_mib = static_cast<double>(StatusKiB("VmRSS") - before) / 1024.0;
    value = StreamValue();
    const Usage warm_start = Now();
    value = ReadObjectStream(bytes);
    result.warm = Between(warm_start, Now());
    benchmark::DoNotOptimize(value);
    if (write(pipe_ends[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  bool ok = false;
  if (child > 0) {
    ok = read(pipe_ends[0], &figures, sizeof figures) == sizeof figures;
    waitpid(child, nullptr, 0);
  }
  close(pipe_ends[0]);
  return ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

// Cold and warm decode side by side, each the median over the iterations
// (one child each). Wall time suffers from other load on the machine; CPU
// time and page faults do much less.
void BM_DecodeColdWarm(benchmark::State& state, GeneratedSample sample) {
  const std::string& bytes = SampleBytes(sample);
  std::array<std::vector<double>, 8> series;
  for (auto _ : state) {
    DecodeFigures figures{};
    if (!MeasureDecode(bytes, figures)) {
      state.SkipWithError("the measuring child failed");
      return;
    }
    const double row[] = {figures.cold.wall_ms, figures.cold.cpu_ms, figures.cold.faults, figures.warm.wall_ms,
                          figures.warm.cpu_ms,  figures.warm.faults, figures.peak_added_mib, figures.held_after_mib};
    for (std::size_t i = 0; i < series.size(); ++i) series[i].push_back(row[i]);
  }
  const char* const names[] = {"cold_ms", "cold_cpu_ms", "cold_faults", "warm_ms",
                               "warm_cpu_ms", "warm_faults", "peak_added_MiB", "held_after_MiB"};
  for (std::size_t i = 0; i < series.size(); ++i) state.counters[names[i]] = Median(series[i]);
  state.counters["cold_over_warm_cpu"] = Median(series[1]) / std::max(Median(series[4]), 1e-3);
}

void BM_Decode(benchmark::State& state, GeneratedSample sample) {
  const std::string& bytes = SampleBytes(sample);
  for (auto _ : state) {
    StreamValue value = ReadObjectStream(bytes);
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    value = StreamValue();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Free(benchmark::State& state, GeneratedSample sample) {
  const std::string& bytes = SampleBytes(sample);
  for (auto _ : state) {
    state.PauseTiming();
    StreamValue value = ReadObjectStream(bytes);
    state.ResumeTiming();
    value = StreamValue();
  }
}

// The same value built by code, whose items are freed one by one.
void BM_FreeBuilt(benchmark::State& state, GeneratedSample sample) {
  for (auto _ : state) {
    state.PauseTiming();
    StreamValue value = vantrel::testing::GenerateSample(sample);
    state.ResumeTiming();
    value = StreamValue();
  }
}

void BM_Encode(benchmark::State& state, GeneratedSample sample) {
  const StreamValue value = ReadObjectStream(SampleBytes(sample));
  const StreamForm form = vantrel::testing::SampleForm(sample);
  std::size_t written = 0;
  for (auto _ : state) {
    const std::string bytes = WriteObjectStream(value, form);
    written = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}

const bool registered = [] {
  const std::string cold_warm = "ObjectStream/DecodeColdWarm/client_index_100k";
  benchmark::RegisterBenchmark(cold_warm.c_str(), BM_DecodeColdWarm, GeneratedSample::kClientIndex100k)
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
  for (const GeneratedSample sample : vantrel::testing::kGeneratedSamples) {
    const std::string name(vantrel::testing::SampleName(sample));
    benchmark::RegisterBenchmark(("ObjectStream/Decode/" + name).c_str(), BM_Decode, sample)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ObjectStream/Encode/" + name).c_str(), BM_Encode, sample)
        ->Unit(benchmark::kMillisecond);
  }
  // Freeing a decoded value takes microseconds; a fixed count keeps the
  // untimed decodes around it from taking minutes.
  benchmark::RegisterBenchmark("ObjectStream/Free/client_index_100k", BM_Free, GeneratedSample::kClientIndex100k)
      ->Iterations(20)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ObjectStream/FreeBuilt/client_index_100k", BM_FreeBuilt,
                               GeneratedSample::kClientIndex100k)
      ->Iterations(5)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
