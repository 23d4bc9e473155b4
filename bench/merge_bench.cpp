// The update-folder merge against `rsync -a --remove-source-files` and a plain
// loop of rename(2) calls, on an update of 10,000 files of 1-4 KB in 100
// folders (a quarter of them scripts and binaries, the rest text), merged into
// an empty product (every file new) and into one of the same shape (every file
// replaced); and the whole update run of the helper's test build, from its
// start to its exit, on the replacing update. The trees are rebuilt, outside
// the timing, before every run. Ratios are printed at the end.
//
//   merge_bench [--benchmark_...]      trees are built under $TMPDIR or /tmp
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// 100 folders of 100 files: of every 8, a script, an ELF binary and 6 texts.
void BuildTree(const fs::path& root, unsigned seed) {
  std::mt19937 random(seed);
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = root / ("folder" + std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < kFilesPerFolder; ++file) {
      const int kind = std::min(file % 8, 2);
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
  fs::path helper() const { return root_ / "product/installhelper"; }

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

// The test build of the helper in the product folder, with a system component
// that only leaves the install marker, and the machine's fixed folders (empty)
// in "root" beside the product, as the test build expects them.
void PrepareHelperRun(const Scratch& scratch) {
  fs::copy_file(HELPER_TEST_BUILD_PATH, scratch.helper());
  const fs::path component = scratch.product() / "vedarudo.app/Contents/MacOS/vedarudo";
  fs::create_directories(component.parent_path());
  std::ofstream(component) << "#!/bin/sh\ncd \"${0%/*}/../../..\" && : > .install-complete\n";
  fs::permissions(component, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directories(scratch.product().parent_path() / "root/Users");
  ::sync();
}

// Held while the helper runs: it kills any process of the system component's
// name on the machine, so two runs of this benchmark must not overlap. (The
// helper's tests run in process namespaces of their own and need no lock.)
class CensusLock {
 public:
  CensusLock() : fd_(open("/tmp/installhelper-census-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~CensusLock() {
    if (fd_ >= 0) close(fd_);
  }
  CensusLock(const CensusLock&) = delete;
  CensusLock& operator=(const CensusLock&) = delete;

 private:
  int fd_;
};

void HelperRun(benchmark::State& state) {
  Scratch scratch;
  for (auto _ : state) {
    state.PauseTiming();
    scratch.Prepare(true);
    PrepareHelperRun(scratch);
    const CensusLock lock;
    state.ResumeTiming();
    if (RunTool({scratch.helper().string()}) != 0) state.SkipWithError("the update run failed");
    state.PauseTiming();
    if (fs::exists(scratch.update())) state.SkipWithError("the update run left the update folder");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(HelperRun)
    ->Name("HelperRun/ReplacedFiles")
    ->Iterations(kRunsPerPeer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    const double helper = Seconds("HelperRun/ReplacedFiles"), rsync = Seconds("Rsync/ReplacedFiles");
    std::printf("whole update run, every file replaced: helper %.3f s | rsync %.3f s (helper/rsync %.2f)\n", helper,
                rsync, helper / rsync);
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
