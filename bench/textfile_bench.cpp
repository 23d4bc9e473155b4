// Loading a 100 MB text file (UTF-16LE with a mark, and UTF-8) with
// VDKLoadTextFile, against reading the same file and converting it to UTF-32
// with iconv. Both sides read the file from the page cache and end with the
// whole text in memory as 32-bit units. After the run the ratio of each pair
// is printed.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/FastestRunReporter.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSPtr.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/text/VDKTextFile.h"

namespace {

constexpr size_t kFileBytes = 100u << 20;

// A line of mixed text: ASCII, Latin accents, CJK and an emoji.
const char kLine[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus Z\xC3\xBCrich, plain ASCII words and numbers 12345; "
    "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE5\xA4\xA9\xE6\xB0\x97 \xF0\x9F\x98\x80 end.\n";

struct Fixture {
  std::filesystem::path folder;
  std::filesystem::path utf16;
  std::filesystem::path utf8;
};
Fixture g_files;

// Converts with iconv into a buffer of outputBytes; returns the bytes written.
// The buffer is not cleared first, so only the pages iconv writes are touched.
size_t ConvertAll(const char* input, size_t inputBytes, const char* from, const char* to,
                  std::unique_ptr<char[]>& output, size_t outputBytes) {
  iconv_t converter = iconv_open(to, from);
  output.reset(new char[outputBytes]);
  char* in = const_cast<char*>(input);
  size_t inLeft = inputBytes;
  char* out = output.get();
  size_t outLeft = outputBytes;
  iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  return outputBytes - outLeft;
}

// Repeats whole lines of `line` up to about kFileBytes, after `prefix`.
void WriteRepeated(const std::filesystem::path& path, const std::vector<char>& prefix,
                   const std::vector<char>& line) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
  for (size_t written = prefix.size(); written + line.size() <= kFileBytes; written += line.size())
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void MakeFiles() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vdk-textfile-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  g_files.folder = pattern;
  g_files.utf8 = g_files.folder / "utf8.txt";
  g_files.utf16 = g_files.folder / "utf16le.txt";
  const std::vector<char> line(kLine, kLine + sizeof kLine - 1);
  WriteRepeated(g_files.utf8, {}, line);
  std::unique_ptr<char[]> utf16;
  const size_t utf16Bytes =
      ConvertAll(line.data(), line.size(), "UTF-8", "UTF-16LE", utf16, line.size() * 2);
  WriteRepeated(g_files.utf16, {'\xFF', '\xFE'},
                std::vector<char>(utf16.get(), utf16.get() + utf16Bytes));
}

// The whole file in a buffer that is not cleared first, as a loader would read it.
size_t ReadFile(const std::filesystem::path& path, std::unique_ptr<char[]>& bytes) {
  const size_t size = std::filesystem::file_size(path);
  bytes.reset(new char[size]);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const size_t read = std::fread(bytes.get(), 1, size, file);
  std::fclose(file);
  return read;
}

void LoadWithKit(benchmark::State& state, const std::filesystem::path& path) {
  const std::wstring widePath = path.wstring();
  for (auto _ : state) {
    VDKString text;
    unsigned char isUTF8 = 0;
    if (!VDKLoadTextFile(widePath.c_str(), text, &isUTF8)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(text.GetCharArray());
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void LoadWithIconv(benchmark::State& state, const std::filesystem::path& path, const char* from) {
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes;
    const size_t size = ReadFile(path, bytes);
    // At most one character per input byte (UTF-8) or per two bytes (UTF-16).
    std::unique_ptr<char[]> wide;
    benchmark::DoNotOptimize(ConvertAll(bytes.get(), size, from, "UTF-32LE", wide, size * 4 + 4));
    benchmark::DoNotOptimize(wide.get());
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void BM_UTF16LE_Kit(benchmark::State& state) { LoadWithKit(state, g_files.utf16); }
void BM_UTF16LE_Iconv(benchmark::State& state) { LoadWithIconv(state, g_files.utf16, "UTF-16"); }
void BM_UTF8_Kit(benchmark::State& state) { LoadWithKit(state, g_files.utf8); }
void BM_UTF8_Iconv(benchmark::State& state) { LoadWithIconv(state, g_files.utf8, "UTF-8"); }

// Five runs, the fastest counting, as one iteration takes about a second.
void FiveRuns(benchmark::internal::Benchmark* run) {
  run->Unit(benchmark::kMillisecond)->Repetitions(5);
}
BENCHMARK(BM_UTF16LE_Kit)->Apply(FiveRuns);
BENCHMARK(BM_UTF16LE_Iconv)->Apply(FiveRuns);
BENCHMARK(BM_UTF8_Kit)->Apply(FiveRuns);
BENCHMARK(BM_UTF8_Iconv)->Apply(FiveRuns);

// Prints, after the table, the fastest repetition of the kit against iconv.
class RatioReporter : public FastestRunReporter {
 public:
  void PrintRatio(const char* what, const std::string& kit, const std::string& peer) const {
    const double k = TimeOf(kit), p = TimeOf(peer);
    if (k <= 0 || p <= 0) return;
    std::printf("%s: kit / iconv = %.2fx (target: within 1.5x)\n", what, k / p);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MakeFiles();
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put()) || !VDKSetupEnvironment(root.get(), nullptr)) return 1;

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("UTF-16LE, 100 MB", "BM_UTF16LE_Kit", "BM_UTF16LE_Iconv");
  reporter.PrintRatio("UTF-8, 100 MB", "BM_UTF8_Kit", "BM_UTF8_Iconv");

  VDKTakedownEnvironment();
  root.reset();
  std::filesystem::remove_all(g_files.folder);
  benchmark::Shutdown();
  return 0;
}
