// The bridges between kit bitmaps and platform images, PDF pages and icons,
// over the real graphics runtime.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ToolRunner.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSPtr.h"
#include "tests/platform/CoreGraphics/GraphicsTesting.h"
#include "tests/support/TempFolder.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/mac/VDKMac.h"

namespace {

// The kit's environment and graphics environment over a fresh root; no
// runtime or platform object may outlive a test.
class MacCoreGraphicsTest : public vdk_test::GraphicsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VOSCreateRoot(root_.put()));
    ASSERT_TRUE(VGSRegisterGraphicsRuntime(root_.get()));
    ASSERT_TRUE(VDKSetupEnvironment(root_.get(), nullptr));
    ASSERT_TRUE(VDKSetupGraphicsEnvironment());
  }
  void TearDown() override {
    VDKTakedownGraphicsEnvironment();
    VDKTakedownEnvironment();
    root_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0) << "a runtime object was not released";
    vdk_test::GraphicsTest::TearDown();
  }

  static VOSPtr<VGSBitmapImage> KitBitmap(uint32_t width, uint32_t height, const std::vector<VOSCOLOR>& words) {
    VOSPtr<VGSBitmapImage> bitmap;
    EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImage(width, height, words.data(), bitmap.put()));
    return bitmap;
  }
  static std::vector<VOSCOLOR> PixelsOf(const VGSBitmapImage* bitmap) {
    std::vector<VOSCOLOR> words(size_t{bitmap->GetWidth()} * bitmap->GetHeight());
    EXPECT_TRUE(bitmap->GetPixels(words.data()));
    return words;
  }

 private:
  VOSPtr<VOSRoot> root_;
};

using vdk_test::ImageOf;

std::string BytesOfWords(const std::vector<VOSCOLOR>& words) {
  return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

TEST_F(MacCoreGraphicsTest, PlatformImageBecomesAnUprightPremultipliedBitmap) {
  // Top row: red, half-transparent green, blue; bottom row: white, clear, black.
  const std::vector<VOSCOLOR> words{0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0xFFFFFFFF, 0x00000000, 0xFF000000};
  CGImageRef image = ImageOf(BytesOfWords(words), 3, 2, 8, 32, 12, 0x2004);
  VOSPtr<VGSBitmapImage> bitmap(CreateBitmapImageFromCGImage(image), VOSAdopt);
  CGImageRelease(image);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 3u);
  EXPECT_EQ(bitmap->GetHeight(), 2u);
  EXPECT_EQ(PixelsOf(bitmap.get()),
            (std::vector<VOSCOLOR>{0xFFFF0000, 0x80008000, 0xFF0000FF, 0xFFFFFFFF, 0x00000000, 0xFF000000}));
  EXPECT_EQ(CreateBitmapImageFromCGImage(nullptr), nullptr);
}

TEST_F(MacCoreGraphicsTest, KitBitmapRoundTripKeepsSizeAndPremultiplies) {
  const std::vector<VOSCOLOR> words{0xFFFF0000, 0x80FF0000, 0x4000FF00, 0x00FFFFFF, 0xFF123456,
                                    0xC0808080, 0xFF0000FF, 0x01FFFFFF, 0x80FFFFFF, 0xFFFFFFFF};
  VOSPtr<VGSBitmapImage> kit = KitBitmap(5, 2, words);
  CGImageRef image = CreateCGImageFromBitmapImage(kit.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 5u);
  EXPECT_EQ(CGImageGetHeight(image), 2u);
  EXPECT_EQ(CGImageGetBitsPerComponent(image), 8u);
  EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
  EXPECT_EQ(CGImageGetBytesPerRow(image), 20u);
  EXPECT_EQ(CGImageGetBitmapInfo(image), 0x2004u);
  // The platform image holds a copy of the words as they are.
  std::vector<VOSCOLOR> copied(10);
  ASSERT_TRUE(CopyCGImageBytes(image, reinterpret_cast<unsigned char*>(copied.data())));
  EXPECT_EQ(copied, words);
  kit.reset();  // the image does not depend on the bitmap

  VOSPtr<VGSBitmapImage> back(CreateBitmapImageFromCGImage(image), VOSAdopt);
  CGImageRelease(image);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetWidth(), 5u);
  EXPECT_EQ(back->GetHeight(), 2u);
  EXPECT_EQ(PixelsOf(back.get()), (std::vector<VOSCOLOR>{0xFFFF0000, 0x80800000, 0x40004000, 0x00000000,
                                                         0xFF123456, 0xC0606060, 0xFF0000FF, 0x01010101,
                                                         0x80808080, 0xFFFFFFFF}));
  EXPECT_EQ(CreateCGImageFromBitmapImage(nullptr), nullptr);
}

