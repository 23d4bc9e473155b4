// The graphics runtime against its peers, same machine, same run:
//  - PNG decode and encode of 2048 x 2048 RGBA pictures (smooth and noisy)
//    through CreateBitmapImageFromIO and SaveToIO, against plain libpng
//    with the same transforms and settings, and against Pillow;
//  - JPEG decode of a 4096 x 4096 picture against TurboJPEG itself and
//    Pillow;
//  - the smooth 4096 -> 1024 DrawImage against cairo's BILINEAR and GOOD
//    filters and Pillow's resize(BILINEAR), with the mean error of each
//    against the exact 4 x 4 area average;
//  - MeasureText of a 20-character line against pango's own layout;
//  - a 4096 x 4096 bitmap made from pixels and dropped, again and again,
//    against memcpy of the same bytes between warm buffers (the pool of
//    freed buffers is what keeps the bitmap's memory warm);
//  - resident memory after a host made and dropped many large bitmaps and
//    released everything, root included, against before (in a child
//    process, so that the rest of the run does not count).
// Pillow's figures come from a python3 subprocess timing the same files (a
// median of several runs), printed beside ours with the ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <turbojpeg.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "runtime/VGSGraphics.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSPixelMemory.h"
#include "runtime/VOSQuery.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uint32_t kPngSide = 2048, kJpegSide = 4096, kShrinkFrom = 4096, kShrinkTo = 1024;
const wchar_t* const kLine = L"Twenty characters ok";

struct Setup {
  std::filesystem::path folder;
  VOSPtr<VOSRoot> root;
  VOSPtr<VGSGraphicsFactory> factory;
  VOSPtr<VOSIOFactory> streams;
  std::vector<uint32_t> smooth, noisy, photo, stripes;  // straight words
  std::map<std::string, double> pillow;  // Pillow's medians in ms, and its error
};
Setup g;

std::vector<uint32_t> SmoothPicture(uint32_t side) {
  std::vector<uint32_t> pixels(size_t{side} * side);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const uint32_t a = 128 + (x + y) * 127 / (2 * side), r = x * 255 / side, gr = y * 255 / side;
      pixels[size_t{y} * side + x] = a << 24 | r << 16 | gr << 8 | ((x ^ y) & 0xFF) / 4;
    }
  return pixels;
}

std::vector<uint32_t> NoisyPicture(uint32_t side) {
  std::vector<uint32_t> pixels(size_t{side} * side);
  std::mt19937 random(2048);
  for (uint32_t& p : pixels) p = random();
  return pixels;
}

// A photo-like opaque picture: gradients, fine stripes and noise.
std::vector<uint32_t> PhotoPicture(uint32_t side) {
  std::vector<uint32_t> pixels(size_t{side} * side);
  std::mt19937 random(4096);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const uint32_t noise = random() % 24;
      const uint32_t r = (x * 200 / side + noise) & 0xFF, gr = (y * 200 / side + noise) & 0xFF;
      const uint32_t b = (x / 3 + y / 5) % 2 ? 230 : 20;  // stripes that alias when sampled
      pixels[size_t{y} * side + x] = 0xFF000000u | r << 16 | gr << 8 | b;
    }
  return pixels;
}

VOSPtr<VOSIO> OpenStream(const std::filesystem::path& path, uint32_t mode) {
  VOSPtr<VOSIO> stream;
  g.streams->CreateIO(stream.put());
  if (!stream->Open(path.wstring().c_str(), mode)) stream.reset();
  return stream;
}

VOSPtr<VGSBitmapImage> MakeBitmap(uint32_t side, const std::vector<uint32_t>& pixels) {
  VOSPtr<VGSBitmapImage> bitmap;
  g.factory->CreateBitmapImage(side, side, pixels.data(), bitmap.put());
  return bitmap;
}

