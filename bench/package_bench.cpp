// Preset packages: reading and checking a package of 19 layouts with 2,000
// options each, and the export and install that make and use it (the
// actions' core with their answers given, no dialogs). Goal: reading and
// checking that package in at most 20 ms; `vantrel-tool package show` of it
// as a whole process, beside the warm read.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "clients/layouts.h"
#include "common/installation.h"
#include "platform/files.h"
#include "transfer/packages.h"
#include "transfer/presets.h"
#include "whole_process.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

constexpr int kOptionsPerLayout = 2000;
constexpr int kOptionsPerSection = 20;

// A preset file of 100 sections of 20 options; `variant` changes every value.
std::string PresetText(const std::string& code, int variant) {
  std::string text = "; generated presets for layout " + code + "\n";
  for (int option = 0; option < kOptionsPerLayout; ++option) {
    if (option % kOptionsPerSection == 0) text += "[Stage " + std::to_string(option / kOptionsPerSection) + "]\n";
    text += "Option" + std::to_string(option % kOptionsPerSection) + " = value " + std::to_string(option) + "/" +
            std::to_string(variant) + " for " + code + "\n";
  }
  return text;
}

// A program folder with the presets of class SMR for all 19 layouts of the
// built-in catalogue; removed at the end.
class ProgramFolder {
 public:
  explicit ProgramFolder(int variant) {
    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    fs::create_directories(fs::path(path_) / "Preferences" / "SMR");
    for (const std::string& code : clients::GetLayoutCode("ALL")) {
      platform::WriteTextSafely(installation().PresetFile("SMR", code).str(), PresetText(code, variant));
    }
  }
  ~ProgramFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  common::Installation installation() const { return common::Installation(path_); }

 private:
  std::string path_;
};

class SilentReporter : public transfer::Reporter {
 public:
  void Error(std::string_view, std::string_view text) override { last = text; }
  void Info(std::string_view, std::string_view text) override { last = text; }
  std::string last;
};

transfer::PresetPackage Collect(const ProgramFolder& folder) {
  transfer::PresetPackage package;
  package.title = {"Benchmark presets", false};
  package.pclass = "SMR";
  package.layouts = transfer::CollectPresets(folder.installation(), "SMR", clients::GetLayoutCode("ALL"));
  return package;
}

const std::string& PackageBytes() {
  static const std::string bytes = [] {
    clients::ResetLayoutCatalogue();
    const ProgramFolder folder(1);
    return transfer::EncodePresetPackage(Collect(folder), 1700000000);
  }();
  return bytes;
}

void BM_PresetPackageRead(benchmark::State& state) {
  const std::string& bytes = PackageBytes();
  for (auto _ : state) {
    transfer::PresetPackage package = transfer::DecodePresetPackage(bytes);
    benchmark::DoNotOptimize(package.layouts.data());
  }
  state.counters["package_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PresetPackageRead)->Unit(benchmark::kMillisecond);

// The package stored as a file for the tool; removed at the end.
class PackageFile {
 public:
  PackageFile() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-package-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    path_ = folder_ + "/presets.PRX";
    platform::WriteBytesSafely(path_, PackageBytes());
  }
  ~PackageFile() { fs::remove_all(folder_); }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// Start, read and check, print every value, exit, in a fresh child each
// time: what a user of the tool waits for.
void BM_PackageShowWholeProcess(benchmark::State& state) {
  static const PackageFile file;
  vantrel::bench::TimeWholeProcess(state, VANTREL_TOOL_PATH, {"package", "show", file.path()});
}
BENCHMARK(BM_PackageShowWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// Collect the 19 files, encode, and store the package: the export after its
// questions.
void BM_PresetExport(benchmark::State& state) {
  clients::ResetLayoutCatalogue();
  const ProgramFolder folder(1);
  const std::string destination = folder.path() + "/out.PRX";
  SilentReporter reporter;
  for (auto _ : state) {
    if (!transfer::FinishPresetExport(Collect(folder), destination, reporter)) {
      state.SkipWithError(reporter.last.c_str());
      break;
    }
  }
}
BENCHMARK(BM_PresetExport)->Unit(benchmark::kMillisecond);

// Install packages whose every value differs from the files, so that all 19
// files are read, merged and rewritten each time (two packages in turn).
void BM_PresetInstall(benchmark::State& state) {
  clients::ResetLayoutCatalogue();
  const ProgramFolder folder(0);
  transfer::PresetPackage packages[2];
  for (int variant = 1; variant <= 2; ++variant) {
    const ProgramFolder source(variant);
    packages[variant - 1] = Collect(source);
  }
  SilentReporter reporter;
  int turn = 0;
  for (auto _ : state) {
    const auto outcome = transfer::InstallPresetPackage(folder.installation(), packages[turn], "SMR", reporter);
    if (outcome != transfer::InstallOutcome::kUpdated) {
      state.SkipWithError(reporter.last.c_str());
      break;
    }
    turn ^= 1;
  }
}
BENCHMARK(BM_PresetInstall)->Unit(benchmark::kMillisecond);

}  // namespace