TEST_F(MacCoreGraphicsTest, CopiesExactRowsWholePaddedRowsOneByOneAndDrawsTheRest) {
  // 3 x 2 pixels of bytes 1, 2, 3, ... in each row's first 12 bytes.
  auto rows = [](size_t stride) {
    std::string bytes(2 * stride, '\xEE');  // padding marked
    for (size_t y = 0; y < 2; ++y)
      for (size_t i = 0; i < 12; ++i) bytes[y * stride + i] = static_cast<char>(1 + y * 12 + i);
    return bytes;
  };
  std::vector<unsigned char> expected(24);
  for (size_t i = 0; i < 24; ++i) expected[i] = static_cast<unsigned char>(1 + i);
  struct Case {
    const char* what;
    size_t stride;
    CGBitmapInfo info;
  };
  const Case cases[] = {
      {"exact rows, in the image's own order", 12, 0x0001},
      {"padded rows", 20, 0x2004},
      {"padded rows, another order", 16, 0x0006},
  };
  for (const Case& c : cases) {
    CGImageRef image = ImageOf(rows(c.stride), 3, 2, 8, 32, c.stride, c.info);
    ASSERT_NE(image, nullptr) << c.what;
    std::vector<unsigned char> buffer(24 + 8, 0xAB);  // 8 guard bytes
    EXPECT_TRUE(CopyCGImageBytes(image, buffer.data())) << c.what;
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 24), expected) << c.what;
    for (size_t i = 24; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAB) << c.what;
    CGImageRelease(image);
  }
  // A provider holding more than the image: only the image's bytes are copied.
  std::string longer = rows(12) + std::string(64, '\x77');
  CGImageRef image = ImageOf(longer, 3, 2, 8, 32, 12, 0x2004);
  std::vector<unsigned char> buffer(24 + 8, 0xAB);
  EXPECT_TRUE(CopyCGImageBytes(image, buffer.data()));
  for (size_t i = 24; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAB);
  CGImageRelease(image);
  EXPECT_FALSE(CopyCGImageBytes(nullptr, buffer.data()));
}

TEST_F(MacCoreGraphicsTest, SixteenBitImageIsDrawnIntoPremultipliedWords) {
  // A, R, G, B, 16 bits each, high byte first: half-transparent red, opaque grey.
  const std::vector<uint8_t> bytes{0x80, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                   0xFF, 0xFF, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34};
  CGImageRef image = ImageOf(std::string(bytes.begin(), bytes.end()), 2, 1, 16, 64, 16, kCGImageAlphaFirst);
  ASSERT_NE(image, nullptr);
  std::vector<VOSCOLOR> words(2, 0xABABABAB);  // not what arrives
  ASSERT_TRUE(CopyCGImageBytes(image, reinterpret_cast<unsigned char*>(words.data())));
  EXPECT_EQ(words, (std::vector<VOSCOLOR>{0x80800000, 0xFF121212}));
  CGImageRelease(image);
}