void SaveWithRuntime(const std::vector<uint32_t>& pixels, uint32_t side,
                     const std::filesystem::path& path, const wchar_t* type) {
  VOSPtr<VGSBitmapImage> bitmap = MakeBitmap(side, pixels);
  VOSPtr<VOSIO> stream = OpenStream(path, VOS_IO_MODE_READ_WRITE);
  if (!stream || !bitmap->SaveToIO(stream.get(), type)) std::abort();
}

// --- Plain libpng, with the transforms and settings the runtime uses -------

[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool DecodeWithLibpng(const std::filesystem::path& path, std::unique_ptr<uint8_t[]>& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_bgr(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    out.reset(new uint8_t[size_t{width} * height * 4]);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.get() + size_t{y} * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

bool EncodeWithLibpng(const std::vector<uint32_t>& pixels, uint32_t side,
                      const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(side);
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (uint32_t y = 0; y < side; ++y)
      rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels.data() + size_t{y} * side));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ok;
}

// --- Errors against the exact area average -------------------------------

// The mean absolute difference, over every colour channel, between the
// 1024 x 1024 result and the exact (unrounded) 4 x 4 means of the source.
double MeanAreaError(const std::vector<uint32_t>& source, const uint32_t* result) {
  double total = 0;
  for (uint32_t y = 0; y < kShrinkTo; ++y)
    for (uint32_t x = 0; x < kShrinkTo; ++x)
      for (int shift = 0; shift < 24; shift += 8) {
        double sum = 0;
        for (uint32_t dy = 0; dy < 4; ++dy)
          for (uint32_t dx = 0; dx < 4; ++dx)
            sum += (source[size_t{y * 4 + dy} * kShrinkFrom + x * 4 + dx] >> shift) & 0xFF;
        total += std::fabs(sum / 16 - ((result[size_t{y} * kShrinkTo + x] >> shift) & 0xFF));
      }
  return total / (double(kShrinkTo) * kShrinkTo * 3);
}

// --- Benchmarks ------------------------------------------------------------

void PngDecodeRuntime(benchmark::State& state, const char* name) {
  const auto path = g.folder / (std::string(name) + ".png");
  for (auto _ : state) {
    VOSPtr<VOSIO> stream = OpenStream(path, VOS_IO_MODE_READ);
    VOSPtr<VGSBitmapImage> bitmap;
    if (!g.factory->CreateBitmapImageFromIO(stream.get(), VGS_IMAGE_TYPE_PNG, bitmap.put()))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bitmap.get());
  }
}
void PngDecodeLibpng(benchmark::State& state, const char* name) {
  const auto path = g.folder / (std::string(name) + ".png");
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels;
    if (!DecodeWithLibpng(path, pixels)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.get());
  }
}
void PngEncodeRuntime(benchmark::State& state, const std::vector<uint32_t>* pixels) {
  VOSPtr<VGSBitmapImage> bitmap = MakeBitmap(kPngSide, *pixels);
  for (auto _ : state) {
    VOSPtr<VOSIO> stream = OpenStream(g.folder / "encoded-runtime.png", VOS_IO_MODE_READ_WRITE);
    if (!bitmap->SaveToIO(stream.get(), VGS_IMAGE_TYPE_PNG)) state.SkipWithError("encode failed");
  }
}
void PngEncodeLibpng(benchmark::State& state, const std::vector<uint32_t>* pixels) {
  for (auto _ : state)
    if (!EncodeWithLibpng(*pixels, kPngSide, g.folder / "encoded-libpng.png"))
      state.SkipWithError("encode failed");
}

void JpegDecodeRuntime(benchmark::State& state) {
  for (auto _ : state) {
    VOSPtr<VOSIO> stream = OpenStream(g.folder / "photo.jpg", VOS_IO_MODE_READ);
    VOSPtr<VGSBitmapImage> bitmap;
    if (!g.factory->CreateBitmapImageFromIO(stream.get(), VGS_IMAGE_TYPE_JPEG, bitmap.put()))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bitmap.get());
  }
}
void JpegDecodeTurbo(benchmark::State& state) {
  tjhandle handle = tjInitDecompress();
  for (auto _ : state) {
    const std::string file = vdk_test::ReadFile(g.folder / "photo.jpg");
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t{kJpegSide} * kJpegSide * 4]);
    if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                      pixels.get(), kJpegSide, 0, kJpegSide, TJPF_BGRA, 0) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.get());
  }
  tjDestroy(handle);
}

