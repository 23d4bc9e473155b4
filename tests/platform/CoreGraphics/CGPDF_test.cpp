// PDF documents and pages: boxes, the drawing transform, drawing compared
// with poppler's own renderer, and one document shared by threads.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <thread>

#include "platform/ToolRunner.h"
#include "tests/platform/CoreGraphics/GraphicsTesting.h"
#include "tests/support/TempFolder.h"

namespace {

using vdk_test::GraphicsTest;

// A hand-written one-page PDF turned by `rotate` degrees: a red bar along
// the top of its unturned 200 x 100 page, a blue square at the bottom left.
// poppler rebuilds the missing cross-reference table.
std::string RotatedPdf(int rotate) {
  const std::string content = "1 0 0 rg 0 80 200 20 re f 0 0 1 rg 0 0 30 30 re f\n";
  return "%PDF-1.4\n"
         "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate " +
         std::to_string(rotate) +
         " /Contents 4 0 R >> endobj\n"
         "4 0 obj << /Length " +
         std::to_string(content.size()) + " >> stream\n" + content +
         "endstream endobj\n"
         "trailer << /Size 5 /Root 1 0 R >>\n%%EOF\n";
}

CGPDFDocumentRef DocumentOf(const std::string& bytes) {
  CGDataProviderRef provider = vdk_test::ProviderWithCopy(bytes);
  CGPDFDocumentRef document = CGPDFDocumentCreateWithProvider(provider);
  CGDataProviderRelease(provider);
  return document;
}

// Draws the page into a new width x height 0x2002 bitmap the way the kit's
// bridge does: the drawing transform into (0, 0, width/scale, height/scale),
// then the scale.
std::vector<uint32_t> Render(CGPDFPageRef page, size_t width, size_t height, float scale) {
  std::vector<uint32_t> memory(width * height);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef context = CGBitmapContextCreate(memory.data(), width, height, 8, width * 4, space, 0x2002);
  CGColorSpaceRelease(space);
  CGContextConcatCTM(context, CGPDFPageGetDrawingTransform(
                                  page, kCGPDFMediaBox,
                                  CGRectMake(0, 0, static_cast<CGFloat>(width) / scale,
                                             static_cast<CGFloat>(height) / scale),
                                  0, true));
  CGContextScaleCTM(context, scale, scale);
  CGContextDrawPDFPage(context, page);
  CGContextRelease(context);
  return memory;
}

// poppler's own rendering at `dpi`, transparent background, as a picture.
vdk_test::Picture RenderWithPdftocairo(const std::string& pdf, int dpi, const std::string& name) {
  vdk_test::TempFolder folder;
  vdk_test::WriteFile(folder / "page.pdf", pdf);
  const std::filesystem::path output = vdk_test::PictureFolder() / name;
  EXPECT_EQ(RunTool({"pdftocairo", "-png", "-singlefile", "-transp", "-r", std::to_string(dpi),
                     (folder / "page.pdf").string(), output.string()}),
            0);
  return vdk_test::ReadPicture(output.string() + ".png");
}

// How many pixels differ by more than 2 in some channel.
size_t DifferingPixels(const std::vector<uint32_t>& ours, const vdk_test::Picture& theirs) {
  size_t differing = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (vdk_test::ChannelDifference(ours[i], theirs.words[i]) > 2) ++differing;
  }
  return differing;
}

// The file URL of a path (the caller releases it).
CFURLRef FileURLOf(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                 static_cast<CFIndex>(path.size()), false);
}

class PDFTest : public GraphicsTest {};

TEST_F(PDFTest, LetterPageHasItsBoxAndOnlyItsPages) {
  CGPDFDocumentRef document = DocumentOf(vdk_test::MakePdf(612, 792, vdk_test::DrawSamplePage));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(CGPDFDocumentGetNumberOfPages(document), 1u);
  EXPECT_EQ(CGPDFDocumentGetPage(document, 0), nullptr);
  EXPECT_EQ(CGPDFDocumentGetPage(document, 2), nullptr);
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(CGPDFPageGetDocument(page), document);
  EXPECT_EQ(CGPDFPageGetPageNumber(page), 1u);
  const CGRect box = CGPDFPageGetBoxRect(page, kCGPDFMediaBox);
  EXPECT_FLOAT_EQ(box.origin.x, 0);
  EXPECT_FLOAT_EQ(box.origin.y, 0);
  EXPECT_FLOAT_EQ(box.size.width, 612);
  EXPECT_FLOAT_EQ(box.size.height, 792);
  CGPDFDocumentRelease(document);
}

