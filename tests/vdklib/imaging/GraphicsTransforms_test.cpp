// Sized, aspect-fitted and grey copies, fitted drawing and the export as
// source text, through the real graphics runtime.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TempFolder.h"
#include "tests/vdklib/imaging/GraphicsTesting.h"
#include "tests/vdklib/imaging/GreyFormula.h"
#include "vdklib/imaging/VDKGraphicsExport.h"
#include "vdklib/imaging/VDKGraphicsTransforms.h"

namespace {

using vdk_test::ImagingTest;
using vdk_test::StatedGrey;

using TransformTest = ImagingTest;

// Four pixels are picked so that rounding instead of truncating, or touching the alpha byte, would
// change at least one expected word.
TEST_F(TransformTest, GreyKeepsAlphaAndTruncatesTheWeightedSum) {
  const VOSPtr<VGSBitmapImage> colours =
      Bitmap(2, 2, {0xFF808080, 0xFF010101, 0x80FF0000, 0xFFFFFFFF});
  VOSPtr<VGSBitmapImage> grey;
  ASSERT_TRUE(VDKCreateGrayscaleBitmap(colours.get(), grey.put()));
  // Grey 0x80 gives 0x7F because the three weighted doubles add up to just under 128 and the
  // fraction is cut off; 0x01 drops to 0 the same way. Red at alpha 0x80 is 255 x 0.299 = 76.245,
  // so 76 or 0x4C in each channel, with the alpha kept. White stays 0xFF.
  EXPECT_EQ(Pixels(grey.get()), (std::vector<VOSCOLOR>{0xFF7F7F7F, 0xFF000000, 0x804C4C4C, 0xFFFFFFFF}));
  EXPECT_EQ(Pixels(colours.get())[0], 0xFF808080u) << "the input is unchanged";

  // The pointer starts out non-null so that the check after the call proves a refused input clears
  // the result rather than leaving it as it was.
  VGSBitmapImage* none = colours.get();
  EXPECT_FALSE(VDKCreateGrayscaleBitmap(nullptr, &none));
  EXPECT_EQ(none, nullptr);
  // No columns but three rows: the size is zero although one side is not, and the conversion must
  // refuse it.
  const VOSPtr<VGSBitmapImage> empty = Bitmap(0, 3, {});
  VOSPtr<VGSBitmapImage> noGrey;
  EXPECT_FALSE(VDKCreateGrayscaleBitmap(empty.get(), noGrey.put()));
}

TEST_F(TransformTest, GreyOfEveryColourIsTheStatedFormula) {
  // One entry for each 24-bit colour, with the index itself as the red, green and blue bytes.
  std::vector<VOSCOLOR> all(size_t{1} << 24);
  // The alpha byte is the low byte of ~i x 11, so it varies independently of the formula: index 0
  // gets 0xF5 and index 1 gets 0xEA. As 11 is odd, any 256 neighbouring colours carry 256
  // different alphas, and a conversion that mixes alpha into the grey shows up.
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<VOSCOLOR>(i) | static_cast<VOSCOLOR>(~i * 11 & 0xFF) << 24;
  // 4096 x 4096 is exactly 2^24, so the vector fills the bitmap with nothing left over.
  const VOSPtr<VGSBitmapImage> colours = Bitmap(4096, 4096, all);
  VOSPtr<VGSBitmapImage> grey;
  ASSERT_TRUE(VDKCreateGrayscaleBitmap(colours.get(), grey.put()));
  const std::vector<VOSCOLOR> out = Pixels(grey.get());
  size_t wrong = 0;
  // The counter goes up on each mismatch, since it is evaluated after the comparison fails, but
  // just the first five are printed. A broken formula would otherwise write millions of failure
  // lines.
  for (size_t i = 0; i < all.size(); ++i)
    if (out[i] != StatedGrey(all[i]) && wrong++ < 5) ADD_FAILURE() << std::hex << all[i] << " gave " << out[i];
  EXPECT_EQ(wrong, 0u);
}

TEST_F(TransformTest, AspectCopyFitsAndNeverEnlarges) {
  const VOSPtr<VGSBitmapImage> wide = Solid(400, 100, 0xFF3366CC);
  struct Case {
    VOSSIZE box;
    uint32_t width, height;
  };
  // The scale is the smaller of box width / 400 and box height / 100, held at 1. For the first box
  // that is min(0.5, 2) = 0.5, giving 200 x 50; for the second min(2.5, 10) is cut to 1; for the
  // third min(1, 0.5) = 0.5.
  const Case cases[] = {
      {{200, 200}, 200, 50},    // the width limits
      {{1000, 1000}, 400, 100}, // a same-size copy, never larger
      {{400, 50}, 200, 50},     // the height limits
  };
  for (const Case& c : cases) {
    VOSPtr<VGSBitmapImage> fitted;
    ASSERT_TRUE(VDKCreateAspectRatioImage(wide.get(), c.box, fitted.put()));
    EXPECT_EQ(fitted->GetWidth(), c.width);
    EXPECT_EQ(fitted->GetHeight(), c.height);
    // This index is the pixel at column 10, row 10, well inside even the 50-row results, so the
    // colour is checked away from the edges.
    EXPECT_EQ(Pixels(fitted.get())[fitted->GetWidth() * 10 + 10], 0xFF3366CCu);
  }
  VOSPtr<VGSBitmapImage> none;
  EXPECT_FALSE(VDKCreateAspectRatioImage(nullptr, {10, 10}, none.put()));
  // A bitmap of no rows would make the height ratio a division by zero, so it has to be refused
  // like a null one.
  const VOSPtr<VGSBitmapImage> empty = Bitmap(5, 0, {});
  EXPECT_FALSE(VDKCreateAspectRatioImage(empty.get(), {10, 10}, none.put()));
  EXPECT_FALSE(none);
}

TEST_F(TransformTest, SizedCopyTruncatesTheSizeButDrawsOverTheUnroundedRectangle) {
  const VOSPtr<VGSBitmapImage> blue = Solid(8, 8, 0xFF0000FF);
  // The source bitmap comes from the real factory and the record starts empty, so the single
  // context expected below is the one the sized copy opens.
  vdk_test::RecordingFactory& recording = Record();
  VOSPtr<VGSBitmapImage> sized;
  ASSERT_TRUE(VDKCreateSizedImage(blue.get(), {10.7f, 5.2f}, sized.put()));
  EXPECT_EQ(sized->GetWidth(), 10u);
  EXPECT_EQ(sized->GetHeight(), 5u);
  ASSERT_EQ(recording.contexts().size(), 1u);
  const vdk_test::ContextRecord& context = recording.contexts()[0];
  EXPECT_EQ(context.width, 10u);
  EXPECT_EQ(context.height, 5u);
  ASSERT_EQ(context.calls.size(), 3u);
  EXPECT_EQ(context.calls[0].name, "SetSmoothing");
  EXPECT_TRUE(context.calls[0].flag);
  EXPECT_EQ(context.calls[1].name, "DrawImage");
  // The rectangle keeps its fractions and reaches past the 10 x 5 canvas. Were it cut to the
  // canvas or scaled short of it, the last column and row could come out partly covered, which the
  // pixel loop below would catch.
  EXPECT_EQ(context.calls[1].rect.right, 10.7f);
  EXPECT_EQ(context.calls[1].rect.bottom, 5.2f);
  for (const VOSCOLOR p : Pixels(sized.get())) EXPECT_EQ(p, 0xFF0000FFu);
  Picture(sized.get(), "transform-sized-10x5");

  sized.reset();
  // Both outcomes are accepted for a negative side: a refusal, or an image with no columns.
  if (VDKCreateSizedImage(blue.get(), {-3, 5}, sized.put())) {
    EXPECT_EQ(sized->GetWidth(), 0u) << "a negative side is 0 pixels, never a huge one";
  }
}

TEST_F(TransformTest, FittedDrawingIsCentredAndNeverEnlarged) {
  const VOSPtr<VGSBitmapImage> red = Solid(100, 50, 0xFFFF0000);
  VOSPtr<VGSGraphics> canvas;
  ASSERT_TRUE(real_->CreateGraphics(300, 300, canvas.put()));
  // The 100 x 50 image would fit six times the height of the square, yet it keeps its size: left
  // is (300 - 100) / 2 = 100 and top is (300 - 50) / 2 = 125.
  VDKDrawAspectRatioImage(red.get(), {0, 0, 300, 300}, canvas.get());
  VGSBitmapImage* drawn = nullptr;
  ASSERT_TRUE(canvas->GetImage(&drawn));
  Picture(drawn, "transform-fitted-100x50-in-300x300");
  const std::vector<VOSCOLOR> pixels = Pixels(drawn);
  struct Probe {
    uint32_t x, y;
    VOSCOLOR colour;
  };
  const Probe probes[] = {
      {100, 125, 0xFFFF0000}, {199, 174, 0xFFFF0000}, {150, 150, 0xFFFF0000},  // inside 100, 125 - 200, 175
      {99, 125, 0}, {100, 124, 0}, {200, 174, 0}, {199, 175, 0},                // just outside
  };
  // The right and bottom edges are exclusive, so 199, 174 is the last red pixel while column 200
  // and row 175 are still untouched, which reads as 0.
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(pixels, 300, p.x, p.y), p.colour) << p.x << "," << p.y;

