// Conversion of host text at the toolkit boundary: a stages file's worth of
// Windows-1252 bytes to UTF-8 and back, and into a Tcl object and out. The
// list lines and help texts the dialogs show pass through here, so the cost
// per megabyte should stay far below anything a user could notice (goal: a
// megabyte in under 10 ms each way).

#include <string>

#include <benchmark/benchmark.h>
#include "tk/obj.h"
#include "tk/text.h"

namespace {

// Mostly ASCII with the code page's accented letters and typographic marks
// mixed in, as client names and stages lines have them.
std::string HostSample(std::size_t size) {
  std::string text;
  const char* line = "Stage 1 \xE9t\xE9 \x93quoted\x94 \x80 5 Threshold=12.5 Reward=\xBD\r\n";
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

void BM_HostToUtf8(benchmark::State& state) {
  const std::string host = HostSample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::tk::HostToUtf8(host));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HostToUtf8)->Arg(1 << 20);

void BM_Utf8ToHost(benchmark::State& state) {
  const std::string utf8 = vantrel::tk::HostToUtf8(HostSample(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::tk::Utf8ToHost(utf8));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Utf8ToHost)->Arg(1 << 20);

void BM_ThroughTclObject(benchmark::State& state) {
  const std::string utf8 = vantrel::tk::HostToUtf8(HostSample(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    const vantrel::tk::Obj object(vantrel::tk::ToTclObj(utf8));
    benchmark::DoNotOptimize(object.String());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ThroughTclObject)->Arg(1 << 20);

}  // namespace