// The letter page through the bridge and through pdftocairo at 144 dpi.
class MacPDFPageTest : public MacCoreGraphicsTest {
 protected:
  static VOSPtr<VGSImage> PageBitmap(CGPDFPageRef page, int32_t rotation) {
    VOSPtr<VGSImage> image;
    const bool made = CreateBitmapImageFromCGPDFPage(page, rotation, image.put());
    EXPECT_EQ(made, image != nullptr);
    return image;
  }
  static std::vector<VOSCOLOR> PixelsOfImage(VGSImage* image) {
    return PixelsOf(static_cast<VGSBitmapImage*>(image));
  }
  static CGPDFDocumentRef DocumentOf(const std::string& pdf) {
    CGDataProviderRef provider = vdk_test::ProviderWithCopy(pdf);
    CGPDFDocumentRef document = CGPDFDocumentCreateWithProvider(provider);
    CGDataProviderRelease(provider);
    return document;
  }
};

TEST_F(MacPDFPageTest, LetterPageAtTwiceItsSizeIsPopplersOwnRendering) {
  const std::string pdf = vdk_test::MakePdf(612, 792, vdk_test::DrawSamplePage);
  CGPDFDocumentRef document = DocumentOf(pdf);
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);

  VOSPtr<VGSImage> upright = PageBitmap(page, 0);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->GetWidth(), 1224u);
  EXPECT_EQ(upright->GetHeight(), 1584u);
  const std::vector<VOSCOLOR> ours = PixelsOfImage(upright.get());
  vdk_test::WritePicture("mac-pdf-rotation-0", ours.data(), 1224, 1584, 1224 * 4);

  vdk_test::TempFolder folder;
  vdk_test::WriteFile(folder / "letter.pdf", pdf);
  const std::filesystem::path reference = vdk_test::PictureFolder() / "mac-pdf-pdftocairo-144dpi";
  ASSERT_EQ(RunTool({"pdftocairo", "-png", "-singlefile", "-transp", "-r", "144",
                     (folder / "letter.pdf").string(), reference.string()}),
            0);
  const vdk_test::Picture theirs = vdk_test::ReadPicture(reference.string() + ".png");
  ASSERT_EQ(theirs.width, 1224u);
  ASSERT_EQ(theirs.height, 1584u);
  size_t differing = 0;
  for (size_t i = 0; i < ours.size(); ++i) differing += vdk_test::ChannelDifference(ours[i], theirs.words[i]) > 2;
  EXPECT_EQ(differing, 0u);

  for (int32_t rotation : {90, 270, -90, -270, 180, -180, 45, 360}) {
    VOSPtr<VGSImage> turned = PageBitmap(page, rotation);
    ASSERT_TRUE(turned) << rotation;
    const bool sideways = rotation % 180 != 0 && rotation != 45;
    EXPECT_EQ(turned->GetWidth(), sideways ? 1584u : 1224u) << rotation;
    EXPECT_EQ(turned->GetHeight(), sideways ? 1224u : 1584u) << rotation;
    if (rotation == 90 || rotation == 180) {
      const std::vector<VOSCOLOR> pixels = PixelsOfImage(turned.get());
      vdk_test::WritePicture("mac-pdf-rotation-" + std::to_string(rotation), pixels.data(), turned->GetWidth(),
                             turned->GetHeight(), turned->GetWidth() * 4);
    }
  }
  CGPDFDocumentRelease(document);
}

// A 200 x 300 point page on a pale ground with a square of its own colour
// in each corner, on whole points so that it renders to exact pixels.
void DrawCornerMarks(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.8);
  cairo_paint(cr);
  struct Mark {
    double x, y, r, g, b;
  };
  const Mark marks[] = {{0, 0, 1, 0, 0}, {170, 0, 0, 0.6, 0}, {170, 270, 0, 0, 1}, {0, 270, 0, 0, 0}};
  for (const Mark& mark : marks) {
    cairo_set_source_rgb(cr, mark.r, mark.g, mark.b);
    cairo_rectangle(cr, mark.x, mark.y, 30, 30);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 1, 0.5, 0);  // off centre, nearer the top
  cairo_rectangle(cr, 40, 60, 50, 20);
  cairo_fill(cr);
}