  // The same drawing again, this time to read the rectangles asked for, which the pixels cannot
  // show when an edge falls between two rows.
  vdk_test::RecordingFactory& recording = Record();
  VOSPtr<VGSGraphics> recorded;
  ASSERT_TRUE(recording.CreateGraphics(300, 300, recorded.put()));
  VDKDrawAspectRatioImage(red.get(), {0, 0, 300, 300}, recorded.get());
  VDKDrawAspectRatioImage(red.get(), {0, 0, 50, 300}, recorded.get());  // shrunk to 50 x 25
  VDKDrawAspectRatioImage(nullptr, {0, 0, 50, 300}, recorded.get());
  const auto images = recording.contexts()[0].Named("DrawImage");
  ASSERT_EQ(images.size(), 2u);
  // In the 50-wide box the scale is 0.5 and the height 25, so the top is (300 - 25) / 2 = 137.5;
  // the half pixel must not be rounded away. The null image adds no call, hence two entries for
  // three draws.
  const VOSRECT expected[] = {{100, 125, 200, 175}, {0, 137.5f, 50, 162.5f}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(images[i]->rect.left, expected[i].left);
    EXPECT_EQ(images[i]->rect.top, expected[i].top);
    EXPECT_EQ(images[i]->rect.right, expected[i].right);
    EXPECT_EQ(images[i]->rect.bottom, expected[i].bottom);
  }
}

