// Decoding UTF-8 and UTF-16 into wide text: the runtime's two-pass
// conversions (count, then write, as the kit's string constructors call
// them) against glibc's iconv and mbsrtowcs, on the same mixed text.
// Each benchmark reports bytes per second; compare the pairs in one run.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSRuntime.h"

namespace {

// About 64 KiB of mixed text: ASCII, Latin accents, CJK and emoji.
std::wstring MixedText() {
  // One piece is 31 wide characters, 40 bytes in UTF-8 and 32 units in UTF-16, where only the
  // emoji takes two. The loop stops at 529 pieces: 16,399 characters, 21,160 bytes of UTF-8.
  const std::wstring piece = L"Install helper " L"caf\u00E9 na\u00EFve " L"\u6F22\u5B57 " L"\U0001F600 ";
  std::wstring text;
  while (text.size() < 16 * 1024) text += piece;
  return text;
}

struct Inputs {
  std::string utf8;
  std::vector<VOSCHAR16> utf16;  // host order, zero-terminated
  // Length of the decoded text without its terminator; every output buffer is sized from it.
  size_t characters = 0;
};

// The root goes back through the parameter so that the caller holds it too; declared before the
// system, it is released after it.
VOSPtr<VOSSystem> MakeSystem(VOSPtr<VOSRoot>& root) {
  VOSCreateRoot(root.put());
  return VOSGetInterface<VOSSystem>(root.get(), VOS_SYSTEM_GUID);
}

const Inputs& GetInputs() {
  // Built once, on the first call, which every benchmark makes before its timed loop. The object
  // is never deleted, so the reference stays valid until exit.
  static const Inputs* inputs = [] {
    auto* made = new Inputs;
    VOSPtr<VOSRoot> root;
    VOSPtr<VOSSystem> system = MakeSystem(root);
    const std::wstring text = MixedText();
    made->characters = text.size();
    made->utf8.resize(static_cast<size_t>(system->ConvertToUTF8(nullptr, text.c_str())));
    system->ConvertToUTF8(reinterpret_cast<VOSCHAR8*>(made->utf8.data()), text.c_str());
    // The count leaves out the terminator, and a vector, unlike std::string, has no hidden place
    // for one, hence the extra unit.
    made->utf16.resize(static_cast<size_t>(system->ConvertToUTF16(nullptr, text.c_str(), VOS_BYTE_ORDER_NATIVE)) + 1);
    system->ConvertToUTF16(made->utf16.data(), text.c_str(), VOS_BYTE_ORDER_NATIVE);
    return made;
  }();
  return *inputs;
}

void BM_RuntimeFromUTF8(benchmark::State& state) {
  const Inputs& in = GetInputs();
  VOSPtr<VOSRoot> root;
  VOSPtr<VOSSystem> system = MakeSystem(root);
  const auto* source = reinterpret_cast<const VOSCHAR8*>(in.utf8.c_str());
  std::vector<VOSCHAR> out(in.characters + 1);
  for (auto _ : state) {
    // Both passes are timed, and adding the count to the result keeps the first call from being
    // discarded.
    const long count = system->ConvertFromUTF8(nullptr, source);
    benchmark::DoNotOptimize(system->ConvertFromUTF8(out.data(), source) + count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.utf8.size()));
}

void BM_GlibcMbsrtowcsFromUTF8(benchmark::State& state) {
  const Inputs& in = GetInputs();
  // mbsrtowcs takes its encoding from the process-wide LC_CTYPE, so it is set here and put back to
  // "C" after the loop.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::vector<wchar_t> out(in.characters + 1);
  for (auto _ : state) {
    // mbsrtowcs moves the source pointer and sets it to null at the end of the text, so each run
    // needs a fresh one.
    const char* source = in.utf8.c_str();
    std::mbstate_t shift{};
    benchmark::DoNotOptimize(std::mbsrtowcs(out.data(), &source, out.size(), &shift));
  }
  std::setlocale(LC_CTYPE, "C");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.utf8.size()));
}

// One iconv pass into a buffer of the right size (iconv needs no count).
void IconvInto(iconv_t converter, const void* bytes, size_t size, std::vector<wchar_t>& out) {
  char* source = const_cast<char*>(static_cast<const char*>(bytes));
  char* target = reinterpret_cast<char*>(out.data());
  size_t left = size;
  size_t room = out.size() * sizeof(wchar_t);
  // Returns the converter to its initial state, since one descriptor serves all iterations.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  benchmark::DoNotOptimize(iconv(converter, &source, &left, &target, &room));
}

void BM_GlibcIconvFromUTF8(benchmark::State& state) {
  const Inputs& in = GetInputs();
  iconv_t converter = iconv_open("WCHAR_T", "UTF-8");
  std::vector<wchar_t> out(in.characters + 1);
  for (auto _ : state) IconvInto(converter, in.utf8.data(), in.utf8.size(), out);
  iconv_close(converter);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.utf8.size()));
}

void BM_RuntimeFromUTF16(benchmark::State& state) {
  const Inputs& in = GetInputs();
  VOSPtr<VOSRoot> root;
  VOSPtr<VOSSystem> system = MakeSystem(root);
  std::vector<VOSCHAR> out(in.characters + 1);
  for (auto _ : state) {
    const long count = system->ConvertFromUTF16(nullptr, in.utf16.data(), VOS_BYTE_ORDER_NATIVE);
    benchmark::DoNotOptimize(
        system->ConvertFromUTF16(out.data(), in.utf16.data(), VOS_BYTE_ORDER_NATIVE) + count);
  }
  // Source bytes without the terminator: 16,928 units make 33,856 bytes, the same figure the iconv
  // peer reports.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (in.utf16.size() - 1) * 2));
}

void BM_GlibcIconvFromUTF16(benchmark::State& state) {
  const Inputs& in = GetInputs();
  // Naming the byte order keeps iconv from looking for a byte order mark; it matches the
  // host-order input on a little-endian machine.
  iconv_t converter = iconv_open("WCHAR_T", "UTF-16LE");
  std::vector<wchar_t> out(in.characters + 1);
  const size_t bytes = (in.utf16.size() - 1) * 2;
  for (auto _ : state) IconvInto(converter, in.utf16.data(), bytes, out);
  iconv_close(converter);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_RuntimeFromUTF8);
BENCHMARK(BM_GlibcMbsrtowcsFromUTF8);
BENCHMARK(BM_GlibcIconvFromUTF8);
BENCHMARK(BM_RuntimeFromUTF16);
BENCHMARK(BM_GlibcIconvFromUTF16);

}  // namespace

BENCHMARK_MAIN();
