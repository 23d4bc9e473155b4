// UTF-16 and UTF-32 to UTF-8: the kit's encoders against ICU and glibc iconv,
// with memcpy of the same source bytes as the physical limit, on 64 MiB of
// source text of three kinds. Two-pass means count, then write (ICU:
// preflight, then write); iconv has no counting call, so it runs once into a
// buffer large enough. After the run a table gives GB/s of source and the
// ratios, from the fastest repetition of each; on a shared machine run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.

#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/FastestRunReporter.h"
#include "vdklib/text/VDKEncoding.h"

namespace {

constexpr size_t kSourceBytes = 64u << 20;

enum class Corpus { kAscii, kLatinCjk, kEmoji };
const char* const kCorpusNames[] = {"ascii", "latin_cjk", "emoji"};

// Runs of words of one script, so that both the uniform and the mixed
// stretches a real text has show up.
std::vector<uint32_t> MakeCodePoints(Corpus corpus, size_t count) {
  std::mt19937 rng(static_cast<unsigned>(corpus) + 1);
  auto in = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  std::vector<uint32_t> text;
  text.reserve(count + 16);
  while (text.size() < count) {
    const size_t word = 1 + rng() % 8;
    const unsigned script = rng() % 10;
    for (size_t k = 0; k < word; ++k) {
      switch (corpus) {
        case Corpus::kAscii: text.push_back(in('a', 'z')); break;
        case Corpus::kLatinCjk:  // 40% ASCII, 20% accented Latin, 40% CJK
          text.push_back(script < 4 ? in('a', 'z') : script < 6 ? in(0xC0, 0x17F) : in(0x4E00, 0x9FFF));
          break;
        case Corpus::kEmoji:  // half emoji, half ASCII
          text.push_back(script < 5 ? in(0x1F300, 0x1FAFF) : in('a', 'z'));
          break;
      }
    }
    text.push_back(' ');
  }
  text.resize(count);
  return text;
}

struct Sources {
  std::vector<uint16_t> utf16;  // zero-terminated
  std::vector<uint32_t> utf32;  // zero-terminated
};

std::vector<uint16_t> ToUtf16(const std::vector<uint32_t>& text, size_t maxUnits) {
  std::vector<uint16_t> units;
  units.reserve(maxUnits + 1);
  for (uint32_t c : text) {
    const size_t need = c >= 0x10000 ? 2 : 1;
    if (units.size() + need > maxUnits) break;
    if (need == 2) {
      units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(c));
    }
  }
  units.push_back(0);
  return units;
}

const Sources& SourcesFor(Corpus corpus) {
  static std::map<Corpus, Sources> cache;
  auto found = cache.find(corpus);
  if (found != cache.end()) return found->second;
  Sources& sources = cache[corpus];
  const size_t units16 = kSourceBytes / 2 - 1, units32 = kSourceBytes / 4 - 1;
  sources.utf16 = ToUtf16(MakeCodePoints(corpus, units16), units16);
  sources.utf32 = MakeCodePoints(corpus, units32);
  sources.utf32.push_back(0);
  return sources;
}

// Output room for every encoder: a UTF-16 unit gives at most 3 bytes (a
// pair 4 for two units) and a UTF-32 unit at most 4, so 1.5 bytes per source
// byte is always enough.
std::vector<unsigned char>& Output() {
  static std::vector<unsigned char> out(kSourceBytes / 2 * 3 + 64);
  return out;
}

template <class Unit>
void Finish(benchmark::State& state, const std::vector<Unit>& source) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>((source.size() - 1) * sizeof(Unit)));
}

// The kit's count pass, then its writing pass, as a caller sizing its buffer runs them.
template <class Unit>
void InkTwoPass(benchmark::State& state, const std::vector<Unit>& source,
                unsigned long (*encode)(unsigned char*, const Unit*)) {
  unsigned char* out = Output().data();
  for (auto _ : state) {
    const unsigned long count = encode(nullptr, source.data());
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(encode(out, source.data()));
    benchmark::ClobberMemory();
  }
  Finish(state, source);
}

template <class Unit>
void InkCount(benchmark::State& state, const std::vector<Unit>& source,
              unsigned long (*encode)(unsigned char*, const Unit*)) {
  for (auto _ : state) benchmark::DoNotOptimize(encode(nullptr, source.data()));
  Finish(state, source);
}