// ---------------------------------------------------------------------------

class ExportTest : public ImagingTest {
 protected:
  // A fatal failure in here makes GoogleTest skip the test body, so no export runs without its
  // folder.
  void SetUp() override {
    CollectTraces();
    ImagingTest::SetUp();
    ASSERT_TRUE(folder_.ok());
  }
  std::wstring Path(const std::string& name) const { return vos_local::DecodeUTF8((folder_ / name).string()); }
  // Saves a bitmap of the pixels as a PNG file in the test folder.
  std::wstring PngOf(uint32_t w, uint32_t h, const std::vector<VOSCOLOR>& pixels, const std::string& name) {
    const VOSPtr<VGSBitmapImage> bitmap = Bitmap(w, h, pixels);
    EXPECT_TRUE(VDKSaveImageToFile(bitmap.get(), Path(name).c_str()));
    return Path(name);
  }
  // Joins the pieces in the order they were traced and adds nothing, so each space and line break
  // in the result was emitted by the export itself.
  std::wstring Text() const {
    std::wstring text;
    for (const vdk_test::CollectedTrace& trace : traces_) text += trace.text;
    return text;
  }
  // Compiles the exported text with a main that prints the array, runs it
  // and returns what it printed ("W H" and then one word per line).
  std::string CompiledOutput(const std::string& name) {
    const std::filesystem::path source = folder_ / "export.c";
    std::string text;
    // Narrowing character by character is exact for ASCII, which covers the array names,
    // hexadecimal words and punctuation used here.
    for (const wchar_t ch : Text()) text += static_cast<char>(ch);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler reads it. The typedef is needed because the exported text uses VOSCOLOR
    // without declaring it.
    std::ofstream(source) << "#include <stdio.h>\ntypedef unsigned int VOSCOLOR;\n"
                          << text << "int main(void) {\n  printf(\"%d %d\\n\", " << name << "_WIDTH, "
                          << name << "_HEIGHT);\n  for (int i = 0; i < " << name << "_WIDTH * " << name
                          << "_HEIGHT; ++i) printf(\"%08x\\n\", " << name << "_DATA[i]);\n  return 0;\n}\n";
    const std::filesystem::path program = folder_ / "export";
    // Warnings count as errors, so the exported text has to be strict C99 and not merely something
    // a lenient compiler accepts.
    const std::string compile = std::string(VDK_TEST_C_COMPILER) + " -std=c99 -pedantic-errors -Wall -Werror -o " +
                                program.string() + " " + source.string() + " 2>&1";
    EXPECT_EQ(std::system(compile.c_str()), 0) << compile << "\n" << text;
    std::string output;
    if (FILE* run = popen(program.string().c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, run)) output += buffer;
      pclose(run);
    }
    return output;
  }
  vdk_test::TempFolder folder_{"vdk-export"};
};