// A new source bitmap every time (made outside the timing, as Pillow's
// image is made before its resize), drawn smoothly into a new 1024 x 1024
// context and read back: the premultiplying, averaging and reading back
// are all timed, as they are in Pillow's resize of an RGBA image.
void ShrinkRuntime(benchmark::State& state) {
  std::vector<uint32_t> result(size_t{kShrinkTo} * kShrinkTo);
  for (auto _ : state) {
    state.PauseTiming();
    VOSPtr<VGSBitmapImage> source = MakeBitmap(kShrinkFrom, g.stripes);
    state.ResumeTiming();
    VOSPtr<VGSGraphics> graphics;
    g.factory->CreateGraphics(kShrinkTo, kShrinkTo, graphics.put());
    graphics->SetSmoothing(true);
    graphics->DrawImage(source.get(), {0, 0, float(kShrinkTo), float(kShrinkTo)});
    VGSBitmapImage* drawn = nullptr;
    graphics->GetImage(&drawn);
    drawn->GetPixels(result.data());
    state.PauseTiming();
    source.reset();
    state.ResumeTiming();
  }
  state.counters["mean_error"] = MeanAreaError(g.stripes, result.data());
}

// cairo alone on an already premultiplied (opaque: the same) surface.
void ShrinkCairo(benchmark::State& state, cairo_filter_t filter) {
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(g.stripes.data()), CAIRO_FORMAT_ARGB32, kShrinkFrom,
      kShrinkFrom, kShrinkFrom * 4);
  std::vector<uint32_t> result;
  for (auto _ : state) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kShrinkTo, kShrinkTo);
    cairo_t* cairo = cairo_create(target);
    cairo_scale(cairo, 0.25, 0.25);
    cairo_set_source_surface(cairo, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), filter);
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(target);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target));
    result.assign(data, data + size_t{kShrinkTo} * kShrinkTo);
    cairo_surface_destroy(target);
  }
  cairo_surface_destroy(source);
  state.counters["mean_error"] = MeanAreaError(g.stripes, result.data());
}

void MeasureRuntime(benchmark::State& state) {
  VOSPtr<VGSGraphics> graphics;
  g.factory->CreateGraphics(1, 1, graphics.put());
  VOSSIZE size{};
  for (auto _ : state) {
    graphics->MeasureText(kLine, L"DejaVu Sans", 16, 0, 0, 0x10, &size);
    benchmark::DoNotOptimize(size);
  }
}

// pango's own: one layout, the font set once, hinting and rounding off as
// the runtime sets them; the text set and measured every time.
void MeasurePango(benchmark::State& state) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  pango_context_set_round_glyph_positions(context, FALSE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(font, 16 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const char* line = "Twenty characters ok";
  PangoRectangle logical;
  for (auto _ : state) {
    pango_layout_set_text(layout, line, -1);
    pango_layout_get_extents(layout, nullptr, &logical);
    benchmark::DoNotOptimize(logical);
  }
  g_object_unref(layout);
  g_object_unref(context);
}

// --- Bitmaps from pixels, and the memory a host gets back -----------------

// A new bitmap of the photo's 4096 x 4096 words and its release: the copy,
// and whatever making and dropping its memory costs.
void FromPixelsRuntime(benchmark::State& state) {
  for (auto _ : state) {
    VOSPtr<VGSBitmapImage> bitmap = MakeBitmap(kJpegSide, g.photo);
    if (!bitmap) state.SkipWithError("no bitmap");
    benchmark::DoNotOptimize(bitmap.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.photo.size() * 4));
}

// The same with the pool turned off: every bitmap's memory is fresh pages.
void FromPixelsWithoutPool(benchmark::State& state) {
  VGSSetPixelPoolLimit(0);
  FromPixelsRuntime(state);
  VGSSetPixelPoolLimit(VGS_DEFAULT_PIXEL_POOL_BYTES);
}

// The same bytes copied into a buffer touched before (and made by the same
// huge-page policy): the floor of the copy.
void FromPixelsMemcpyWarm(benchmark::State& state) {
  vos_pixels::PixelWords target(g.photo.size(), vos_pixels::PixelFill::kZero);
  for (auto _ : state) {
    std::memcpy(target.data(), g.photo.data(), g.photo.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.photo.size() * 4));
}

// Resident memory in MiB, from /proc/self/statm (its second field, in pages).
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / double(1 << 20);
}

