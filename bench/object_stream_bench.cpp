// Object stream decoding and encoding on the sample streams, and the memory
// that decoding the 100,000-record client index adds.
//
// Decode times exclude freeing the value (measured on its own); MB/s counts
// stream bytes.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "formats/object_stream.h"
#include "platform/files.h"

namespace {

using vantrel::formats::ReadObjectStream;
using vantrel::formats::StreamForm;
using vantrel::formats::StreamValue;
using vantrel::formats::WriteObjectStream;

const std::string& Sample(const std::string& name) {
  static std::map<std::string, std::string> cache;
  auto found = cache.find(name);
  if (found == cache.end()) {
    found = cache
                .emplace(name, vantrel::platform::ReadBytes(std::string(VANTREL_SAMPLES_DIR) +
                                                            "/objectstream/" + name))
                .first;
  }
  return found->second;
}

StreamForm FormOf(const std::string& name) {
  return name == "preset_package.bin" || name == "session_plan.bin" ? StreamForm::kText
                                                                     : StreamForm::kBinary;
}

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

struct MemoryFigures {
  double peak_added_mib;  // highest resident size during the decode, less the size before it
  double heap_after_mib;  // heap held afterwards: the value, plus freed blocks kept for reuse
  double cold_ms;         // the decode in a fresh child, page faults included
};

// Decodes once in a forked child, before any other decode has warmed the
// allocator, and reports how far the resident size rose above its level
// just before the decode.
MemoryFigures MeasureDecodeMemory(const std::string& bytes) {
  int pipe_ends[2];
  MemoryFigures figures{-1, -1, -1};
  if (pipe(pipe_ends) != 0) return figures;
  const pid_t child = fork();
  if (child == 0) {
    malloc_trim(0);
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", clear);  // resets the peak resident size to the current one
      std::fclose(clear);
    }
    const long before = StatusKiB("VmRSS");
    const struct mallinfo2 heap_before = mallinfo2();
    const auto start = std::chrono::steady_clock::now();
    StreamValue value = ReadObjectStream(bytes);
    const auto stop = std::chrono::steady_clock::now();
    const struct mallinfo2 heap_after = mallinfo2();
    const long peak = StatusKiB("VmHWM");
    MemoryFigures result;
    result.peak_added_mib = static_cast<double>(peak - before) / 1024.0;
    result.heap_after_mib = static_cast<double>((heap_after.uordblks + heap_after.hblkhd) -
                                           (heap_before.uordblks + heap_before.hblkhd)) /
                       (1024.0 * 1024.0);
    result.cold_ms = std::chrono::duration<double, std::milli>(stop - start).count();
    benchmark::DoNotOptimize(value);
    if (write(pipe_ends[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  if (child > 0) {
    if (read(pipe_ends[0], &figures, sizeof figures) != sizeof figures) figures = {-1, -1, -1};
    waitpid(child, nullptr, 0);
  }
  close(pipe_ends[0]);
  return figures;
}

// Registered first so that it runs before the decode benchmarks fill the
// region chunk cache of this process (the child would inherit it).
void BM_DecodeMemory(benchmark::State& state, const std::string& name) {
  const std::string& bytes = Sample(name);
  MemoryFigures figures{};
  for (auto _ : state) figures = MeasureDecodeMemory(bytes);
  state.counters["peak_added_MiB"] = figures.peak_added_mib;
  state.counters["heap_after_MiB"] = figures.heap_after_mib;
  state.counters["cold_decode_ms"] = figures.cold_ms;
}

void BM_Decode(benchmark::State& state, const std::string& name) {
  const std::string& bytes = Sample(name);
  for (auto _ : state) {
    StreamValue value = ReadObjectStream(bytes);
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    value = StreamValue();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Free(benchmark::State& state, const std::string& name) {
  const std::string& bytes = Sample(name);
  for (auto _ : state) {
    state.PauseTiming();
    StreamValue value = ReadObjectStream(bytes);
    state.ResumeTiming();
    value = StreamValue();
  }
}

void BM_Encode(benchmark::State& state, const std::string& name) {
  const StreamValue value = ReadObjectStream(Sample(name));
  const StreamForm form = FormOf(name);
  std::size_t written = 0;
  for (auto _ : state) {
    const std::string bytes = WriteObjectStream(value, form);
    written = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}

const char* const kSamples[] = {"client_index_10k.bin", "client_index_100k.bin",
                                "preset_package.bin", "session_plan.bin"};

const bool registered = [] {
  benchmark::RegisterBenchmark("ObjectStream/DecodeMemory/client_index_100k.bin", BM_DecodeMemory,
                               std::string("client_index_100k.bin"))
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  for (const char* sample : kSamples) {
    benchmark::RegisterBenchmark((std::string("ObjectStream/Decode/") + sample).c_str(), BM_Decode,
                                 std::string(sample))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ObjectStream/Encode/") + sample).c_str(), BM_Encode,
                                 std::string(sample))
        ->Unit(benchmark::kMillisecond);
  }
  // Freeing a decoded value takes microseconds; a fixed count keeps the
  // untimed decodes around it from taking minutes.
  benchmark::RegisterBenchmark("ObjectStream/Free/client_index_100k.bin", BM_Free,
                               std::string("client_index_100k.bin"))
      ->Iterations(20)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