TEST_F(ExportTest, TwoByTwoExampleEmitsTheStatedPieces) {
  const std::wstring png = PngOf(2, 2, {0xFF000000, 0xFFFFFFFF, 0x00000000, 0xFF0000FF}, "icon.png");
  VDKCreateImageStructFromFile(png.c_str(), L"icon");
  EXPECT_EQ(Text(),
            L"#define icon_WIDTH 2\n#define icon_HEIGHT 2\n\nVOSCOLOR icon_DATA[] =\n"
            L"{   0xff000000, 0xffffffff, \n  0x00000000, 0xff0000ff };\n\n");
  // Two pieces for each pixel (the word and what follows it), two for each row (indent and line
  // break) and five once: three header lines, the opening brace and the last line break. For 2 x 2
  // that is 8 + 4 + 5 = 17.
  ASSERT_EQ(traces_.size(), 2u * 2 * 2 + 2 * 2 + 5);
  for (const vdk_test::CollectedTrace& trace : traces_) {
    EXPECT_EQ(trace.sourceFile, "vdklib/VDKGraphics");
    EXPECT_EQ(trace.function, "VDKCreateImageStructFromFile");
    EXPECT_EQ(trace.attributes, (std::array<uint32_t, 4>{0, 2, 0, 0}));
    EXPECT_GT(trace.line, 0);
  }
  EXPECT_EQ(traces_[4].text, L"  ");
  EXPECT_EQ(traces_[5].text, L"0xff000000");
}

TEST_F(ExportTest, OnePixelIsOneRowLine) {
  VDKCreateImageStructFromFile(PngOf(1, 1, {0x00000000}, "one.png").c_str(), L"dot");
  std::vector<std::wstring> pieces;
  for (const vdk_test::CollectedTrace& trace : traces_) pieces.push_back(trace.text);
  EXPECT_EQ(pieces, (std::vector<std::wstring>{L"#define dot_WIDTH 1\n", L"#define dot_HEIGHT 1\n\n",
                                                L"VOSCOLOR dot_DATA[] =\n", L"{ ", L"  ", L"0x00000000",
                                                L" };", L"\n", L"\n"}));
}