struct Resident {
  double before = -1, held = -1, after = -1;  // MiB
};
Resident g_resident;

// What a host does with large bitmaps, on a root of its own: bitmaps from
// pixels, decoded pictures, contexts drawn on and shrunk, copies; all
// dropped. Returns the resident memory with the root still alive.
double MakeAndDropBitmaps() {
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put()) || !VGSRegisterGraphicsRuntime(root.get())) return -1;
  auto factory = VOSGetInterface<VGSGraphicsFactory>(root.get(), VGS_GRAPHICS_FACTORY_GUID);
  auto streams = VOSGetInterface<VOSIOFactory>(root.get(), VOS_IO_FACTORY_GUID);
  const std::wstring photo = (g.folder / "photo.jpg").wstring();
  for (int round = 0; round < 6; ++round) {
    VOSPtr<VGSBitmapImage> fromPixels, decoded;
    factory->CreateBitmapImage(kJpegSide, kJpegSide, g.photo.data(), fromPixels.put());
    VOSPtr<VOSIO> stream;
    if (streams->CreateIO(stream.put()) && stream->Open(photo.c_str(), VOS_IO_MODE_READ))
      factory->CreateBitmapImageFromIO(stream.get(), VGS_IMAGE_TYPE_JPEG, decoded.put());
    VOSPtr<VGSGraphics> large, small;
    factory->CreateGraphics(kJpegSide, kJpegSide, large.put());
    factory->CreateGraphics(kShrinkTo, kShrinkTo, small.put());
    if (!fromPixels || !decoded || !large || !small) return -1;
    large->FillRect({0, 0, float(kJpegSide), float(kJpegSide / 2)}, 0x80FF8000u);
    large->DrawImage(decoded.get(), {0, float(kJpegSide / 2), float(kJpegSide), float(kJpegSide)});
    small->SetSmoothing(true);
    small->DrawImage(fromPixels.get(), {0, 0, float(kShrinkTo), float(kShrinkTo)});
    VGSBitmapImage* drawn = nullptr;
    VOSPtr<VOSObject> copy;
    if (!large->GetImage(&drawn) || !drawn->Copy(copy.put())) return -1;
  }
  return ResidentMiB();
}

// Run in a child process: it lets go of this run's own runtime first, so
// that before and after see only what the host above makes and keeps.
void MeasureResident() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    g.factory.reset();
    g.streams.reset();
    g.root.reset();
    Resident measured;
    measured.before = ResidentMiB();
    measured.held = MakeAndDropBitmaps();
    measured.after = ResidentMiB();
    const bool written = write(pipeEnds[1], &measured, sizeof measured) == ssize_t(sizeof measured);
    _exit(written ? 0 : 1);
  }
  close(pipeEnds[1]);
  if (child > 0) {
    if (read(pipeEnds[0], &g_resident, sizeof g_resident) != ssize_t(sizeof g_resident))
      g_resident = Resident{};
    waitpid(child, nullptr, 0);
  }
  close(pipeEnds[0]);
}