// The words of a width x height picture turned clockwise by quarter turns.
std::vector<VOSCOLOR> TurnedClockwise(const std::vector<VOSCOLOR>& words, size_t width, size_t height,
                                      int quarterTurns) {
  std::vector<VOSCOLOR> turned = words;
  for (int turn = 0; turn < quarterTurns; ++turn) {
    std::vector<VOSCOLOR> next(turned.size());
    // The left column, read upwards, becomes the top row.
    for (size_t y = 0; y < width; ++y)
      for (size_t x = 0; x < height; ++x) next[y * height + x] = turned[(height - 1 - x) * width + y];
    turned.swap(next);
    std::swap(width, height);
  }
  return turned;
}

TEST_F(MacPDFPageTest, TurnedPageIsTheWholeUprightPageTurnedClockwise) {
  const std::string pdf = vdk_test::MakePdf(200, 300, DrawCornerMarks);
  CGPDFDocumentRef document = DocumentOf(pdf);
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  VOSPtr<VGSImage> upright = PageBitmap(page, 0);
  ASSERT_TRUE(upright);
  const std::vector<VOSCOLOR> uprightWords = PixelsOfImage(upright.get());
  vdk_test::WritePicture("mac-pdf-corners-0", uprightWords.data(), 400, 600, 400 * 4);

  struct Case {
    int32_t rotation;
    int quarterTurns;
  };
  const Case cases[] = {{90, 1}, {180, 2}, {270, 3}, {-90, 3}, {-180, 2}, {-270, 1}};
  for (const Case& c : cases) {
    VOSPtr<VGSImage> turned = PageBitmap(page, c.rotation);
    ASSERT_TRUE(turned) << c.rotation;
    const uint32_t width = turned->GetWidth();
    const uint32_t height = turned->GetHeight();
    EXPECT_EQ(width, c.quarterTurns % 2 ? 600u : 400u) << c.rotation;
    EXPECT_EQ(height, c.quarterTurns % 2 ? 400u : 600u) << c.rotation;
    const std::vector<VOSCOLOR> ours = PixelsOfImage(turned.get());
    vdk_test::WritePicture("mac-pdf-corners-" + std::to_string(c.rotation), ours.data(), width, height,
                           width * 4);
    const std::vector<VOSCOLOR> expected = TurnedClockwise(uprightWords, 400, 600, c.quarterTurns);
    ASSERT_EQ(ours.size(), expected.size()) << c.rotation;
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); ++i) differing += vdk_test::ChannelDifference(ours[i], expected[i]) > 2;
    EXPECT_EQ(differing, 0u) << c.rotation;
  }
  CGPDFDocumentRelease(document);
}

TEST_F(MacPDFPageTest, PagesWithoutSizeOrTooLargeGiveNothing) {
  EXPECT_FALSE(PageBitmap(nullptr, 0));
  // 40000 points square: 80000 rows of 320000 bytes do not fit 32 bits.
  const std::string huge =
      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 40000 40000] >> endobj\n"
      "trailer << /Size 4 /Root 1 0 R >>\n%%EOF\n";
  CGPDFDocumentRef document = DocumentOf(huge);
  ASSERT_NE(document, nullptr);
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  ASSERT_FLOAT_EQ(CGPDFPageGetBoxRect(page, kCGPDFMediaBox).size.width, 40000);
  VGSImage* stale = reinterpret_cast<VGSImage*>(uintptr_t{1});
  EXPECT_FALSE(CreateBitmapImageFromCGPDFPage(page, 0, &stale));
  EXPECT_EQ(stale, nullptr);
  EXPECT_FALSE(CreateBitmapImageFromCGPDFPage(page, 0, nullptr));
  CGPDFDocumentRelease(document);
}

