// PDF documents and pages: boxes, the drawing transform, drawing compared
// with poppler's own renderer, and one document shared by threads.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <thread>

#include "platform/ToolRunner.h"
#include "tests/platform/CoreGraphics/GraphicsTesting.h"
#include "tests/support/TempFolder.h"

namespace {

using vdk_test::GraphicsTest;

// A one-page PDF turned by `rotate` degrees: a red bar along the top of its
// unturned 200 x 100 page, a blue square at the bottom left, a green one at
// the top right; `moreEntries` may give it a crop box.
std::string RotatedPdf(int rotate, const std::string& moreEntries = "") {
  // In the page's content, "rg" sets the fill colour, "re" adds a rectangle as x, y, width and
  // height, and "f" fills it. The red bar covers y 80 to 100 and the green square y 50 to 80 right
  // below it. No two corners look alike, so a wrong turn or a mirrored page changes the picture.
  return vdk_test::HandWrittenPdf(
      "/MediaBox [0 0 200 100] /Rotate " + std::to_string(rotate) + " " + moreEntries,
      "1 0 0 rg 0 80 200 20 re f 0 0 1 rg 0 0 30 30 re f 0 0.6 0 rg 170 50 30 30 re f\n");
}

// Opens a document from bytes in memory; null if they are no PDF. The provider is released before
// the return, so the document has to keep what it still reads. The caller releases the document.
CGPDFDocumentRef DocumentOf(const std::string& bytes) {
  CGDataProviderRef provider = vdk_test::ProviderWithCopy(bytes);
  CGPDFDocumentRef document = CGPDFDocumentCreateWithProvider(provider);
  CGDataProviderRelease(provider);
  return document;
}

// Draws the page's box into a new width x height 0x2002 bitmap, `scale`
// pixels per point: the scale, then the drawing transform into the bitmap's
// rectangle in points.
std::vector<uint32_t> Render(CGPDFPageRef page, size_t width, size_t height, float scale,
                             CGPDFBox box = kCGPDFMediaBox) {
  // Starts as all zeros, which is transparent, to match the transparent background asked of
  // pdftocairo.
  std::vector<uint32_t> memory(width * height);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef context = CGBitmapContextCreate(memory.data(), width, height, 8, width * 4, space, 0x2002);
  CGColorSpaceRelease(space);
  CGContextScaleCTM(context, scale, scale);
  // The rectangle is in points, not pixels, because the drawing transform never enlarges. For 1224
  // pixels at scale 2 it is 612 points wide, so a Letter page fills it and the scale set before
  // doubles it. Given the pixel rectangle instead, the page would stay at its own size in the
  // middle.
  CGContextConcatCTM(context, CGPDFPageGetDrawingTransform(
                                  page, box,
                                  CGRectMake(0, 0, static_cast<CGFloat>(width) / scale,
                                             static_cast<CGFloat>(height) / scale),
                                  0, true));
  CGContextDrawPDFPage(context, page);
  CGContextRelease(context);
  return memory;
}

// poppler's own rendering of the crop box at `dpi`, transparent background,
// as a picture.
vdk_test::Picture RenderWithPdftocairo(const std::string& pdf, int dpi, const std::string& name) {
  vdk_test::TempFolder folder;
  vdk_test::WriteFile(folder / "page.pdf", pdf);
  // The PNG goes to the picture folder, not the temporary one, next to the pictures the tests
  // write of their own drawing.
  const std::filesystem::path output = vdk_test::PictureFolder() / name;
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns one.
  EXPECT_EQ(RunTool({"pdftocairo", "-png", "-singlefile", "-transp", "-cropbox", "-r", std::to_string(dpi),
                     (folder / "page.pdf").string(), output.string()}),
            0);
  // With -singlefile pdftocairo adds only ".png" to the output name, without a page number.
  return vdk_test::ReadPicture(output.string() + ".png");
}

// How many pixels differ by more than 2 in some channel.
size_t DifferingPixels(const std::vector<uint32_t>& ours, const vdk_test::Picture& theirs) {
  // Walks both pictures by the same index, so `theirs` must have at least as many pixels as
  // `ours`. Callers compare the sizes first.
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
  // Pages count from 1, so in a document of one page both 0 and 2 are out of range.
  EXPECT_EQ(CGPDFDocumentGetPage(document, 0), nullptr);
  EXPECT_EQ(CGPDFDocumentGetPage(document, 2), nullptr);
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  ASSERT_NE(page, nullptr);
  // The page leads back to its document. It is not released here: the tests release only the
  // document, and use no page after that.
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
  // The space has to be escaped in the URL and turned back into a space before the file can be
  // opened.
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

TEST_F(PDFTest, AnEscapedZeroByteInTheURLOpensNothing) {
  // "ok.pdf%00.txt" reads as a text file, and must not open ok.pdf.
  vdk_test::TempFolder folder;
  vdk_test::WriteFile(folder / "ok.pdf", vdk_test::MakePdf(100, 50, [](cairo_t*) {}));
  const std::string path = folder.path().string();
  // The last argument marks the path as a folder. Without it, a relative name would replace the
  // folder's own name instead of being looked up inside it.
  CFURLRef folderURL = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true);
  for (const std::string name : {"ok.pdf", "ok.pdf%00.txt", "ok.pdf%00"}) {
    SCOPED_TRACE(name);
    // The name is taken as URL text, so "%00" stays an escape for a zero byte. FileURLOf would
    // treat it as part of a file name and escape the percent sign itself.
    CFURLRef url = CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(name.data()),
                                        static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8, folderURL);
    ASSERT_NE(url, nullptr);
    CGPDFDocumentRef document = CGPDFDocumentCreateWithURL(url);
    // The plain name must open. This shows that the folder URL and the file are good, so the other
    // two names fail because of the zero byte.
    EXPECT_EQ(document != nullptr, name == "ok.pdf");
    if (document) CGPDFDocumentRelease(document);
    CFRelease(url);
  }
  CFRelease(folderURL);
}

