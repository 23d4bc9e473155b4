// The update-folder merge against `rsync -a --remove-source-files` and a plain
// loop of rename(2) calls, on an update of 10,000 files of 1-4 KB in 100
// folders (text, scripts, binaries), merged into an empty product (every file
// new) and into one of the same shape (every file replaced). The trees are
// rebuilt, outside the timing, before every run. Ratios are printed at the end.
//
//   merge_bench [--benchmark_...]      trees are built under $TMPDIR or /tmp
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "install/Merge.h"
#include "platform/FileType.h"
#include "platform/ToolRunner.h"
#include "tests/install/merge/Samples.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kRunsPerPeer = 3;

std::string Contents(int kind, std::size_t size, std::mt19937& random) {
  std::string bytes;
  if (kind == 0) bytes = "#!/bin/sh\n# a script of the suite\n";
  if (kind == 1) bytes = merge_test::ElfSample(2, 64);
  static const char* const kWords[] = {"update ", "product ", "folder ", "merge ", "file ", "line\n"};
  while (bytes.size() < size) {
    if (kind == 1) {
      bytes.push_back(static_cast<char>(random() & 0xFF));
    } else {
      bytes += kWords[random() % 6];
    }
  }
  bytes.resize(size);
  return bytes;
}

// 100 folders of 100 files, a third each text, scripts and ELF binaries.
void BuildTree(const fs::path& root, unsigned seed) {
  std::mt19937 random(seed);
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = root / ("folder" + std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < kFilesPerFolder; ++file) {
      const int kind = file % 3;
      const std::size_t size = 1024 + random() % 3073;
      static const char* const kSuffix[] = {".sh", "", ".txt"};
      std::ofstream(dir / ("file" + std::to_string(file) + kSuffix[kind]), std::ios::binary)
          << Contents(kind, size, random);
    }
  }
}

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "merge-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  }
  ~Scratch() { fs::remove_all(root_); }
  fs::path product() const { return root_ / "product"; }
  fs::path update() const { return root_ / "product/update"; }

  // Fresh trees for one run: the update, and an empty product or one of
  // the same shape whose every file the update replaces.
  void Prepare(bool sameShapeProduct) {
    fs::remove_all(product());
    fs::create_directories(product());
    if (sameShapeProduct) BuildTree(product(), 1);
    BuildTree(update(), 2);
    ::sync();  // no writeback of the fresh trees during the timed part
  }

 private:
  fs::path root_;
};

// The baseline: create missing folders and rename every file, nothing else.
void RenameLoop(const fs::path& from, const fs::path& into) {
  for (const fs::directory_entry& folder : fs::directory_iterator(from)) {
    const fs::path target = into / folder.path().filename();
    ::mkdir(target.c_str(), 0755);
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
      ::rename(file.path().c_str(), (target / file.path().filename()).c_str());
    }
  }
}

using Peer = void (*)(const Scratch&, benchmark::State&);

void Merge(const Scratch& scratch, benchmark::State& state) {
  if (!MoveDirectory(scratch.update().c_str(), scratch.product().c_str())) state.SkipWithError("merge failed");
}

void Rsync(const Scratch& scratch, benchmark::State& state) {
  if (RunTool({"rsync", "-a", "--remove-source-files", scratch.update().string() + "/",
               scratch.product().string() + "/"}) != 0) {
    state.SkipWithError("rsync failed");
  }
}

void Renames(const Scratch& scratch, benchmark::State&) { RenameLoop(scratch.update(), scratch.product()); }

void RunPeer(benchmark::State& state, Peer peer, bool sameShapeProduct) {
  Scratch scratch;
  for (auto _ : state) {
    state.PauseTiming();
    scratch.Prepare(sameShapeProduct);
    state.ResumeTiming();
    peer(scratch, state);
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

// The type report alone, per file, in-process against one `file` process per
// file (on 300 files of the tree: the tool is slow).
void TypeReports(benchmark::State& state, bool startTool) {
  Scratch scratch;
  scratch.Prepare(false);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.update())) {
    if (entry.is_regular_file() && files.size() < (startTool ? 300u : 10000u)) files.push_back(entry.path());
  }
  // The tool's reports go nowhere; ours are only computed.
  const int console = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (startTool) dup2(nowhere, STDOUT_FILENO);
  for (auto _ : state) {
    for (const fs::path& file : files) {
      if (startTool) {
        benchmark::DoNotOptimize(RunTool({"file", file.string()}));
        continue;
      }
      const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
      std::string report;
      benchmark::DoNotOptimize(DescribeFileType(descriptor, &report));
      close(descriptor);
    }
  }
  dup2(console, STDOUT_FILENO);
  close(console);
  close(nowhere);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

// Keeps each run's time per file as well, so that the ratios can be printed
// at the end.
class RatioReporter : public FastestRunReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.counters.count("items_per_second")) {
        perItem_[run.run_name.function_name] = 1.0 / run.counters.at("items_per_second");
      }
    }
    FastestRunReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const char* tree : {"NewFiles", "ReplacedFiles"}) {
      const double merge = Seconds(std::string("Merge/") + tree);
      const double rsync = Seconds(std::string("Rsync/") + tree);
      const double renames = Seconds(std::string("RenameLoop/") + tree);
      std::printf("%-14s merge %.3f s | rsync %.3f s (merge/rsync %.2f) | rename loop %.3f s (merge/renames %.2f)\n",
                  tree, merge, rsync, merge / rsync, renames, merge / renames);
    }
    const double inProcess = PerItem("TypeReport/InProcess"), tool = PerItem("TypeReport/FileTool");
    std::printf("type report per file: in-process %.3f ms | file tool %.3f ms (ratio %.3f)\n", inProcess * 1e3,
                tool * 1e3, inProcess / tool);
  }

 private:
  // Every benchmark here reports in milliseconds.
  double Seconds(const std::string& name) const { return TimeOf(name) / 1e3; }
  double PerItem(const std::string& name) const { return perItem_.count(name) ? perItem_.at(name) : 0.0; }

  std::map<std::string, double> perItem_;
};

}  // namespace

BenchProgram BenchProgramOf() {
  static RatioReporter reporter;
  BenchProgram program;
  program.reporter = &reporter;
  program.setUp = [] {
    const std::pair<const char*, Peer> peers[] = {{"Merge", Merge}, {"Rsync", Rsync}, {"RenameLoop", Renames}};
    for (const auto& [name, peer] : peers) {
      for (const bool replaced : {false, true}) {
        const std::string label = std::string(name) + (replaced ? "/ReplacedFiles" : "/NewFiles");
        benchmark::RegisterBenchmark(label.c_str(), RunPeer, peer, replaced)
            ->Iterations(kRunsPerPeer)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
    for (const bool startTool : {false, true}) {
      benchmark::RegisterBenchmark(startTool ? "TypeReport/FileTool" : "TypeReport/InProcess", TypeReports, startTool)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    return true;
  };
  program.printRatios = [] { reporter.PrintRatios(); };
  return program;
}