void InkTwoPass16(benchmark::State& state, Corpus corpus) {
  InkTwoPass(state, SourcesFor(corpus).utf16, INKConvertVOSCHAR16ToVOSCHAR8);
}
void InkTwoPass32(benchmark::State& state, Corpus corpus) {
  InkTwoPass(state, SourcesFor(corpus).utf32, INKConvertVOSCHAR32ToVOSCHAR8);
}
void InkCount16(benchmark::State& state, Corpus corpus) {
  InkCount(state, SourcesFor(corpus).utf16, INKConvertVOSCHAR16ToVOSCHAR8);
}
void InkCount32(benchmark::State& state, Corpus corpus) {
  InkCount(state, SourcesFor(corpus).utf32, INKConvertVOSCHAR32ToVOSCHAR8);
}

void IcuTwoPass16(benchmark::State& state, Corpus corpus) {
  const auto& source = SourcesFor(corpus).utf16;
  const auto* units = reinterpret_cast<const UChar*>(source.data());
  const auto length = static_cast<int32_t>(source.size() - 1);
  char* out = reinterpret_cast<char*>(Output().data());
  for (auto _ : state) {
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &needed, units, length, &status);
    status = U_ZERO_ERROR;
    u_strToUTF8(out, needed + 1, &needed, units, length, &status);
    benchmark::DoNotOptimize(needed);
    benchmark::ClobberMemory();
  }
  Finish(state, source);
}

// ICU has no direct UTF-32 to UTF-8 string call; its converter API does it.
void IcuTwoPass32(benchmark::State& state, Corpus corpus) {
  const auto& source = SourcesFor(corpus).utf32;
  const char* units = reinterpret_cast<const char*>(source.data());
  const auto length = static_cast<int32_t>((source.size() - 1) * 4);
  char* out = reinterpret_cast<char*>(Output().data());
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = ucnv_convert("UTF-8", "UTF-32LE", nullptr, 0, units, length, &status);
    status = U_ZERO_ERROR;
    benchmark::DoNotOptimize(ucnv_convert("UTF-8", "UTF-32LE", out, needed + 1, units, length, &status));
    benchmark::ClobberMemory();
  }
  Finish(state, source);
}

// The same through UTF-16: u_strFromUTF32 into a scratch text, then
// u_strToUTF8 preflight and write.
void IcuViaUtf16TwoPass32(benchmark::State& state, Corpus corpus) {
  const auto& source = SourcesFor(corpus).utf32;
  const auto* units = reinterpret_cast<const UChar32*>(source.data());
  const auto length = static_cast<int32_t>(source.size() - 1);
  std::vector<UChar> scratch(source.size() * 2);
  char* out = reinterpret_cast<char*>(Output().data());
  for (auto _ : state) {
    int32_t length16 = 0, needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF32(scratch.data(), static_cast<int32_t>(scratch.size()), &length16, units, length, &status);
    u_strToUTF8(nullptr, 0, &needed, scratch.data(), length16, &status);
    status = U_ZERO_ERROR;
    u_strToUTF8(out, needed + 1, &needed, scratch.data(), length16, &status);
    benchmark::DoNotOptimize(needed);
    benchmark::ClobberMemory();
  }
  Finish(state, source);
}

template <class Unit>
void IconvOnePass(benchmark::State& state, const std::vector<Unit>& source, const char* from) {
  iconv_t converter = iconv_open("UTF-8", from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  for (auto _ : state) {
    char* in = const_cast<char*>(reinterpret_cast<const char*>(source.data()));
    size_t inLeft = (source.size() - 1) * sizeof(Unit);
    char* out = reinterpret_cast<char*>(Output().data());
    size_t outLeft = Output().size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(converter, &in, &inLeft, &out, &outLeft));
    benchmark::ClobberMemory();
  }
  iconv_close(converter);
  Finish(state, source);
}

void Iconv16(benchmark::State& state, Corpus corpus) { IconvOnePass(state, SourcesFor(corpus).utf16, "UTF-16LE"); }
void Iconv32(benchmark::State& state, Corpus corpus) { IconvOnePass(state, SourcesFor(corpus).utf32, "UTF-32LE"); }

template <class Unit>
void MemcpySource(benchmark::State& state, const std::vector<Unit>& source) {
  std::vector<unsigned char> copy(source.size() * sizeof(Unit));
  for (auto _ : state) {
    std::memcpy(copy.data(), source.data(), (source.size() - 1) * sizeof(Unit));
    benchmark::ClobberMemory();
  }
  Finish(state, source);
}

void Memcpy16(benchmark::State& state, Corpus corpus) { MemcpySource(state, SourcesFor(corpus).utf16); }
void Memcpy32(benchmark::State& state, Corpus corpus) { MemcpySource(state, SourcesFor(corpus).utf32); }

