// The kit's imaging against its peers, in the same run:
//  - VDKCreateGrayscaleBitmap of a 4096 x 4096 bitmap, the whole call,
//    against memcpy of its 64 MiB (between warm buffers, and into a new
//    buffer with and without huge-page advice) and against Pillow on the
//    same pixels: convert('L') (a quarter of the output) and the same
//    output (convert('L'), then the alpha put back as RGBA);
//  - VDKCreateSizedImage 4096 to 1024 against Pillow's resize(BILINEAR),
//    with the mean error of each against the exact 4 x 4 area average;
//  - one composite bitmap and one button per call.
// Pillow runs in a subprocess (Debian's python3 with python3-pil) on the
// same pixels, timing its own calls (best of 5); ratios are printed at the
// end.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSSystem.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/imaging/VDKGraphicsButtons.h"
#include "vdklib/imaging/VDKGraphicsComposite.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/imaging/VDKGraphicsTransforms.h"
#include "vdklib/imaging/internal/VDKGreyPixels.h"

namespace {

constexpr uint32_t kSide = 4096;
constexpr uint32_t kSmallSide = 1024;
constexpr size_t kPixels = size_t{kSide} * kSide;
constexpr size_t kBytes = kPixels * sizeof(VOSCOLOR);

// A photograph-like picture: smooth gradients with fine detail and some
// noise, every alpha value present.
std::vector<VOSCOLOR> MakePicture() {
  std::vector<VOSCOLOR> pixels(kPixels);
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const uint32_t grain = (noise >> 24) & 0x1F;
      const auto r = static_cast<uint32_t>(127.5 + 127.5 * std::sin(x * 0.003 + y * 0.001)) ;
      const auto g = static_cast<uint32_t>(127.5 + 127.5 * std::sin(y * 0.004 + 1.0));
      const auto b = ((x ^ y) & 0xFF);
      const uint32_t a = 255 - ((x + y) & 0x3F);
      pixels[size_t{y} * kSide + x] = a << 24 | std::min(255u, r + grain) << 16 | std::min(255u, g + grain / 2) << 8 | b;
    }
  return pixels;
}

struct Shared {
  VOSPtr<VOSRoot> root;
  VOSPtr<VGSBitmapImage> picture;
  VOSPtr<VGSBitmapImage> photo;  // 256 x 256, for the composite
  std::vector<VOSCOLOR> pixels;
};
Shared g;

void BM_GreyCopy_Kit(benchmark::State& state) {
  for (auto _ : state) {
    VOSPtr<VGSBitmapImage> grey;
    VDKCreateGrayscaleBitmap(g.picture.get(), grey.put());
    benchmark::DoNotOptimize(grey.get());
  }
}

void BM_Memcpy64MiB_Warm(benchmark::State& state) {
  std::vector<VOSCOLOR> to(kPixels, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), g.pixels.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
  }
}

void BM_Memcpy64MiB_NewBuffer(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<VOSCOLOR[]> to(new VOSCOLOR[kPixels]);
    std::memcpy(to.get(), g.pixels.data(), kBytes);
    benchmark::DoNotOptimize(to.get());
  }
}

void BM_Memcpy64MiB_NewHugePageBuffer(benchmark::State& state) {
  constexpr size_t kHuge = size_t{2} << 20;
  for (auto _ : state) {
    void* to = std::aligned_alloc(kHuge, kBytes);
    madvise(to, kBytes, MADV_HUGEPAGE);
    std::memcpy(to, g.pixels.data(), kBytes);
    benchmark::DoNotOptimize(to);
    std::free(to);
  }
}

// The two runtime steps of the grey copy, alone: the pixels copied out into
// a new huge-page buffer, and a new bitmap made of warm pixels.
void BM_GreyPart_GetPixelsIntoNewBuffer(benchmark::State& state) {
  constexpr size_t kHuge = size_t{2} << 20;
  for (auto _ : state) {
    auto* to = static_cast<VOSCOLOR*>(std::aligned_alloc(kHuge, kBytes));
    madvise(to, kBytes, MADV_HUGEPAGE);
    g.picture->GetPixels(to);
    benchmark::DoNotOptimize(to);
    std::free(to);
  }
}

// The conversion alone, in place over a warm buffer of the picture's pixels.
void BM_GreyPart_Convert(benchmark::State& state) {
  std::vector<VOSCOLOR> work(kPixels);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), g.pixels.data(), kBytes);
    state.ResumeTiming();
    VDKGreyPixels(work.data(), work.size());
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_GreyPart_CreateBitmap(benchmark::State& state) {
  for (auto _ : state) {
    VOSPtr<VGSBitmapImage> bitmap;
    g_oGraphicsFactory->CreateBitmapImage(kSide, kSide, g.pixels.data(), bitmap.put());
    benchmark::DoNotOptimize(bitmap.get());
  }
}

void BM_SizedCopy_Kit(benchmark::State& state) {
  for (auto _ : state) {
    VOSPtr<VGSBitmapImage> small;
    VDKCreateSizedImage(g.picture.get(), VOSSIZE{kSmallSide, kSmallSide}, small.put());
    benchmark::DoNotOptimize(small.get());
  }
}