TEST_F(ExportTest, CompiledArrayIsThePixels) {
  std::vector<VOSCOLOR> pixels;
  // Each word is different, so a swapped row or column shows. Pixel 1 is 0x11102037; pixel 0 is
  // 0x00000007, whose colour must survive although its alpha is 0.
  for (VOSCOLOR i = 0; i < 5 * 3; ++i) pixels.push_back(0x01000000u * (i * 17) + 0x00102030u * i + 7);
  // Another extension, yet the file is read as the "png" type.
  PngOf(5, 3, pixels, "picture.png");
  // Renamed after saving because saving under a .jpg name would write JPEG data.
  std::filesystem::rename(folder_ / "picture.png", folder_ / "picture.jpg");
  VDKCreateImageStructFromFile(Path("picture.jpg").c_str(), L"picture");
  std::ostringstream expected;
  expected << "5 3\n";
  for (const VOSCOLOR p : pixels) {
    char word[16];
    std::snprintf(word, sizeof word, "%08x\n", p);
    expected << word;
  }
  EXPECT_EQ(CompiledOutput("picture"), expected.str());
}

// Hands out, whatever the file, a real bitmap with no columns.
class EmptyBitmapFactory final : public vdk_test::StackCounted<VGSGraphicsFactory> {
 public:
  // The real factory is borrowed, so it must outlive this object.
  explicit EmptyBitmapFactory(VGSGraphicsFactory* real) : real_(real) {}
  bool CreateImageGraphics(VGSBitmapImage* bitmap, VGSGraphics** result) override {
    return real_->CreateImageGraphics(bitmap, result);
  }
  bool CreateGraphics(uint32_t w, uint32_t h, VGSGraphics** result) override { return real_->CreateGraphics(w, h, result); }
  bool CreateBitmapImageFromIO(VOSIO*, const VOSCHAR*, VGSBitmapImage** result) override {
    return real_->CreateBitmapImage(0, 3, nullptr, result);
  }
  bool CreateBitmapImage(uint32_t w, uint32_t h, const VOSCOLOR* pixels, VGSBitmapImage** result) override {
    return real_->CreateBitmapImage(w, h, pixels, result);
  }

 private:
  VGSGraphicsFactory* real_;
};

TEST_F(ExportTest, ImageWithoutColumnsStillCompiles) {
  EmptyBitmapFactory empty(real_.get());
  // The global now points at an object on this test's stack, so it has to be set back before the
  // function returns; TearDown would be too late.
  g_oGraphicsFactory = VOSPtr<VGSGraphicsFactory>(&empty);
  VDKCreateImageStructFromFile(PngOf(1, 1, {0xFF000000}, "any.png").c_str(), L"nothing");
  g_oGraphicsFactory = real_;
  // The usual count would be 2 x 0 + 2 x 3 + 5 = 11, so an image without columns does not get the
  // ordinary row pieces.
  EXPECT_EQ(traces_.size(), 7u);
  // Strict C99 has no empty initialiser, so the braces must hold something even though the
  // program's loop runs 0 x 3 = 0 times and prints just the size.
  EXPECT_EQ(CompiledOutput("nothing"), "0 3\n");
}

TEST_F(ExportTest, NothingForAMissingOrUndecodableFile) {
  VDKCreateImageStructFromFile(Path("missing.png").c_str(), L"x");
  // The signature is right but the rest is not, so the file gets past a check of its first bytes
  // and has to fail in decoding.
  vdk_test::WriteFile(folder_ / "broken.png", "\x89PNG\r\n\x1a\n not really");
  VDKCreateImageStructFromFile(Path("broken.png").c_str(), L"x");
  const VOSPtr<VGSBitmapImage> photo = Solid(4, 4, 0xFF00FF00);
  ASSERT_TRUE(VDKSaveImageToFile(photo.get(), Path("photo.jpg").c_str()));
  VDKCreateImageStructFromFile(Path("photo.jpg").c_str(), L"x");  // a JPEG file is no PNG
  // No trace at all means that decoding is settled before the first #define goes out; a failure
  // never leaves half an array.
  EXPECT_TRUE(traces_.empty());
}

}  // namespace