// One plain read of the source, the least that any pass over it costs. The
// kit's two-pass run reads the source three times: the count, then the
// writing call's check for failure before it writes, then the write. Read
// as fast as this machine reads: wide loads, asking for data ahead.
template <class Unit>
void ReadSource(benchmark::State& state, const std::vector<Unit>& source) {
  const auto* bytes = reinterpret_cast<const char*>(source.data());
  const size_t size = (source.size() - 1) * sizeof(Unit);
  auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
  for (auto _ : state) {
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
      _mm_prefetch(bytes + i + 512, _MM_HINT_T0);
      a = _mm_or_si128(a, load(i));
      b = _mm_or_si128(b, load(i + 16));
      c = _mm_or_si128(c, load(i + 32));
      d = _mm_or_si128(d, load(i + 48));
    }
    char rest = 0;
    for (; i < size; ++i) rest = static_cast<char>(rest | bytes[i]);
    benchmark::DoNotOptimize(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    benchmark::DoNotOptimize(rest);
  }
  Finish(state, source);
}

void Read16(benchmark::State& state, Corpus corpus) { ReadSource(state, SourcesFor(corpus).utf16); }
void Read32(benchmark::State& state, Corpus corpus) { ReadSource(state, SourcesFor(corpus).utf32); }

using Runner = void (*)(benchmark::State&, Corpus);
struct Entry {
  const char* name;
  Runner run;
};

const Entry kEntries[] = {
    {"utf16/ink_two_pass", InkTwoPass16},  {"utf16/ink_count", InkCount16},
    {"utf16/icu_two_pass", IcuTwoPass16},  {"utf16/iconv_one_pass", Iconv16},
    {"utf16/memcpy", Memcpy16},            {"utf16/read", Read16},
    {"utf32/ink_two_pass", InkTwoPass32},
    {"utf32/ink_count", InkCount32},       {"utf32/icu_two_pass", IcuTwoPass32},
    {"utf32/icu_via_utf16_two_pass", IcuViaUtf16TwoPass32},
    {"utf32/iconv_one_pass", Iconv32},     {"utf32/memcpy", Memcpy32},
    {"utf32/read", Read32},
};

// Prints the table of throughputs and ratios at the end.
class RatioReporter : public FastestRunReporter {
 public:
  void PrintRatios() const {
    std::printf("\nGB/s of source text (64 MiB); ICU and iconv time over the kit's two-pass time;\n"
                "the kit's two-pass time over memcpy's (the physical limit), and beside it the\n"
                "time of three plain reads of the source over memcpy's (the least its three reads cost):\n");
    std::printf("%-22s %8s %8s %8s %8s %8s %8s | %8s %8s %10s %12s\n", "", "ink", "count", "icu", "iconv",
                "memcpy", "read", "icu/ink", "iconv/ink", "ink/memcpy", "3read/memcpy");
    for (const char* encoding : {"utf16", "utf32"})
      for (const char* corpus : kCorpusNames) PrintRow(encoding, corpus);
  }

 private:
  double Seconds(const std::string& encoding, const char* what, const char* corpus) const {
    return TimeOf(encoding + "/" + what + "/" + corpus) / 1e3;  // registered in milliseconds
  }

  void PrintRow(const std::string& encoding, const char* corpus) const {
    const double ink = Seconds(encoding, "ink_two_pass", corpus);
    const double count = Seconds(encoding, "ink_count", corpus);
    double icu = Seconds(encoding, "icu_two_pass", corpus);
    const double icuVia = Seconds(encoding, "icu_via_utf16_two_pass", corpus);
    if (icuVia > 0 && (icu == 0 || icuVia < icu)) icu = icuVia;  // ICU's faster way
    const double iconvTime = Seconds(encoding, "iconv_one_pass", corpus);
    const double copy = Seconds(encoding, "memcpy", corpus);
    const double read = Seconds(encoding, "read", corpus);
    auto gbps = [](double s) { return s > 0 ? kSourceBytes / s / 1e9 : 0.0; };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%-22s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f | %7.1fx %7.1fx %9.2fx %11.2fx\n",
                (encoding + " " + corpus).c_str(), gbps(ink), gbps(count), gbps(icu), gbps(iconvTime), gbps(copy),
                gbps(read), ratio(icu, ink), ratio(iconvTime, ink), ratio(ink, copy), ratio(3 * read, copy));
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (const Entry& entry : kEntries)
    for (int corpus = 0; corpus < 3; ++corpus)
      benchmark::RegisterBenchmark((std::string(entry.name) + "/" + kCorpusNames[corpus]).c_str(), entry.run,
                                   static_cast<Corpus>(corpus))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