void ResidentAfterRelease(benchmark::State& state) {
  for (auto _ : state) MeasureResident();
  if (g_resident.after < 0) state.SkipWithError("not measured");
  state.counters["before_MiB"] = g_resident.before;
  state.counters["root_alive_MiB"] = g_resident.held;
  state.counters["after_MiB"] = g_resident.after;
}

// --- Pillow, timed by a python3 subprocess on the same files --------------

void TimePillow() {
  const std::string dir = g.folder.string() + "/";
  const std::string program =
      "import time, statistics\n"
      "from PIL import Image\n"
      "d = '" + dir + "'\n"
      "def median(f, n):\n"
      "    t = []\n"
      "    for _ in range(n):\n"
      "        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)\n"
      "    return statistics.median(t) * 1000\n"
      "for name in ('smooth', 'noisy'):\n"
      "    print('png_decode_' + name, median(lambda: Image.open(d + name + '.png').load(), 9))\n"
      "    im = Image.open(d + name + '.png'); im.load()\n"
      "    print('png_encode_' + name, median(lambda: im.save(d + 'pillow.png'), 5))\n"
      "print('jpeg_decode', median(lambda: Image.open(d + 'photo.jpg').load(), 9))\n"
      "src = Image.frombytes('RGBA', (4096, 4096), open(d + 'stripes.raw', 'rb').read(), 'raw', 'BGRA')\n"
      "print('shrink', median(lambda: src.resize((1024, 1024), Image.BILINEAR), 7))\n"
      "out = src.resize((1024, 1024), Image.BILINEAR)\n"
      "open(d + 'pillow-shrunk.raw', 'wb').write(out.tobytes('raw', 'BGRA'))\n";
  std::ofstream(g.folder / "pillow.py") << program;
  const std::string command = "/usr/bin/python3 '" + dir + "pillow.py' > '" + dir + "pillow.txt'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "Pillow could not be timed (python3-pil missing?)\n");
    return;
  }
  std::istringstream lines(vdk_test::ReadFile(g.folder / "pillow.txt"));
  std::string name;
  double value = 0;
  while (lines >> name >> value) g.pillow[name] = value;
  const std::string shrunk = vdk_test::ReadFile(g.folder / "pillow-shrunk.raw");
  if (shrunk.size() == size_t{kShrinkTo} * kShrinkTo * 4)
    g.pillow["shrink_error"] =
        MeanAreaError(g.stripes, reinterpret_cast<const uint32_t*>(shrunk.data()));
}