void BM_CompositeBitmap_Kit(benchmark::State& state) {
  for (auto _ : state) {
    VOSPtr<VGSBitmapImage> composite;
    VDKCreateCompositeBitmap(g.photo.get(), L"Sunset over the bay\nTaken on the 21st", L"DejaVu Sans", 14,
                             0xFF202020, kVDKCaptionBelow, kVDKAutomaticSize, kVDKAutomaticSize, composite.put());
    benchmark::DoNotOptimize(composite.get());
  }
}

void BM_Button_Kit(benchmark::State& state) {
  for (auto _ : state) {
    VOSPtr<VGSBitmapImage> button;
    VDKCreateRoundedButtonImage(10, VOSSIZE{24, 12}, L"Install now", L"DejaVu Sans", 16, VGS_TEXT_STYLE_BOLD,
                                0xFF4A90E2, 0xFF1D5FAF, 0xFF123A6E, 0xFFFFFFFF, button.put());
    benchmark::DoNotOptimize(button.get());
  }
}

void FiveRuns(benchmark::internal::Benchmark* b) {
  b->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
void FiveRunsMicro(benchmark::internal::Benchmark* b) {
  b->Repetitions(5)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_GreyCopy_Kit)->Apply(FiveRuns);
BENCHMARK(BM_Memcpy64MiB_Warm)->Apply(FiveRuns);
BENCHMARK(BM_Memcpy64MiB_NewBuffer)->Apply(FiveRuns);
BENCHMARK(BM_Memcpy64MiB_NewHugePageBuffer)->Apply(FiveRuns);
BENCHMARK(BM_GreyPart_GetPixelsIntoNewBuffer)->Apply(FiveRuns);
BENCHMARK(BM_GreyPart_Convert)->Apply(FiveRuns);
BENCHMARK(BM_GreyPart_CreateBitmap)->Apply(FiveRuns);
BENCHMARK(BM_SizedCopy_Kit)->Apply(FiveRuns);
BENCHMARK(BM_CompositeBitmap_Kit)->Apply(FiveRunsMicro);
BENCHMARK(BM_Button_Kit)->Apply(FiveRunsMicro);

// Pillow on the same pixels, in Debian's python3: prints "name milliseconds"
// per operation (best of 5) and leaves its resized picture in `resized`.
const char kPillowScript[] = R"(
import sys, time
from PIL import Image
path, side, small, resized = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
data = open(path, 'rb').read()
image = Image.frombuffer('RGBA', (side, side), data, 'raw', 'BGRA', 0, 1)
image.load()
def best(call):
    times = []
    for _ in range(5):
        start = time.perf_counter(); out = call(); times.append(time.perf_counter() - start)
    return min(times) * 1000, out
def same_output():
    grey = image.convert('L')
    return Image.merge('RGBA', (grey, grey, grey, image.getchannel('A')))
ms, _ = best(lambda: image.convert('L')); print('grey_L', ms)
ms, _ = best(same_output); print('grey_RGBA', ms)
ms, out = best(lambda: image.resize((small, small), Image.BILINEAR)); print('resize_bilinear', ms)
open(resized, 'wb').write(out.tobytes('raw', 'BGRA'))
)";

struct PillowRun {
  std::map<std::string, double> milliseconds;
  std::vector<VOSCOLOR> resized;
};

PillowRun RunPillow(const std::filesystem::path& folder) {
  PillowRun run;
  const auto input = folder / "picture.bgra", output = folder / "resized.bgra", script = folder / "pillow.py";
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(g.pixels.data()), kBytes);
  std::ofstream(script) << kPillowScript;
  const std::string command = "/usr/bin/python3 " + script.string() + " " + input.string() + " " +
                              std::to_string(kSide) + " " + std::to_string(kSmallSide) + " " + output.string();
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char name[64];
    double ms = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &ms) == 2) run.milliseconds[name] = ms;
    pclose(pipe);
  }
  std::ifstream in(output, std::ios::binary);
  run.resized.resize(size_t{kSmallSide} * kSmallSide);
  if (!in.read(reinterpret_cast<char*>(run.resized.data()), static_cast<std::streamsize>(run.resized.size() * 4)))
    run.resized.clear();
  return run;
}