TEST_F(PDFTest, DocumentFromAFileURL) {
  vdk_test::TempFolder folder;
  const std::filesystem::path file = folder / "a page.pdf";
  vdk_test::WriteFile(file, vdk_test::MakePdf(100, 50, [](cairo_t*) {}));
  CFURLRef url = FileURLOf(file.string());
  CGPDFDocumentRef document = CGPDFDocumentCreateWithURL(url);
  ASSERT_NE(document, nullptr);
  EXPECT_FLOAT_EQ(CGPDFPageGetBoxRect(CGPDFDocumentGetPage(document, 1), kCGPDFMediaBox).size.width, 100);
  CGPDFDocumentRelease(document);
  CFRelease(url);
  EXPECT_EQ(CGPDFDocumentCreateWithURL(nullptr), nullptr);
}

TEST_F(PDFTest, NamedFilesThatAreNoRegularFileOfBoundedSizeAreRefusedWithoutWaiting) {
  vdk_test::TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "fifo.pdf").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.pdf");
  const std::filesystem::path sparse = folder / "sparse.pdf";
  vdk_test::WriteFile(sparse, vdk_test::MakePdf(100, 50, [](cairo_t*) {}));
  std::filesystem::resize_file(sparse, kCGDataProviderLargestFile + 1);  // a PDF, then holes: no disk
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a FIFO without a writer", (folder / "fifo.pdf").string()},
      {"an endless device", "/dev/zero"},
      {"a folder", (folder / "folder.pdf").string()},
      {"a file over the bound", sparse.string()},
  };
  for (const Case& c : cases) {
    // In a child with an alarm: a call that waits fails instead of hanging.
    EXPECT_EXIT(
        {
          alarm(10);
          CGDataProviderRef provider = CGDataProviderCreateWithFilename(c.path.c_str());
          CFURLRef url = FileURLOf(c.path);
          CGPDFDocumentRef document = CGPDFDocumentCreateWithURL(url);
          std::_Exit(provider == nullptr && document == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
  }
  // An empty regular file is read: a provider of no bytes, and no document.
  vdk_test::WriteFile(folder / "empty.pdf", "");
  CGDataProviderRef empty = CGDataProviderCreateWithFilename((folder / "empty.pdf").c_str());
  ASSERT_NE(empty, nullptr);
  CFDataRef bytes = CGDataProviderCopyData(empty);
  EXPECT_EQ(CFDataGetLength(bytes), 0);
  CFRelease(bytes);
  CGDataProviderRelease(empty);
  EXPECT_EQ(CGDataProviderCreateWithFilename(nullptr), nullptr);
}

TEST_F(PDFTest, RefusesWhatIsNoPDF) {
  EXPECT_EQ(DocumentOf("%PDF-1.4\nnothing here\n"), nullptr);
  EXPECT_EQ(DocumentOf(""), nullptr);
  EXPECT_EQ(CGPDFDocumentCreateWithProvider(nullptr), nullptr);
  const CGRect none = CGPDFPageGetBoxRect(nullptr, kCGPDFMediaBox);
  EXPECT_FLOAT_EQ(none.size.width, 0);
}

TEST_F(PDFTest, DrawingTransformCentresAndNeverScalesUp) {
  CGPDFDocumentRef document = DocumentOf(vdk_test::MakePdf(612, 792, [](cairo_t*) {}));
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  struct Case {
    const char* what;
    CGRect rect;
    int rotate;
    bool preserve;
    CGPoint lowerLeft, upperRight;  // where the box's corners (0, 0) and (612, 792) go
  };
  const Case cases[] = {
      {"same size: identity", CGRectMake(0, 0, 612, 792), 0, true, {0, 0}, {612, 792}},
      {"larger: centred, not enlarged", CGRectMake(10, 20, 812, 992), 0, true, {110, 120}, {722, 912}},
      {"half size: halved", CGRectMake(0, 0, 306, 396), 0, true, {0, 0}, {306, 396}},
      {"narrow: the smaller scale, centred", CGRectMake(0, 0, 306, 792), 0, true, {0, 198}, {306, 594}},
      {"narrow, aspect not kept", CGRectMake(0, 0, 306, 792), 0, false, {0, 0}, {306, 792}},
      {"a quarter turn clockwise", CGRectMake(0, 0, 792, 612), 90, true, {0, 612}, {792, 0}},
      {"-90 is 270", CGRectMake(0, 0, 792, 612), -90, true, {792, 0}, {0, 612}},
      {"a half turn", CGRectMake(0, 0, 612, 792), 180, true, {612, 792}, {0, 0}},
      {"91 rounds to 90", CGRectMake(0, 0, 792, 612), 91, true, {0, 612}, {792, 0}},
  };
  for (const Case& c : cases) {
    const CGAffineTransform t = CGPDFPageGetDrawingTransform(page, kCGPDFMediaBox, c.rect, c.rotate, c.preserve);
    const CGPoint lowerLeft = CGPointApplyAffineTransform(CGPointMake(0, 0), t);
    const CGPoint upperRight = CGPointApplyAffineTransform(CGPointMake(612, 792), t);
    EXPECT_NEAR(lowerLeft.x, c.lowerLeft.x, 0.01) << c.what;
    EXPECT_NEAR(lowerLeft.y, c.lowerLeft.y, 0.01) << c.what;
    EXPECT_NEAR(upperRight.x, c.upperRight.x, 0.01) << c.what;
    EXPECT_NEAR(upperRight.y, c.upperRight.y, 0.01) << c.what;
  }
  CGPDFDocumentRelease(document);
}

TEST_F(PDFTest, LetterPageAtTwiceItsSizeMatchesPoppler) {
  const std::string pdf = vdk_test::MakePdf(612, 792, vdk_test::DrawSamplePage);
  CGPDFDocumentRef document = DocumentOf(pdf);
  const std::vector<uint32_t> ours = Render(CGPDFDocumentGetPage(document, 1), 1224, 1584, 2);
  vdk_test::WritePicture("pdf-letter-2x", ours.data(), 1224, 1584, 1224 * 4);
  const vdk_test::Picture theirs = RenderWithPdftocairo(pdf, 144, "pdf-letter-144dpi-pdftocairo");
  ASSERT_EQ(theirs.width, 1224u);
  ASSERT_EQ(theirs.height, 1584u);
  // Upright: the red block near the top left, in both.
  const uint32_t red = ours[200 * 1224 + 200];
  EXPECT_EQ(red >> 24, 0xFFu);
  EXPECT_GT((red >> 16) & 0xFF, 0xC0u);
  EXPECT_LT((red >> 8) & 0xFF, 0x30u);
  EXPECT_EQ(ours[1400 * 1224 + 200] >> 24, 0xFFu);  // the gradient bar near the bottom
  EXPECT_EQ(DifferingPixels(ours, theirs), 0u);
  CGPDFDocumentRelease(document);
}

TEST_F(PDFTest, PageTurnedByItsOwnRotationIsShownUpright) {
  for (int rotate : {90, 180, 270}) {
    const std::string pdf = RotatedPdf(rotate);
    CGPDFDocumentRef document = DocumentOf(pdf);
    ASSERT_NE(document, nullptr) << rotate;
    CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
    const CGRect box = CGPDFPageGetBoxRect(page, kCGPDFMediaBox);
    EXPECT_FLOAT_EQ(box.size.width, 200) << "the box is not turned";
    const bool sideways = rotate % 180 != 0;
    const size_t width = sideways ? 200 : 400;
    const size_t height = sideways ? 400 : 200;
    const std::vector<uint32_t> ours = Render(page, width, height, 2);
    const std::string name = "pdf-rotate-" + std::to_string(rotate);
    vdk_test::WritePicture(name, ours.data(), width, height, width * 4);
    const vdk_test::Picture theirs = RenderWithPdftocairo(pdf, 144, name + "-pdftocairo");
    ASSERT_EQ(theirs.width, width) << rotate;
    ASSERT_EQ(theirs.height, height) << rotate;
    EXPECT_EQ(DifferingPixels(ours, theirs), 0u) << rotate;
    CGPDFDocumentRelease(document);
  }
}

TEST_F(PDFTest, ThreadsShareOneDocument) {
  CGPDFDocumentRef document = DocumentOf(vdk_test::MakePdf(120, 90, vdk_test::DrawSamplePage));
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  const std::vector<uint32_t> expected = Render(page, 120, 90, 1);
  std::vector<std::thread> threads;
  std::vector<int> matches(4, 0);
  for (size_t t = 0; t < matches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) matches[t] += Render(page, 120, 90, 1) == expected;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : matches) EXPECT_EQ(count, 25);
  CGPDFDocumentRelease(document);
}

}  // namespace