void MakeFiles() {
  static vdk_test::TempFolder folder("vgs-graphics-bench");  // removed at exit
  g.folder = folder.path();
  g.smooth = SmoothPicture(kPngSide);
  g.noisy = NoisyPicture(kPngSide);
  g.photo = PhotoPicture(kJpegSide);
  g.stripes = PhotoPicture(kShrinkFrom);
  SaveWithRuntime(g.smooth, kPngSide, g.folder / "smooth.png", VGS_IMAGE_TYPE_PNG);
  SaveWithRuntime(g.noisy, kPngSide, g.folder / "noisy.png", VGS_IMAGE_TYPE_PNG);
  SaveWithRuntime(g.photo, kJpegSide, g.folder / "photo.jpg", VGS_IMAGE_TYPE_JPEG);
  std::ofstream(g.folder / "stripes.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(g.stripes.data()), std::streamsize(g.stripes.size() * 4));
}

void Register() {
  const auto ms = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(0.3);
  };
  for (const char* name : {"smooth", "noisy"}) {
    ms(benchmark::RegisterBenchmark((std::string("PngDecode/runtime/") + name).c_str(), PngDecodeRuntime, name));
    ms(benchmark::RegisterBenchmark((std::string("PngDecode/libpng/") + name).c_str(), PngDecodeLibpng, name));
  }
  ms(benchmark::RegisterBenchmark("PngEncode/runtime/smooth", PngEncodeRuntime, &g.smooth));
  ms(benchmark::RegisterBenchmark("PngEncode/libpng/smooth", PngEncodeLibpng, &g.smooth));
  ms(benchmark::RegisterBenchmark("PngEncode/runtime/noisy", PngEncodeRuntime, &g.noisy));
  ms(benchmark::RegisterBenchmark("PngEncode/libpng/noisy", PngEncodeLibpng, &g.noisy));
  ms(benchmark::RegisterBenchmark("JpegDecode/runtime", JpegDecodeRuntime));
  ms(benchmark::RegisterBenchmark("JpegDecode/turbojpeg", JpegDecodeTurbo));
  ms(benchmark::RegisterBenchmark("Shrink/runtime", ShrinkRuntime));
  ms(benchmark::RegisterBenchmark("Shrink/cairo-bilinear", ShrinkCairo, CAIRO_FILTER_BILINEAR));
  ms(benchmark::RegisterBenchmark("Shrink/cairo-good", ShrinkCairo, CAIRO_FILTER_GOOD));
  benchmark::RegisterBenchmark("MeasureText/runtime", MeasureRuntime)->Repetitions(5);
  benchmark::RegisterBenchmark("MeasureText/pango", MeasurePango)->Repetitions(5);
  ms(benchmark::RegisterBenchmark("FromPixels/runtime", FromPixelsRuntime));
  ms(benchmark::RegisterBenchmark("FromPixels/runtime-without-pool", FromPixelsWithoutPool));
  ms(benchmark::RegisterBenchmark("FromPixels/memcpy-warm", FromPixelsMemcpyWarm));
  benchmark::RegisterBenchmark("Resident/after-release", ResidentAfterRelease)
      ->Iterations(1)->Unit(benchmark::kMillisecond);
}

class RatioReporter : public FastestRunReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.counters.count("mean_error"))
        errors_[run.run_name.function_name] = run.counters.at("mean_error");
    FastestRunReporter::ReportRuns(runs);
  }
  // Ours against a peer of the same run, or Pillow's median; a limit of 0
  // means no target.
  void Ratio(const char* what, const std::string& ours, const std::string& peer,
             const char* target, double limit) const {
    const double a = TimeOf(ours), b = TimeOf(peer);
    if (a > 0 && b > 0) Print(what, peer.c_str(), a, b, target, limit);
  }
  void RatioToPillow(const char* what, const std::string& ours, const std::string& pillowKey,
                     const char* target, double limit) const {
    const auto found = g.pillow.find(pillowKey);
    if (found != g.pillow.end() && TimeOf(ours) > 0)
      Print(what, "Pillow (median)", TimeOf(ours), found->second, target, limit);
  }
  // The lines of the bitmaps made from pixels and of resident memory,
  // printed when the run ends.
  void Finalize() override {
    FastestRunReporter::Finalize();
    std::printf("\nBitmaps from pixels (ms) and resident memory (MiB)\n");
    Ratio("Bitmap from pixels 4096", "FromPixels/runtime", "FromPixels/memcpy-warm",
          "<= 1.15x memcpy", 1.15);
    Ratio("Bitmap from pixels 4096", "FromPixels/runtime-without-pool", "FromPixels/memcpy-warm",
          "the pool turned off, for reference", 0);
    if (g_resident.after < 0) {
      std::printf("Resident memory after release: not measured\n");
      return;
    }
    const double kept = g_resident.after - g_resident.before;
    std::printf("Resident memory: before %.1f, root alive and bitmaps dropped %.1f, all released "
                "%.1f: %+.1f MiB (target within 32 MiB: %s)\n",
                g_resident.before, g_resident.held, g_resident.after, kept,
                kept <= 32 ? "met" : "NOT met");
  }
  double ErrorOf(const std::string& name) const {
    const auto found = errors_.find(name);
    return found == errors_.end() ? -1 : found->second;
  }

 private:
  static void Print(const char* what, const char* peer, double ours, double theirs,
                    const char* target, double limit) {
    const double ratio = ours / theirs;
    if (limit <= 0) {
      std::printf("%-28s runtime %9.3f  %-22s %9.3f  ratio %.2fx  (%s)\n", what, ours, peer,
                  theirs, ratio, target);
      return;
    }
    std::printf("%-28s runtime %9.3f  %-22s %9.3f  ratio %.2fx  (target %s: %s)\n", what, ours,
                peer, theirs, ratio, target, ratio <= limit ? "met" : "NOT met");
  }
  std::map<std::string, double> errors_;
};

}  // namespace

