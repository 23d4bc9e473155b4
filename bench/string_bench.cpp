// VDKString::Replace on a text of 10 million characters holding a million
// occurrences, VDKString::GetTokens on texts of a million tokens of 1 to 3,
// of 10 and of 40 characters, and sorting an array of strings through
// VDKObject<VDKString>::Compare, against the same operations written plainly
// on std::wstring. Prints the ratio of each pair at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/FastestRunReporter.h"
#include "runtime/VOSLocalRuntime.h"
#include "vdklib/core/VDKCollections.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/core/VDKObject.h"
#include "vdklib/core/VDKString.h"

namespace {

constexpr int kOccurrences = 1000000;

// 10 characters per occurrence of "XYZ".
const std::wstring& ReplaceText() {
  static const std::wstring text = [] {
    std::wstring made;
    made.reserve(10u * kOccurrences);
    for (int i = 0; i < kOccurrences; ++i) made += L"abcdefgXYZ";
    return made;
  }();
  return text;
}

// A million tokens, each followed by ','; their lengths run from `shortest`
// to `longest` in turn.
std::wstring MakeTokenText(size_t shortest, size_t longest) {
  std::wstring text;
  text.reserve((longest + 1) * kOccurrences);
  for (int i = 0; i < kOccurrences; ++i) {
    const size_t length = shortest + static_cast<size_t>(i) % (longest - shortest + 1);
    for (size_t c = 0; c < length; ++c) text += static_cast<wchar_t>(L'a' + (i + c) % 26);
    text += L',';
  }
  return text;
}

// Texts of tokens of 1 to 3 characters (index 0), of 10 (1) and of 40 (2).
const std::wstring& TokenText(int lengths) {
  static const std::wstring texts[] = {MakeTokenText(1, 3), MakeTokenText(10, 10), MakeTokenText(40, 40)};
  return texts[lengths];
}

std::wstring PlainReplace(const std::wstring& text, const std::wstring& find, const std::wstring& replacement) {
  std::wstring result;
  size_t copied = 0;
  for (size_t hit = text.find(find); hit != std::wstring::npos; hit = text.find(find, copied)) {
    result.append(text, copied, hit - copied);
    result += replacement;
    copied = hit + find.size();
  }
  result.append(text, copied);
  return result;
}

std::vector<std::wstring> PlainTokens(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> tokens;
  size_t start = 0;
  for (size_t hit = text.find(separator); hit != std::wstring::npos; hit = text.find(separator, start)) {
    if (hit > start) tokens.emplace_back(text, start, hit - start);
    start = hit + 1;
  }
  if (start < text.size()) tokens.emplace_back(text, start);
  return tokens;
}

void BM_Replace_VDKString(benchmark::State& state) {
  const VDKString source(ReplaceText().c_str());
  const VDKString find(L"XYZ"), replacement(L"12345");
  VDKString string;
  for (auto _ : state) {
    state.PauseTiming();
    string = source;
    state.ResumeTiming();
    string.Replace(find, replacement);
    benchmark::DoNotOptimize(string.GetCharArray());
  }
}
BENCHMARK(BM_Replace_VDKString)->Unit(benchmark::kMillisecond);

void BM_Replace_wstring(benchmark::State& state) {
  const std::wstring find(L"XYZ"), replacement(L"12345");
  for (auto _ : state) {
    std::wstring result = PlainReplace(ReplaceText(), find, replacement);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_Replace_wstring)->Unit(benchmark::kMillisecond);

// The array is filled again in each run: GetTokens empties it first, so
// each run also releases the tokens of the run before, as the peer releases
// its vector's.
void BM_GetTokens_VDKString(benchmark::State& state, int lengths) {
  const VDKString source(TokenText(lengths).c_str());
  VDKStringArray tokens;
  for (auto _ : state) {
    source.GetTokens(L',', tokens, 1);
    benchmark::DoNotOptimize(tokens.GetSize());
  }
}
BENCHMARK_CAPTURE(BM_GetTokens_VDKString, 1to3, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetTokens_VDKString, 10, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetTokens_VDKString, 40, 2)->Unit(benchmark::kMillisecond);

// The same into a new array each time, which grows from nothing as the
// peer's vector does.
void BM_GetTokensNewArray_VDKString(benchmark::State& state, int lengths) {
  const VDKString source(TokenText(lengths).c_str());
  for (auto _ : state) {
    VDKStringArray tokens;
    source.GetTokens(L',', tokens, 1);
    benchmark::DoNotOptimize(tokens.GetSize());
  }
}
BENCHMARK_CAPTURE(BM_GetTokensNewArray_VDKString, 1to3, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetTokensNewArray_VDKString, 10, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetTokensNewArray_VDKString, 40, 2)->Unit(benchmark::kMillisecond);

void BM_GetTokens_wstring(benchmark::State& state, int lengths) {
  for (auto _ : state) {
    std::vector<std::wstring> tokens = PlainTokens(TokenText(lengths), L',');
    benchmark::DoNotOptimize(tokens.data());
  }
}
BENCHMARK_CAPTURE(BM_GetTokens_wstring, 1to3, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetTokens_wstring, 10, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetTokens_wstring, 40, 2)->Unit(benchmark::kMillisecond);

constexpr int kSortedStrings = 200000;

// Distinct words in a fixed shuffled order; neighbours share a long prefix,
// so comparisons read past the first characters.
const std::vector<std::wstring>& SortWords() {
  static const std::vector<std::wstring> words = [] {
    std::vector<std::wstring> made;
    made.reserve(kSortedStrings);
    for (int i = 0; i < kSortedStrings; ++i) made.push_back(L"component-" + std::to_wstring(i * 7919 % kSortedStrings));
    std::shuffle(made.begin(), made.end(), std::mt19937(42));
    return made;
  }();
  return words;
}

unsigned char OrdersBefore(VOSInterface* first, VOSInterface* second) {
  return static_cast<VOSObject*>(first)->Compare(static_cast<VOSObject*>(second)) < 0;
}

// The unsorted input is made, and the last one released, outside the timing.
void BM_Sort_VDKString(benchmark::State& state) {
  std::unique_ptr<VDKStringArray> array;
  for (auto _ : state) {
    state.PauseTiming();
    array = std::make_unique<VDKStringArray>();
    for (const std::wstring& word : SortWords()) array->Add(VDKString(word.c_str()));
    state.ResumeTiming();
    VDKSort(array->GetArray(), OrdersBefore);
    benchmark::DoNotOptimize(array->GetSize());
  }
}
BENCHMARK(BM_Sort_VDKString)->Unit(benchmark::kMillisecond);

void BM_Sort_wstring(benchmark::State& state) {
  std::vector<std::wstring> words;
  for (auto _ : state) {
    state.PauseTiming();
    words = SortWords();
    state.ResumeTiming();
    std::sort(words.begin(), words.end());
    benchmark::DoNotOptimize(words.data());
  }
}
BENCHMARK(BM_Sort_wstring)->Unit(benchmark::kMillisecond);

// Prints, after the table, the fastest repetition of ours against the peer.
class RatioReporter : public FastestRunReporter {
 public:
  void PrintRatio(const char* what, const std::string& ours, const std::string& peer) const {
    const double o = TimeOf(ours), p = TimeOf(peer);
    if (o <= 0 || p <= 0) return;
    std::printf("%-14s VDKString %8.2f ms, std::wstring %8.2f ms, ratio %.2f\n", what, o, p, o / p);
  }
};

}  // namespace

int main(int argc, char** argv) {
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put()) || !VDKSetupEnvironment(root.get(), nullptr)) return 1;
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("Replace", "BM_Replace_VDKString", "BM_Replace_wstring");
  for (const char* lengths : {"1to3", "10", "40"}) {
    const std::string suffix = std::string("/") + lengths;
    reporter.PrintRatio(("GetTokens " + std::string(lengths)).c_str(), "BM_GetTokens_VDKString" + suffix,
                        "BM_GetTokens_wstring" + suffix);
    reporter.PrintRatio(("new array " + std::string(lengths)).c_str(), "BM_GetTokensNewArray_VDKString" + suffix,
                        "BM_GetTokens_wstring" + suffix);
  }
  reporter.PrintRatio("Sort", "BM_Sort_VDKString", "BM_Sort_wstring");
  benchmark::Shutdown();
  VDKTakedownEnvironment();
  return 0;
}
