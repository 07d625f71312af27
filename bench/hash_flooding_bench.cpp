// Reading keys built to collide under the dictionaries' former hashes,
// against random keys of the same length. Goal: crafted keys cost at most
// twice what random keys cost, in both readers (before the keyed hash,
// 16,384 crafted option names took five times as long as random ones, and
// the gap grew with the square of their number).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/object_stream.h"
#include "formats/settings_file.h"
#include "support/colliding_keys.h"

namespace {

using namespace vantrel::test;

constexpr int kPairs = 14;  // 16,384 keys

std::string SettingsText(const std::vector<std::string>& names) {
  std::string text = "[section]\n";
  for (const std::string& name : names) text += name + "=1\n";
  return text;
}

std::string StreamOfKeys(const std::vector<std::string>& keys) {
  std::string stream = "}(";
  for (const std::string& key : keys) {
    stream += 'T';
    stream += Store(key.size()).substr(0, 4);
    stream += key;
    stream += 'N';
  }
  return stream + "u.";
}

// Index 0: random keys; 1: crafted ones.
const std::vector<std::string>& SettingsInputs() {
  static const std::vector<std::string> inputs = [] {
    std::mt19937_64 random(5);
    const std::vector<std::string> names = CollidingOptionNames(kPairs, random);
    return std::vector<std::string>{
        SettingsText(RandomKeys(names.size(), names[0].size(), random, FitsAnOptionName)),
        SettingsText(names)};
  }();
  return inputs;
}

const std::vector<std::string>& StreamInputs() {
  static const std::vector<std::string> inputs = [] {
    std::mt19937_64 random(7);
    const std::vector<std::string> keys = CollidingStreamKeys(kPairs, random);
    return std::vector<std::string>{
        StreamOfKeys(RandomKeys(keys.size(), keys[0].size(), random, [](const std::string&) { return true; })),
        StreamOfKeys(keys)};
  }();
  return inputs;
}

void BM_SettingsKeys(benchmark::State& state) {
  const std::string& text = SettingsInputs()[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    auto dict = vantrel::formats::LoadConfigString(text);
    benchmark::DoNotOptimize(dict);
  }
  state.SetLabel(state.range(0) != 0 ? "crafted" : "random");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SettingsKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StreamKeys(benchmark::State& state) {
  const std::string& bytes = StreamInputs()[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    auto value = vantrel::formats::ReadObjectStream(bytes);
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(state.range(0) != 0 ? "crafted" : "random");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_StreamKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