// A 200 x 300 point page, its media box at `mediaX`, `mediaY`, on a pale
// ground with a square of its own colour in each corner and a bar nearer
// the top, all on whole points so that it renders to exact pixels.
std::string CornerMarksPage(double mediaX, double mediaY, const std::string& moreEntries) {
  const auto at = [&](double x, double y, double w, double h) {
    return std::to_string(mediaX + x) + " " + std::to_string(mediaY + y) + " " + std::to_string(w) + " " +
           std::to_string(h) + " re f ";
  };
  const std::string content = "0.9 0.9 0.8 rg " + at(0, 0, 200, 300) + "1 0 0 rg " + at(0, 270, 30, 30) +
                              "0 0.6 0 rg " + at(170, 270, 30, 30) + "0 0 1 rg " + at(170, 0, 30, 30) +
                              "0 0 0 rg " + at(0, 0, 30, 30) + "1 0.5 0 rg " + at(40, 220, 50, 20) + "\n";
  const std::string media = "/MediaBox [" + std::to_string(mediaX) + " " + std::to_string(mediaY) + " " +
                            std::to_string(mediaX + 200) + " " + std::to_string(mediaY + 300) + "] ";
  return vdk_test::HandWrittenPdf(media + moreEntries, content);
}

// pdftocairo's rendering of the page's crop box at 144 dpi, transparent
// around, as a viewer shows the page.
vdk_test::Picture PdftocairoCropBox(const std::string& pdf, const std::string& name) {
  vdk_test::TempFolder folder;
  vdk_test::WriteFile(folder / "page.pdf", pdf);
  const std::filesystem::path reference = vdk_test::PictureFolder() / name;
  EXPECT_EQ(RunTool({"pdftocairo", "-png", "-singlefile", "-transp", "-cropbox", "-r", "144",
                     (folder / "page.pdf").string(), reference.string()}),
            0);
  return vdk_test::ReadPicture(reference.string() + ".png");
}

TEST_F(MacPDFPageTest, PageFillsItsBitmapTurnedByItsOwnRotationAndTheOneAskedFor) {
  struct Case {
    const char* what;
    int pageRotation;  // the page's /Rotate
    int32_t rotation;  // asked of the bridge
    double mediaX, mediaY;
    const char* cropBox;  // "" for none
    // Where the crop box's top left lands in the bitmap, in pixels.
    uint32_t cropLeft, cropTop;
  };
  const Case cases[] = {
      {"no turn at all", 0, 0, 0, 0, "", 0, 0},
      {"a page turned by its own /Rotate 90", 90, 0, 0, 0, "", 0, 0},
      {"a page turned by its own /Rotate 180", 180, 0, 0, 0, "", 0, 0},
      {"a page turned by its own /Rotate 270", 270, 0, 0, 0, "", 0, 0},
      {"/Rotate -90, which PDF readers take as 270", -90, 0, 0, 0, "", 0, 0},
      {"/Rotate 90 and 90 asked: a half turn", 90, 90, 0, 0, "", 0, 0},
      {"/Rotate 270 and -180 asked: a quarter turn", 270, -180, 0, 0, "", 0, 0},
      {"/Rotate 180 and 45 asked: 45 counts as 0", 180, 45, 0, 0, "", 0, 0},
      // The crop box 20..150 across and 40..250 up the 200 x 300 media box.
      {"a crop box: the media box is drawn, clipped to it", 0, 0, 0, 0, "[20 40 150 250]", 40, 100},
      {"a crop box on a page of /Rotate 90", 90, 0, 0, 0, "[20 40 150 250]", 80, 40},
      {"a crop box on a page of /Rotate 180", 180, 0, 0, 0, "[20 40 150 250]", 100, 80},
      {"a crop box, /Rotate 0 and 270 asked", 0, 270, 0, 0, "[20 40 150 250]", 100, 100},
  };
  for (const Case& c : cases) {
    const std::string crop = *c.cropBox ? std::string("/CropBox ") + c.cropBox + " " : "";
    const auto pageTurnedBy = [&](int rotate) {
      return CornerMarksPage(c.mediaX, c.mediaY, crop + "/Rotate " + std::to_string(rotate));
    };
    CGPDFDocumentRef document = DocumentOf(pageTurnedBy(c.pageRotation));
    ASSERT_NE(document, nullptr) << c.what;
    VOSPtr<VGSImage> bitmap = PageBitmap(CGPDFDocumentGetPage(document, 1), c.rotation);
    CGPDFDocumentRelease(document);
    ASSERT_TRUE(bitmap) << c.what;
    const int asked = c.rotation == 45 ? 0 : c.rotation;
    const int total = ((c.pageRotation + asked) % 360 + 360) % 360;
    const bool sideways = total % 180 != 0;
    const uint32_t width = bitmap->GetWidth();
    const uint32_t height = bitmap->GetHeight();
    EXPECT_EQ(width, sideways ? 600u : 400u) << c.what;
    EXPECT_EQ(height, sideways ? 400u : 600u) << c.what;
    const std::vector<VOSCOLOR> ours = PixelsOfImage(bitmap.get());
    const std::string name = "mac-pdf-turn-" + std::to_string(&c - cases);
    vdk_test::WritePicture(name, ours.data(), width, height, width * 4);

    // The same page turned by the total in its own /Rotate, as pdftocairo
    // shows it, where the layout puts its crop box; clear around it.
    const vdk_test::Picture theirs = PdftocairoCropBox(pageTurnedBy(total), name + "-pdftocairo");
    ASSERT_LE(c.cropLeft + theirs.width, width) << c.what;
    ASSERT_LE(c.cropTop + theirs.height, height) << c.what;
    size_t differing = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const bool inside = x >= c.cropLeft && x < c.cropLeft + theirs.width && y >= c.cropTop &&
                            y < c.cropTop + theirs.height;
        const uint32_t expected = inside ? theirs.at(x - c.cropLeft, y - c.cropTop) : 0;
        differing += vdk_test::ChannelDifference(ours[size_t{y} * width + x], expected) > 2;
      }
    }
    EXPECT_EQ(differing, 0u) << c.what;
  }
}

