// The first page of a letter-size document (three kinds: shapes with a
// little large text, a full page of 11-point text, and a page with little
// ink, where what the bridge costs beyond poppler's drawing shows) rendered
// at twice its size (1224 x 1584 pixels) through the kit's bridge,
// CreateBitmapImageFromCGPDFPage (which draws with poppler into its own
// buffer and hands a copy to the graphics runtime), and through the platform
// layer alone (the same drawing without the kit bitmap), against poppler's
// own rendering in the same process into a new cairo image surface, and
// against pdftocairo (144 dpi, PNG) and mutool draw (144 dpi, PNG) as whole
// processes. Ratios are printed at the end.
//
//   coregraphics_bench [--benchmark_...]      the document is written under $TMPDIR or /tmp
#include <benchmark/benchmark.h>
#include <poppler.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/ToolRunner.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "tests/platform/CoreGraphics/SamplePdf.h"
#include "tests/support/TempFolder.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/mac/VDKMac.h"

namespace {

constexpr int kWidth = 1224;
constexpr int kHeight = 1584;

struct Sample {
  std::string pdf;
  std::filesystem::path file;
};

// 0: shapes, a gradient and a dozen lines of large text (light to render);
// 1: a full page of 11-point text under a letterhead; 2: a heading and one
// line.
const Sample& TheSample(int which) {
  static vdk_test::TempFolder folder("coregraphics-bench");
  static const Sample samples[] = {
      {vdk_test::MakePdf(612, 792, vdk_test::DrawSamplePage), folder / "shapes.pdf"},
      {vdk_test::MakePdf(612, 792, vdk_test::DrawTextLetterPage), folder / "letter.pdf"},
      {vdk_test::MakePdf(612, 792, vdk_test::DrawSparsePage), folder / "sparse.pdf"},
  };
  static const bool written = [] {
    for (const Sample& sample : samples) vdk_test::WriteFile(sample.file, sample.pdf);
    return true;
  }();
  (void)written;
  return samples[which];
}

// The sample's document through the platform layer, released with the
// benchmark; its first page is lent.
class SampleDocument {
 public:
  explicit SampleDocument(int which) {
    const std::string& pdf = TheSample(which).pdf;
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pdf.data(), pdf.size(), nullptr);
    document_ = CGPDFDocumentCreateWithProvider(provider);
    CGDataProviderRelease(provider);
  }
  ~SampleDocument() { CGPDFDocumentRelease(document_); }
  SampleDocument(const SampleDocument&) = delete;
  SampleDocument& operator=(const SampleDocument&) = delete;

  CGPDFPageRef FirstPage() const { return CGPDFDocumentGetPage(document_, 1); }

 private:
  CGPDFDocumentRef document_ = nullptr;
};

void Bridge(benchmark::State& state, int which) {
  const SampleDocument document(which);
  CGPDFPageRef page = document.FirstPage();
  for (auto _ : state) {
    VOSPtr<VGSImage> bitmap;
    if (!CreateBitmapImageFromCGPDFPage(page, 0, bitmap.put()) || bitmap->GetWidth() != kWidth) {
      state.SkipWithError("no bitmap");
      break;
    }
  }
}

// The platform layer alone: the page drawn into a cleared buffer of the
// bridge's layout through a bitmap context, no kit bitmap made.
void Layer(benchmark::State& state, int which) {
  const SampleDocument document(which);
  CGPDFPageRef page = document.FirstPage();
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  for (auto _ : state) {
    std::vector<VOSCOLOR> words(size_t{kWidth} * kHeight);
    CGContextRef context = CGBitmapContextCreate(words.data(), kWidth, kHeight, 8, 4 * kWidth, space, 0x2002);
    CGContextScaleCTM(context, 2, 2);
    CGContextDrawPDFPage(context, page);
    CGContextRelease(context);
    benchmark::DoNotOptimize(words.data());
  }
  CGColorSpaceRelease(space);
}

