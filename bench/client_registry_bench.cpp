// The client registry on a generated data folder of 10,000 client folders:
// the live scan against a bare walk that stats the same folders and reads
// the same identity files, the index rebuild, the lines of the protocol mode
// from an existing index, and filling the selection list with them.
// Goals: lines from an existing index within 30 ms; the selection window
// filled and drawn within 150 ms; the scan at most twice the bare walk;
// `vantrel-tool clients list --protocol` as a whole process within 25 ms.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "clients/client_index.h"
#include "clients/registry_environment.h"
#include "common/edict.h"
#include "tk/interp.h"
#include "tk/selection_dialog.h"
#include "tk/text.h"
#include "whole_process.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

constexpr int kClients = 10000;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Deterministic: every client has a GUID code, one to three classes with
// stages files, and every 50th folder is hidden; file names vary in case.
class DataFolder {
 public:
  DataFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-clients-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    for (int i = 0; i < kClients; ++i) {
      const std::string id = "Client" + std::to_string(100000 + i);
      const fs::path folder = root_ / (i % 3 == 0 ? id : "client" + std::to_string(100000 + i));
      fs::create_directories(folder);
      std::string code = "C" + std::to_string(1000000000 + i);
      code.resize(26, 'X');
      WriteFile(folder / (i % 2 == 0 ? "CLIENT" : "Client"),
                "; identity\r\n[Client]\r\nClientID = " + id + "\r\nFullName = Person Number " +
                    std::to_string(i) + "\r\nDateOfBirth = 3/7/1990\r\nBiologicalSex = U\r\nxguid = " + code +
                    "\r\n[Info]\r\nOriginDate = yyyymmdd\r\n");
      const char* classes[] = {"SMR", "AT", "EXP"};
      for (int c = 0; c < 3; ++c) {
        if (c > 0 && (i + c) % 2 == 0) continue;
        fs::create_directories(folder / classes[c]);
        WriteFile(folder / classes[c] / (c == 1 ? "Stages.8" : "stages.5"), "1\tstage\r\n");
      }
      if (i % 50 == 0) setxattr(folder.c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    }
    edict_.SetText("DATAPATH", root_.string());
  }
  ~DataFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  const common::Edict& edict() const { return edict_; }

 private:
  fs::path root_;
  common::Edict edict_;
};

DataFolder& Data() {
  static DataFolder data;
  return data;
}

// What any scan must do at least: list the folder, stat every entry and
// the three protocol class folders in it, and read every identity file.
void BM_ClientFoldersBareWalk(benchmark::State& state) {
  const fs::path& root = Data().root();
  for (auto _ : state) {
    size_t bytes = 0;
    DIR* dir = opendir(root.c_str());
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string folder = root.string() + "/" + name;
      struct stat info;
      if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
      for (const char* pclass : {"/SMR", "/AT", "/EXP"}) bytes += stat((folder + pclass).c_str(), &info) == 0;
      int fd = open((folder + "/CLIENT").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) fd = open((folder + "/Client").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      char buffer[16384];
      ssize_t got;
      while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes += static_cast<size_t>(got);
      close(fd);
    }
    closedir(dir);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ClientFoldersBareWalk)->Unit(benchmark::kMillisecond);

void BM_ClientScan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(clients::makeCDlist(nullptr, Data().edict()));
}
BENCHMARK(BM_ClientScan)->Unit(benchmark::kMillisecond);

void BM_ClientIndexRebuild(benchmark::State& state) {
  for (auto _ : state) clients::NewClientIndexNeeded(nullptr, Data().edict(), clients::IndexUpdate::kRebuild);
}
BENCHMARK(BM_ClientIndexRebuild)->Unit(benchmark::kMillisecond);

void BM_ClientLinesFromIndex(benchmark::State& state) {
  clients::NewClientIndexNeeded(nullptr, Data().edict(), clients::IndexUpdate::kRebuild);
  clients::SetEdict(Data().edict());
  size_t lines = 0;
  for (auto _ : state) {
    lines = clients::makeClist(nullptr, clients::ProtocolMode::kProtocol).size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ClientLinesFromIndex)->Unit(benchmark::kMillisecond);

// The same lines as the tool prints them, as a whole process: start, read
// the index, print, exit, in a fresh child each time, so that its fresh
// pages count as they do for a user (the warm figure above reuses them).
void BM_ClientLinesWholeProcess(benchmark::State& state) {
  clients::NewClientIndexNeeded(nullptr, Data().edict(), clients::IndexUpdate::kRebuild);
  vantrel::bench::TimeWholeProcess(state, VANTREL_TOOL_PATH, {"clients", "list", "--protocol", Data().root().string()});
}
BENCHMARK(BM_ClientLinesWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// Needs a display (run under xvfb-run); skipped without one.
void BM_ClientSelectionFill(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  static tk::Interp* interp = new tk::Interp(tk::InterpOptions{.app_name = "vantrel_bench"});
  clients::NewClientIndexNeeded(nullptr, Data().edict(), clients::IndexUpdate::kRebuild);
  clients::SetEdict(Data().edict());
  const std::vector<std::string> lines = clients::makeClist(nullptr, clients::ProtocolMode::kProtocol);
  tk::Window root = interp->Root();
  const tk::Window main = root.NewChild("main");
  interp->Call({"toplevel", main});
  interp->Call({"wm", "geometry", main, "800x600+0+0"});
  interp->Call({"update"});
  for (auto _ : state) {
    std::vector<std::string> shown;
    shown.reserve(lines.size());
    for (const std::string& line : lines) shown.push_back(tk::HostToUtf8(line));
    tk::SelectionDialog dialog(main, {.title = "Select client",
                                      .items = std::move(shown),
                                      .width = 80,
                                      .font = tk::List{"DejaVu Sans Mono", 10},
                                      .geometry = "=800x510+0+25"});
    interp->Call({"wm", "geometry", dialog.toplevel(), "800x510+0+25"});
    interp->Call({"wm", "deiconify", dialog.toplevel()});
    interp->Call({"update"});
    state.PauseTiming();
    dialog.toplevel().Destroy();
    interp->Call({"update"});
    state.ResumeTiming();
  }
  main.Destroy();
}
BENCHMARK(BM_ClientSelectionFill)->Unit(benchmark::kMillisecond);

}  // namespace