TEST_F(PDFTest, NamedFilesThatAreNoRegularFileOfBoundedSizeAreRefusedWithoutWaiting) {
  vdk_test::TempFolder folder;
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(mkfifo((folder / "fifo.pdf").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.pdf");
  const std::filesystem::path sparse = folder / "sparse.pdf";
  vdk_test::WriteFile(sparse, vdk_test::MakePdf(100, 50, [](cairo_t*) {}));
  // One byte over the bound. The file still begins with a real PDF, so its size is the reason to
  // refuse it.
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
  // Each path is tried both as a file name and as a URL, and the child exits with 0 only if both
  // are refused. A call that blocks is ended by the alarm's signal, which is no exit with code 0.
  // _Exit runs no destructors, so the child does not clean up the temporary folder that the parent
  // still uses.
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
  // A copy of no bytes is still a data object of length 0, which the test owns and releases.
  CFDataRef bytes = CGDataProviderCopyData(empty);
  EXPECT_EQ(CFDataGetLength(bytes), 0);
  CFRelease(bytes);
  CGDataProviderRelease(empty);
  EXPECT_EQ(CGDataProviderCreateWithFilename(nullptr), nullptr);
}

TEST_F(PDFTest, RefusesWhatIsNoPDF) {
  // The header alone does not make a document: no object, page tree or trailer follows it.
  EXPECT_EQ(DocumentOf("%PDF-1.4\nnothing here\n"), nullptr);
  EXPECT_EQ(DocumentOf(""), nullptr);
  EXPECT_EQ(CGPDFDocumentCreateWithProvider(nullptr), nullptr);
  // A null page is accepted and gives an empty rectangle.
  const CGRect none = CGPDFPageGetBoxRect(nullptr, kCGPDFMediaBox);
  EXPECT_FLOAT_EQ(none.size.width, 0);
}

TEST_F(PDFTest, ADamagedDocumentWritesNothingToTheStandardError) {
  // A wrong cross-reference offset, a missing info dictionary and page, a
  // dictionary key that is no name: poppler repairs what it can and
  // reports each fault.
  const std::string damaged =
      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >> endobj\n"
      "3 0 obj << /Type /Page 7 /Parent 2 0 R /MediaBox [0 0 100 100] >> endobj\n"
      "trailer << /Size 4 /Root 1 0 R /Info 8 0 R >>\nstartxref\n99999\n%%EOF\n";
  // In a child: which reader reports is settled by the first document the
  // process opens.
  EXPECT_EXIT(
      {
        unsetenv("G_MESSAGES_DEBUG");
        for (const std::string& bytes : {damaged, std::string("%PDF-1.4\nnothing here\n")}) {
          // Whether the damaged bytes open is left open here, because only the output counts. If
          // they do, asking for a box of the first page also brings in what is reported while that
          // page is read. The second text covers a document that cannot be opened. The pattern
          // "^$" then demands that the child wrote nothing at all.
          CGPDFDocumentRef document = DocumentOf(bytes);
          if (document) {
            CGPDFPageGetBoxRect(CGPDFDocumentGetPage(document, 1), kCGPDFCropBox);
            CGPDFDocumentRelease(document);
          }
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(PDFTest, DrawingTransformCentresAndNeverScalesUp) {
  CGPDFDocumentRef document = DocumentOf(vdk_test::MakePdf(612, 792, [](cairo_t*) {}));
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  // Two opposite corners are enough to tell the cases apart: their distance shows the scale, their
  // order the turn, and their place the centring.
  struct Case {
    const char* what;
    CGRect rect;
    int rotate;
    bool preserve;
    CGPoint lowerLeft, upperRight;  // where the box's corners (0, 0) and (612, 792) go
  };
  // The larger rectangle leaves 812 - 612 = 200 points across and 992 - 792 = 200 up. Half of each
  // goes before the page, so its corner lands at (10 + 100, 20 + 100). In the narrow one the
  // scales are 0.5 and 1; the smaller gives a page 396 high, and half of the remaining 396 puts it
  // at y = 198. A clockwise quarter turn takes the lower left corner to the upper left.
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

// A PDF box entry names two opposite corners, while a CGRect holds an origin and a size, so the
// expected values differ from the numbers in the entries.
TEST_F(PDFTest, EachBoxKindFollowsThePdfRules) {
  struct Case {
    const char* what;
    const char* entries;  // the page's box entries
    CGRect media, crop, bleed, trim, art;
  };
  const CGRect whole = CGRectMake(0, 0, 200, 300);
  // The entry [20 40 150 250] as a rectangle: 150 - 20 = 130 wide and 250 - 40 = 210 high.
  const CGRect crop = CGRectMake(20, 40, 130, 210);
  // Clipping is against the media box, not the crop box: a bleed box from (10, 30) to (160, 260)
  // stays larger than its crop box. With a media box from (10, 20) to (210, 320), the crop box (0,
  // 0) to (100, 100) keeps only (10, 20) to (100, 100), which is 90 x 80. The trim box that
  // exceeds the media box on all sides becomes the media box.
  const Case cases[] = {
      {"only a media box: every box is it", "/MediaBox [0 0 200 300]", whole, whole, whole, whole, whole},
      {"a crop box: bleed, trim and art default to it", "/MediaBox [0 0 200 300] /CropBox [20 40 150 250]",
       whole, crop, crop, crop, crop},
      {"each box of its own",
       "/MediaBox [0 0 200 300] /CropBox [20 40 150 250] /BleedBox [10 30 160 260] /TrimBox [25 45 145 245] "
       "/ArtBox [30 50 100 100]",
       whole, crop, CGRectMake(10, 30, 150, 230), CGRectMake(25, 45, 120, 200), CGRectMake(30, 50, 70, 50)},
      {"boxes beyond the media box are clipped to it",
       "/MediaBox [10 20 210 320] /CropBox [0 0 100 100] /TrimBox [-50 -50 500 500]",
       CGRectMake(10, 20, 200, 300), CGRectMake(10, 20, 90, 80), CGRectMake(10, 20, 90, 80),
       CGRectMake(10, 20, 200, 300), CGRectMake(10, 20, 90, 80)},
      {"corners in any order", "/MediaBox [200 300 0 0] /CropBox [150 250 20 40]", whole, crop, crop, crop, crop},
  };
  const auto expectRect = [](CGRect ours, CGRect expected, const std::string& what) {
    EXPECT_FLOAT_EQ(ours.origin.x, expected.origin.x) << what;
    EXPECT_FLOAT_EQ(ours.origin.y, expected.origin.y) << what;
    EXPECT_FLOAT_EQ(ours.size.width, expected.size.width) << what;
    EXPECT_FLOAT_EQ(ours.size.height, expected.size.height) << what;
  };
  for (const Case& c : cases) {
    CGPDFDocumentRef document = DocumentOf(vdk_test::HandWrittenPdf(c.entries, "0 0 1 rg 0 0 10 10 re f\n"));
    ASSERT_NE(document, nullptr) << c.what;
    CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
    expectRect(CGPDFPageGetBoxRect(page, kCGPDFMediaBox), c.media, std::string(c.what) + ": media");
    expectRect(CGPDFPageGetBoxRect(page, kCGPDFCropBox), c.crop, std::string(c.what) + ": crop");
    expectRect(CGPDFPageGetBoxRect(page, kCGPDFBleedBox), c.bleed, std::string(c.what) + ": bleed");
    expectRect(CGPDFPageGetBoxRect(page, kCGPDFTrimBox), c.trim, std::string(c.what) + ": trim");
    expectRect(CGPDFPageGetBoxRect(page, kCGPDFArtBox), c.art, std::string(c.what) + ": art");
    // A number past the known kinds gives an empty rectangle, not the media box.
    expectRect(CGPDFPageGetBoxRect(page, 5), CGRectMake(0, 0, 0, 0), std::string(c.what) + ": no such kind");
    CGPDFDocumentRelease(document);
  }
}

TEST_F(PDFTest, ABoxThatIsNotFiniteIsEmpty) {
  // poppler reads a number of 400 digits as infinity, and infinity less
  // infinity is no width at all (NaN), which no comparison with 0 catches.
  const std::string huge(400, '9');
  struct Case {
    const char* what;
    std::string entries;
  };
  // The last width is a 1 with 39 zeros. A double holds it, but it is above the largest float,
  // about 3.4e38, so a check for infinity made before narrowing to float would miss it.
  const Case cases[] = {
      {"both corners at infinity: NaN wide", "/MediaBox [" + huge + " 0 " + huge + " 100]"},
      {"infinitely wide", "/MediaBox [0 0 " + huge + " 100]"},
      {"from minus infinity", "/MediaBox [-" + huge + " 0 0 100]"},
      {"infinitely high, turned", "/MediaBox [0 0 100 " + huge + "] /Rotate 90"},
      {"wider than a CGFloat holds", "/MediaBox [0 0 1" + std::string(39, '0') + " 100]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGPDFDocumentRef document = DocumentOf(vdk_test::HandWrittenPdf(c.entries, "0 0 1 rg 0 0 10 10 re f\n"));
    ASSERT_NE(document, nullptr);
    CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
    // These pages give only a media box, so the other kinds default to it and have to come out
    // empty too.
    for (CGPDFBox box = kCGPDFMediaBox; box <= kCGPDFArtBox; ++box) {
      const CGRect rect = CGPDFPageGetBoxRect(page, box);
      // An exact comparison also catches NaN, which equals nothing, not even itself.
      EXPECT_EQ(rect.origin.x, 0) << "box " << box;
      EXPECT_EQ(rect.origin.y, 0) << "box " << box;
      EXPECT_EQ(rect.size.width, 0) << "box " << box;
      EXPECT_EQ(rect.size.height, 0) << "box " << box;
      // An empty box has no size to derive a scale from, so the transform is expected to be the
      // identity, not one with infinite or NaN entries.
      const CGAffineTransform t = CGPDFPageGetDrawingTransform(page, box, CGRectMake(0, 0, 300, 300), 0, true);
      const bool identity = t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
      EXPECT_TRUE(identity) << "box " << box << ": " << t.a << " " << t.b << " " << t.c << " " << t.d << " "
                            << t.tx << " " << t.ty;
    }
    CGPDFDocumentRelease(document);
  }
}

// The page's /Rotate and the caller's turn add up. Upright, the 200 x 100 box sits in the 300 x
// 300 square from (50, 100) to (250, 200). After a quarter turn it is 100 wide and 200 high, from
// (100, 50) to (200, 250), with its lower left corner at the upper left, (100, 250).
TEST_F(PDFTest, DrawingTransformTurnsByThePagesOwnRotationToo) {
  struct Case {
    const char* what;
    int pageRotation;
    CGPDFBox box;
    int rotate;
    CGPoint lowerLeft, upperRight;  // where the box's corners land in (0, 0, 300, 300)
  };
  // The 200 x 100 page's crop box is (20, 10) to (120, 60), 100 x 50.
  const Case cases[] = {
      {"media box, upright", 0, kCGPDFMediaBox, 0, {50, 100}, {250, 200}},
      {"media box, /Rotate 90", 90, kCGPDFMediaBox, 0, {100, 250}, {200, 50}},
      {"media box, /Rotate 90 and 90 more", 90, kCGPDFMediaBox, 90, {250, 200}, {50, 100}},
      {"media box, /Rotate 270 and -270 more: upright", 270, kCGPDFMediaBox, -270, {50, 100}, {250, 200}},
      {"crop box, upright", 0, kCGPDFCropBox, 0, {100, 125}, {200, 175}},
      {"crop box, /Rotate 180", 180, kCGPDFCropBox, 0, {200, 175}, {100, 125}},
      // Turns near the ends of int: as many quarter turns as their remainders of 360.
      {"/Rotate 90 and INT_MAX (127) more: a half turn", 90, kCGPDFMediaBox, INT_MAX, {250, 200}, {50, 100}},
      {"/Rotate 90 and INT_MIN (-128) more: upright", 90, kCGPDFMediaBox, INT_MIN, {50, 100}, {250, 200}},
      {"/Rotate 270 and INT_MAX - 100 (27) more", 270, kCGPDFMediaBox, INT_MAX - 100, {200, 50}, {100, 250}},
  };
  for (const Case& c : cases) {
    CGPDFDocumentRef document = DocumentOf(vdk_test::HandWrittenPdf(
        "/MediaBox [0 0 200 100] /CropBox [20 10 120 60] /Rotate " + std::to_string(c.pageRotation), ""));
    CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
    // Reports only the page's own entry, whatever turn is later passed to the drawing transform.
    EXPECT_EQ(CGPDFPageGetRotationAngle(page), c.pageRotation) << c.what;
    // The box comes unturned, in page coordinates. The crop box does not start at (0, 0), so its
    // real corners are put through the transform, which has to take that offset away as well.
    const CGRect box = CGPDFPageGetBoxRect(page, c.box);
    const CGAffineTransform t =
        CGPDFPageGetDrawingTransform(page, c.box, CGRectMake(0, 0, 300, 300), c.rotate, true);
    const CGPoint lowerLeft = CGPointApplyAffineTransform(box.origin, t);
    const CGPoint upperRight = CGPointApplyAffineTransform(
        CGPointMake(box.origin.x + box.size.width, box.origin.y + box.size.height), t);
    EXPECT_NEAR(lowerLeft.x, c.lowerLeft.x, 0.01) << c.what;
    EXPECT_NEAR(lowerLeft.y, c.lowerLeft.y, 0.01) << c.what;
    EXPECT_NEAR(upperRight.x, c.upperRight.x, 0.01) << c.what;
    EXPECT_NEAR(upperRight.y, c.upperRight.y, 0.01) << c.what;
    CGPDFDocumentRelease(document);
  }
  EXPECT_EQ(CGPDFPageGetRotationAngle(nullptr), 0);
}

TEST_F(PDFTest, LetterPageAtTwiceItsSizeMatchesPoppler) {
  const std::string pdf = vdk_test::MakePdf(612, 792, vdk_test::DrawSamplePage);
  CGPDFDocumentRef document = DocumentOf(pdf);
  // 612 x 792 points at 2 pixels per point.
  const std::vector<uint32_t> ours = Render(CGPDFDocumentGetPage(document, 1), 1224, 1584, 2);
  // Written before anything is compared, so the picture is there to look at when a check below
  // fails.
  vdk_test::WritePicture("pdf-letter-2x", ours.data(), 1224, 1584, 1224 * 4);
  // A point is 1/72 inch, so 144 dpi is the same 2 pixels per point.
  const vdk_test::Picture theirs = RenderWithPdftocairo(pdf, 144, "pdf-letter-144dpi-pdftocairo");
  // These must stop the test, since DifferingPixels would otherwise read past the end of a smaller
  // picture.
  ASSERT_EQ(theirs.width, 1224u);
  ASSERT_EQ(theirs.height, 1584u);
  // Upright: the red block near the top left, in both.
  const uint32_t red = ours[200 * 1224 + 200];
  // Alpha is in the top byte, then red, green and blue. Row 0 is the top of the picture, so row
  // 200 is near the top and row 1400 of 1584 near the bottom.
  EXPECT_EQ(red >> 24, 0xFFu);
  EXPECT_GT((red >> 16) & 0xFF, 0xC0u);
  EXPECT_LT((red >> 8) & 0xFF, 0x30u);
  EXPECT_EQ(ours[1400 * 1224 + 200] >> 24, 0xFFu);  // the gradient bar near the bottom
  EXPECT_EQ(DifferingPixels(ours, theirs), 0u);
  CGPDFDocumentRelease(document);
}

TEST_F(PDFTest, PageTurnedByItsOwnRotationOrCroppedIsShownAsAViewerShowsIt) {
  // pdftocairo renders the crop box, so each case draws a box equal to it: the media box where the
  // page has no crop box, and the trim box where it defaults to the crop box. The crop box [10 20
  // 190 90] is 180 x 70 points, so 360 x 140 pixels at twice its size, and 140 x 360 after a
  // quarter turn.
  struct Case {
    const char* what;
    int rotate;
    const char* moreEntries;
    CGPDFBox box;
    size_t width, height;  // of the box as shown, at twice its size
  };
  const Case cases[] = {
      {"/Rotate 90", 90, "", kCGPDFMediaBox, 200, 400},
      {"/Rotate 180", 180, "", kCGPDFMediaBox, 400, 200},
      {"/Rotate 270", 270, "", kCGPDFMediaBox, 200, 400},
      {"the crop box", 0, "/CropBox [10 20 190 90]", kCGPDFCropBox, 360, 140},
      {"the crop box of a page of /Rotate 90", 90, "/CropBox [10 20 190 90]", kCGPDFCropBox, 140, 360},
      {"the trim box, the crop box by default", 270, "/CropBox [10 20 190 90]", kCGPDFTrimBox, 140, 360},
  };
  for (const Case& c : cases) {
    const std::string pdf = RotatedPdf(c.rotate, c.moreEntries);
    CGPDFDocumentRef document = DocumentOf(pdf);
    ASSERT_NE(document, nullptr) << c.what;
    CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
    EXPECT_FLOAT_EQ(CGPDFPageGetBoxRect(page, kCGPDFMediaBox).size.width, 200) << "the box is not turned";
    const std::vector<uint32_t> ours = Render(page, c.width, c.height, 2, c.box);
    // `c` refers to an element of the array, so the subtraction gives its index and each case gets
    // file names of its own.
    const std::string name = "pdf-shown-" + std::to_string(&c - cases);
    vdk_test::WritePicture(name, ours.data(), c.width, c.height, c.width * 4);
    const vdk_test::Picture theirs = RenderWithPdftocairo(pdf, 144, name + "-pdftocairo");
    EXPECT_EQ(theirs.width, c.width) << c.what;
    EXPECT_EQ(theirs.height, c.height) << c.what;
    // A wrong size skips only this comparison, which would index out of step or out of range. The
    // document is still released and the remaining cases still run.
    if (theirs.width == c.width && theirs.height == c.height) {
      EXPECT_EQ(DifferingPixels(ours, theirs), 0u) << c.what;
    }
    CGPDFDocumentRelease(document);
  }
}

TEST_F(PDFTest, ThreadsShareOneDocument) {
  CGPDFDocumentRef document = DocumentOf(vdk_test::MakePdf(120, 90, vdk_test::DrawSamplePage));
  CGPDFPageRef page = CGPDFDocumentGetPage(document, 1);
  // Drawn before any thread starts, so every threaded result is measured against one made without
  // contention.
  const std::vector<uint32_t> expected = Render(page, 120, 90, 1);
  std::vector<std::thread> threads;
  // One int per thread. Each thread writes only its own element, so the counts need no lock.
  std::vector<int> matches(4, 0);
  for (size_t t = 0; t < matches.size(); ++t) {
    // `t` is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because the threads are joined before those variables go.
    threads.emplace_back([&, t] {
      // A comparison that holds adds 1, so a thread with 25 equal drawings ends at 25.
      for (int i = 0; i < 25; ++i) matches[t] += Render(page, 120, 90, 1) == expected;
    });
  }
  // The joins have to come before the counts are read and before the document is released, since
  // the threads use its page until they end.
  for (std::thread& thread : threads) thread.join();
  for (int count : matches) EXPECT_EQ(count, 25);
  CGPDFDocumentRelease(document);
}

}  // namespace