void PopplerInProcess(benchmark::State& state, int which) {
  const std::string& pdf = TheSample(which).pdf;
  GBytes* bytes = g_bytes_new_static(pdf.data(), pdf.size());
  PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
  PopplerPage* page = poppler_document_get_page(document, 0);
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    poppler_page_render(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
  g_object_unref(page);
  g_object_unref(document);
  g_bytes_unref(bytes);
}

// What the runtime's CreateBitmapImage costs alone for a bitmap of that size:
// the copy the bridge adds.
void RuntimeCopy(benchmark::State& state) {
  std::vector<VOSCOLOR> words(size_t{kWidth} * kHeight, 0xFF808080);
  for (auto _ : state) {
    VOSPtr<VGSBitmapImage> bitmap;
    g_oGraphicsFactory->CreateBitmapImage(kWidth, kHeight, words.data(), bitmap.put());
    benchmark::DoNotOptimize(bitmap.get());
  }
}

void Process(benchmark::State& state, int which, bool mutool) {
  const std::filesystem::path& file = TheSample(which).file;
  const std::string output = (file.parent_path() / (mutool ? "mutool.png" : "pdftocairo")).string();
  for (auto _ : state) {
    const int status = mutool ? RunTool({"mutool", "draw", "-q", "-r", "144", "-o", output, file.string(), "1"})
                              : RunTool({"pdftocairo", "-png", "-singlefile", "-r", "144", "-f", "1", "-l", "1",
                                         file.string(), output});
    if (status != 0) {
      state.SkipWithError("the tool failed");
      break;
    }
  }
}

}  // namespace

BenchProgram BenchProgramOf() {
  static VOSPtr<VOSRoot> root;
  static FastestRunReporter reporter;
  static const char* const pages[] = {"/Shapes", "/TextLetter", "/LittleInk"};
  constexpr int kPages = sizeof pages / sizeof pages[0];
  BenchProgram program;
  program.reporter = &reporter;
  program.setUp = [] {
    if (!VOSCreateRoot(root.put()) || !VGSRegisterGraphicsRuntime(root.get()) ||
        !VDKSetupEnvironment(root.get(), nullptr) || !VDKSetupGraphicsEnvironment()) {
      std::fprintf(stderr, "no graphics environment\n");
      return false;
    }
    // In-process runs first: starting a tool forks this process, which leaves
    // its heap copy-on-write and makes the next in-process run fault it back.
    for (int which = 0; which < kPages; ++which) {
      const std::string page = pages[which];
      for (auto* in : {benchmark::RegisterBenchmark(("Bridge" + page).c_str(), Bridge, which),
                       benchmark::RegisterBenchmark(("Layer" + page).c_str(), Layer, which),
                       benchmark::RegisterBenchmark(("PopplerInProcess" + page).c_str(), PopplerInProcess, which)}) {
        in->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
      }
    }
    benchmark::RegisterBenchmark("RuntimeCopy", RuntimeCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    for (int which = 0; which < kPages; ++which) {
      const std::string page = pages[which];
      for (auto* out : {benchmark::RegisterBenchmark(("Pdftocairo" + page).c_str(), Process, which, false),
                        benchmark::RegisterBenchmark(("MutoolDraw" + page).c_str(), Process, which, true)}) {
        out->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
      }
    }
    return true;
  };
  program.printRatios = [] {
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    for (const char* page : pages) {
      const double bridge = reporter.TimeOf(std::string("Bridge") + page);
      const double layer = reporter.TimeOf(std::string("Layer") + page);
      const double poppler = reporter.TimeOf(std::string("PopplerInProcess") + page);
      const double pdftocairo = reporter.TimeOf(std::string("Pdftocairo") + page);
      const double mutool = reporter.TimeOf(std::string("MutoolDraw") + page);
      std::printf("%-10s page at 2x: bridge %.2f ms | poppler in-process %.2f ms (bridge/poppler %.3f) | "
                  "platform layer alone %.2f ms (layer/poppler %.3f) | pdftocairo %.2f ms (bridge/pdftocairo %.3f) | "
                  "mutool draw %.2f ms (bridge/mutool %.3f)\n",
                  page + 1, bridge, poppler, ratio(bridge, poppler), layer, ratio(layer, poppler), pdftocairo,
                  ratio(bridge, pdftocairo), mutool, ratio(bridge, mutool));
    }
    const double copy = reporter.TimeOf("RuntimeCopy");
    std::printf("of which the runtime's copy into its bitmap alone: %.2f ms\n", copy);
  };
  program.tearDown = [] {
    VDKTakedownGraphicsEnvironment();
    VDKTakedownEnvironment();
    root.reset();
  };
  return program;
}