BenchProgram BenchProgramOf() {
  static RatioReporter reporter;
  BenchProgram program;
  program.reporter = &reporter;
  // Repetitions of ours and of the peers take turns in a random order, so
  // that a busy moment of a shared machine does not fall on one side only.
  program.leadingFlags = {"--benchmark_enable_random_interleaving=true"};
  program.setUp = [] {
    if (!VOSCreateRoot(g.root.put()) || !VGSRegisterGraphicsRuntime(g.root.get())) return false;
    g.factory = VOSGetInterface<VGSGraphicsFactory>(g.root.get(), VGS_GRAPHICS_FACTORY_GUID);
    g.streams = VOSGetInterface<VOSIOFactory>(g.root.get(), VOS_IO_FACTORY_GUID);
    MakeFiles();
    TimePillow();
    Register();
    return true;
  };
  program.printRatios = [] {
    std::printf("\nFastest repetition (ms; MeasureText in ns); Pillow: median of its runs, same files\n");
    for (const char* name : {"smooth", "noisy"}) {
      const std::string n = name;
      reporter.Ratio(("PNG decode " + n).c_str(), "PngDecode/runtime/" + n, "PngDecode/libpng/" + n, "<= 1.1x libpng", 1.1);
      reporter.RatioToPillow(("PNG decode " + n).c_str(), "PngDecode/runtime/" + n, "png_decode_" + n, "<= 1x Pillow", 1.0);
      reporter.Ratio(("PNG encode " + n).c_str(), "PngEncode/runtime/" + n, "PngEncode/libpng/" + n, "<= 1.1x libpng", 1.1);
      reporter.RatioToPillow(("PNG encode " + n).c_str(), "PngEncode/runtime/" + n, "png_encode_" + n, "<= 1.1x Pillow", 1.1);
    }
    reporter.Ratio("JPEG decode 4096", "JpegDecode/runtime", "JpegDecode/turbojpeg", "<= 1.1x TurboJPEG", 1.1);
    reporter.RatioToPillow("JPEG decode 4096", "JpegDecode/runtime", "jpeg_decode", "<= 1x Pillow", 1.0);
    reporter.RatioToPillow("Shrink 4096 -> 1024", "Shrink/runtime", "shrink", "<= 0.5x Pillow", 0.5);
    reporter.Ratio("Shrink 4096 -> 1024", "Shrink/runtime", "Shrink/cairo-good", "for reference", 0);
    reporter.Ratio("Shrink 4096 -> 1024", "Shrink/runtime", "Shrink/cairo-bilinear", "for reference", 0);
    const double ours = reporter.ErrorOf("Shrink/runtime");
    const auto pillowError = g.pillow.find("shrink_error");
    std::printf("Shrink mean error vs exact 4x4 average: runtime %.3f, cairo GOOD %.3f, cairo BILINEAR %.3f, Pillow %.3f (target: runtime <= Pillow: %s)\n",
                ours, reporter.ErrorOf("Shrink/cairo-good"), reporter.ErrorOf("Shrink/cairo-bilinear"),
                pillowError == g.pillow.end() ? -1.0 : pillowError->second,
                pillowError != g.pillow.end() && ours <= pillowError->second ? "met" : "NOT met");
    reporter.Ratio("MeasureText 20 characters", "MeasureText/runtime", "MeasureText/pango", "<= 1.2x pango", 1.2);
  };
  program.tearDown = [] {
    g.factory.reset();
    g.streams.reset();
    g.root.reset();
  };
  return program;
}