// The mean absolute difference, over every channel of every pixel, from
// the exact average of each 4 x 4 block of the picture (premultiplied
// colours averaged, then unpremultiplied, as area coverage means).
double MeanError(const std::vector<VOSCOLOR>& small) {
  if (small.size() != size_t{kSmallSide} * kSmallSide) return -1;
  double total = 0;
  for (uint32_t y = 0; y < kSmallSide; ++y)
    for (uint32_t x = 0; x < kSmallSide; ++x) {
      double sum[4] = {};
      for (uint32_t dy = 0; dy < 4; ++dy)
        for (uint32_t dx = 0; dx < 4; ++dx) {
          const VOSCOLOR p = g.pixels[size_t{y * 4 + dy} * kSide + x * 4 + dx];
          const double a = p >> 24;
          sum[3] += a;
          for (int c = 0; c < 3; ++c) sum[c] += ((p >> (16 - 8 * c)) & 0xFF) * a;
        }
      const VOSCOLOR q = small[size_t{y} * kSmallSide + x];
      const double alpha = sum[3] / 16;
      total += std::fabs(alpha - (q >> 24));
      for (int c = 0; c < 3; ++c) {
        const double exact = sum[3] > 0 ? sum[c] / sum[3] : 0;
        total += std::fabs(exact - ((q >> (16 - 8 * c)) & 0xFF));
      }
    }
  return total / (double(kSmallSide) * kSmallSide * 4);
}

std::vector<VOSCOLOR> KitResized() {
  VOSPtr<VGSBitmapImage> small;
  if (!VDKCreateSizedImage(g.picture.get(), VOSSIZE{kSmallSide, kSmallSide}, small.put())) return {};
  std::vector<VOSCOLOR> pixels(size_t{kSmallSide} * kSmallSide);
  small->GetPixels(pixels.data());
  return pixels;
}

void PrintRatio(const char* what, double kit, double peer, const char* target) {
  if (kit <= 0 || peer <= 0) {
    std::printf("%s: not measured\n", what);
    return;
  }
  std::printf("%-52s kit %8.2f ms, peer %8.2f ms: peer / kit = %.2fx (%s)\n", what, kit, peer, peer / kit, target);
}

}  // namespace

BenchProgram BenchProgramOf() {
  static FastestRunReporter reporter;
  static char pillowFolder[] = "/tmp/vdk-imaging-bench-XXXXXX";
  BenchProgram program;
  program.reporter = &reporter;
  program.setUp = [] {
    VOSRuntimeSettings settings;
    settings.systemFlags = VOS_SYSTEM_FLAG_NATIVE_HOST;
    if (!VOSCreateRoot(settings, g.root.put()) || !VGSRegisterGraphicsRuntime(g.root.get()) ||
        !VDKSetupEnvironment(g.root.get(), nullptr) || !VDKSetupGraphicsEnvironment())
      return false;
    g.pixels = MakePicture();
    g_oGraphicsFactory->CreateBitmapImage(kSide, kSide, g.pixels.data(), g.picture.put());
    VDKCreateSizedImage(g.picture.get(), VOSSIZE{256, 256}, g.photo.put());
    return g.picture && g.photo && mkdtemp(pillowFolder);
  };
  // Pillow runs after ours, in a subprocess, on the same picture.
  program.printRatios = [] {
    const PillowRun pillow = RunPillow(pillowFolder);
    std::filesystem::remove_all(pillowFolder);

    const double grey = reporter.TimeOf("BM_GreyCopy_Kit");
    const double sized = reporter.TimeOf("BM_SizedCopy_Kit");
    const auto peer = [&](const char* name) {
      const auto found = pillow.milliseconds.find(name);
      return found == pillow.milliseconds.end() ? 0.0 : found->second;
    };
    std::printf("\n");
    PrintRatio("grey copy 4096^2 vs memcpy 64 MiB, warm buffers", grey, reporter.TimeOf("BM_Memcpy64MiB_Warm"),
               "memory speed: near 1");
    PrintRatio("grey copy vs memcpy into a new buffer", grey, reporter.TimeOf("BM_Memcpy64MiB_NewBuffer"), "context");
    PrintRatio("grey copy vs memcpy into a new huge-page buffer", grey,
               reporter.TimeOf("BM_Memcpy64MiB_NewHugePageBuffer"), "context");
    std::printf("grey copy's steps alone: GetPixels into a new buffer %.2f ms, conversion %.2f ms, CreateBitmapImage %.2f ms\n",
                reporter.TimeOf("BM_GreyPart_GetPixelsIntoNewBuffer"), reporter.TimeOf("BM_GreyPart_Convert"),
                reporter.TimeOf("BM_GreyPart_CreateBitmap"));
    PrintRatio("grey copy vs Pillow convert('L') (a quarter of the output)", grey, peer("grey_L"), "context");
    PrintRatio("grey copy vs Pillow's same output (L, alpha back, RGBA)", grey, peer("grey_RGBA"), "target: >= 4x");
    PrintRatio("sized copy 4096 -> 1024 vs Pillow resize(BILINEAR)", sized, peer("resize_bilinear"), "target: >= 5x");
    std::printf("mean error against the exact 4 x 4 average: kit %.3f, Pillow %.3f (target: kit <= Pillow)\n",
                MeanError(KitResized()), MeanError(pillow.resized));
    std::printf("one composite bitmap: %.1f us; one button: %.1f us\n", reporter.TimeOf("BM_CompositeBitmap_Kit"),
                reporter.TimeOf("BM_Button_Kit"));
  };
  program.tearDown = [] {
    g = Shared();
    VDKTakedownGraphicsEnvironment();
    VDKTakedownEnvironment();
  };
  return program;
}