// The most resident memory the process has held, in KiB.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(MacPDFPageTest, PagesTooLargeForAKitBitmapAreRefusedBeforeAnythingIsDrawn) {
  // Each page is painted all over, so that drawing it would make every byte
  // of its buffer resident: the peak memory of a child process that asks for
  // it tells whether anything was allocated and drawn.
  struct Case {
    const char* what;
    const char* mediaBox;
  };
  const Case cases[] = {
      {"more pixels than a kit bitmap holds (16400 x 16400, 1 GiB)", "[0 0 8200 8200]"},
      {"wider than a kit bitmap's side", "[0 0 16384 10]"},
      {"higher than a kit bitmap's side", "[0 0 10 16384]"},
      {"the 4 GiB square", "[0 0 16383 16383]"},
  };
  constexpr long kAllowedGrowthKiB = 64 * 1024;  // the document, poppler's caches: not a page's pixels
  for (const Case& c : cases) {
    const std::string pdf = vdk_test::HandWrittenPdf(std::string("/MediaBox ") + c.mediaBox,
                                                     "0 0 1 rg 0 0 16384 16384 re f\n");
    CGPDFDocumentRef document = DocumentOf(pdf);
    ASSERT_NE(document, nullptr) << c.what;
    CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
    CGPDFPageGetBoxRect(page, kCGPDFMediaBox);  // the page is parsed before the measure starts
    EXPECT_EXIT(
        {
          alarm(60);
          const long before = PeakResidentKiB();
          VGSImage* stale = reinterpret_cast<VGSImage*>(uintptr_t{1});
          const bool made = CreateBitmapImageFromCGPDFPage(page, 0, &stale);
          const long grown = PeakResidentKiB() - before;
          std::fprintf(stderr, "made %d, result %p, grew %ld KiB\n", made, static_cast<void*>(stale), grown);
          std::_Exit(!made && stale == nullptr && grown < kAllowedGrowthKiB ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
    CGPDFDocumentRelease(document);
    if (HasFailure()) break;  // a page that is drawn after all costs up to 4 GiB: stop at the first
  }
}

TEST_F(MacCoreGraphicsTest, ImagesTooLargeForAKitBitmapAreRefusedBeforeAnythingIsDrawn) {
  // Alpha-only images over memory that is mapped but never touched: the
  // image costs nothing, while drawing it into a bitmap of its size would
  // make that bitmap resident, which the peak memory of a child shows.
  struct Case {
    const char* what;
    size_t side;
  };
  const Case cases[] = {
      {"more pixels than a kit bitmap holds (16400 x 16400, 1 GiB of words)", 16400},
      {"the largest platform image (32767 x 32767, 4 GiB of words)", 32767},
  };
  constexpr long kAllowedGrowthKiB = 64 * 1024;
  for (const Case& c : cases) {
    const size_t bytes = c.side * c.side;
    void* pixels = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pixels, MAP_FAILED) << c.what;
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels, bytes, nullptr);
    CGImageRef image = CGImageCreate(c.side, c.side, 8, 8, c.side, nullptr, kCGImageAlphaOnly, provider, nullptr,
                                     false, kCGRenderingIntentDefault);
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EXIT(
        {
          alarm(60);
          const long before = PeakResidentKiB();
          VGSBitmapImage* bitmap = CreateBitmapImageFromCGImage(image);
          const long grown = PeakResidentKiB() - before;
          std::fprintf(stderr, "result %p, grew %ld KiB\n", static_cast<void*>(bitmap), grown);
          std::_Exit(bitmap == nullptr && grown < kAllowedGrowthKiB ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
    CGImageRelease(image);
    CGDataProviderRelease(provider);
    munmap(pixels, bytes);
    if (HasFailure()) break;  // an image that is drawn after all costs up to 4 GiB: stop at the first
  }
}

TEST_F(MacCoreGraphicsTest, IconIsSixteenSquareAndReadsBackWithItsMask) {
  // 64 x 64: the top half opaque red, the bottom half half-transparent blue.
  std::vector<VOSCOLOR> words(64 * 64);
  for (size_t i = 0; i < words.size(); ++i) words[i] = i < words.size() / 2 ? 0xFFFF0000 : 0x800000FF;
  CGImageRef image = ImageOf(BytesOfWords(words), 64, 64, 8, 32, 256, 0x2004);
  IconRef icon = CreateIconRefFromCGImage(image, 128);
  CGImageRelease(image);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(CreateIconRefFromCGImage(nullptr, 16), nullptr) << "no image, no icon";

  IconFamilyHandle family = nullptr;
  ASSERT_EQ(IconRefToIconFamily(icon, kSelectorAllAvailableData, &family), noErr);
  ReleaseIconRef(icon);
  const Size size = GetHandleSize(reinterpret_cast<Handle>(family));
  EXPECT_EQ(size, 8 + (8 + 1024) + (8 + 256));
  const std::string icns(*reinterpret_cast<Handle>(family), static_cast<size_t>(size));
  DisposeHandle(reinterpret_cast<Handle>(family));

  const std::filesystem::path folder = vdk_test::PictureFolder() / "mac-icon";
  std::filesystem::remove_all(folder);
  vdk_test::WriteFile(folder / "icon.icns", icns);
  ASSERT_EQ(RunTool({"icns2png", "-x", "-o", folder.string(), (folder / "icon.icns").string()}), 0);
  const vdk_test::Picture picture = vdk_test::ReadPicture(folder / "icon_16x16x32.png");
  ASSERT_EQ(picture.width, 16u);
  ASSERT_EQ(picture.height, 16u);
  for (size_t y : {0u, 5u}) {
    for (size_t x : {0u, 8u, 15u}) EXPECT_EQ(picture.at(x, y), 0xFFFF0000u) << x << "," << y;
  }
  // Colour drawn over black (the colour element has no alpha), then masked:
  // blue 0x80 at alpha 0x80, which reads back premultiplied as 0x40.
  for (size_t y : {10u, 15u}) {
    for (size_t x : {0u, 8u, 15u}) EXPECT_EQ(picture.at(x, y), 0x80000040u) << x << "," << y;
  }
}

}  // namespace
