#include "CoreGraphics/CGPDFDocument.h"

#include <poppler.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "CoreGraphics/CGInternal.h"

namespace {

// What the page says of its own shape: its boxes as the PDF format defines
// them (the crop box defaults to the media box; bleed, trim and art boxes to
// the crop box; each clipped to the media box), in the page's own unturned
// units, and how it turns itself.
struct PageGeometry {
  std::array<CGRect, 5> boxes;  // by CGPDFBox
  int rotation = 0;             // clockwise: 0, 90, 180 or 270
  const CGRect& crop() const { return boxes[kCGPDFCropBox]; }
};

}  // namespace

struct CGPDFPage {
  CGPDFDocument* document = nullptr;
  size_t number = 0;
  // Both made on first use, under the document's lock.
  PopplerPage* poppler = nullptr;
  std::optional<PageGeometry> geometry;
};

// Two readers over the same bytes: poppler-glib draws into cairo, poppler's
// C++ interface gives every box kind (poppler-glib gives only the crop box).
struct CGPDFDocument final : CFRuntimeBase {
  CGPDFDocument() : CFRuntimeBase(CGPDFDocumentGetTypeID()) {}
  ~CGPDFDocument() override {
    for (CGPDFPage& page : pages) {
      if (page.poppler) g_object_unref(page.poppler);
    }
    if (poppler) g_object_unref(poppler);
    if (bytes) g_bytes_unref(bytes);
  }

  // poppler is not safe for two threads on one document.
  std::mutex lock;
  CGOwned<CGDataProvider> provider;
  GBytes* bytes = nullptr;
  PopplerDocument* poppler = nullptr;
  std::unique_ptr<poppler::document> boxes;
  std::vector<CGPDFPage> pages;
};

namespace {

// The page's poppler object; the caller holds the document's lock.
PopplerPage* PopplerPageOf(CGPDFPage& page) {
  if (!page.poppler) {
    page.poppler = poppler_document_get_page(page.document->poppler, static_cast<int>(page.number - 1));
  }
  return page.poppler;
}

// The box as a CGRect; empty, (0, 0, 0, 0), when a number of it is not
// finite (poppler reads a number too long for a double as infinity, and a
// CGFloat overflows sooner), as NaN would pass every size check after it.
CGRect RectOf(const poppler::rectf& box) {
  const CGRect rect = CGRectMake(static_cast<CGFloat>(box.x()), static_cast<CGFloat>(box.y()),
                                 static_cast<CGFloat>(box.width()), static_cast<CGFloat>(box.height()));
  const bool finite = std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) &&
                      std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
  return finite ? rect : CGRectMake(0, 0, 0, 0);
}

int DegreesOf(poppler::page::orientation_enum orientation) {
  switch (orientation) {
    case poppler::page::landscape: return 90;
    case poppler::page::upside_down: return 180;
    case poppler::page::seascape: return 270;
    default: return 0;
  }
}

std::optional<PageGeometry> ReadGeometry(const poppler::document& document, size_t number) {
  const std::unique_ptr<poppler::page> page(document.create_page(static_cast<int>(number - 1)));
  if (!page) return std::nullopt;
  PageGeometry geometry;
  geometry.boxes[kCGPDFMediaBox] = RectOf(page->page_rect(poppler::media_box));
  geometry.boxes[kCGPDFCropBox] = RectOf(page->page_rect(poppler::crop_box));
  geometry.boxes[kCGPDFBleedBox] = RectOf(page->page_rect(poppler::bleed_box));
  geometry.boxes[kCGPDFTrimBox] = RectOf(page->page_rect(poppler::trim_box));
  geometry.boxes[kCGPDFArtBox] = RectOf(page->page_rect(poppler::art_box));
  geometry.rotation = DegreesOf(page->orientation());
  return geometry;
}

// The page's geometry, read once; null when the page cannot be read.
const PageGeometry* GeometryOf(CGPDFPage* page) {
  if (!page) return nullptr;
  std::lock_guard guard(page->document->lock);
  if (!page->geometry) page->geometry = ReadGeometry(*page->document->boxes, page->number);
  return page->geometry ? &*page->geometry : nullptr;
}

// 0, 1, 2 or 3 clockwise quarter turns, the nearest to `degrees` (wide
// enough for an int turn added to the page's own).
int QuarterTurns(long long degrees) {
  const long turns = std::lround(static_cast<double>(degrees) / 90.0);
  return static_cast<int>(((turns % 4) + 4) % 4);
}

bool LoadReaders(CGPDFDocument& document) {
  const CGDataProvider& provider = *document.provider;
  if (provider.size > static_cast<size_t>(INT_MAX)) return false;  // poppler's C++ interface counts in int
  // The provider keeps the bytes alive as long as the document holds it.
  document.bytes = g_bytes_new_static(provider.data, provider.size);
  // poppler-glib's document first, and the other only while it is open:
  // poppler reports a document's faults through the reader whose document
  // opened when none was, and poppler-glib's logs them at GLib's info
  // level, which GLib does not print by default, where poppler's C++
  // interface would write them to the standard error.
  GError* error = nullptr;
  document.poppler = poppler_document_new_from_bytes(document.bytes, nullptr, &error);
  if (error) g_error_free(error);
  if (!document.poppler) return false;
  document.boxes.reset(poppler::document::load_from_raw_data(static_cast<const char*>(provider.data),
                                                             static_cast<int>(provider.size)));
  return document.boxes && !document.boxes->is_locked();
}

}  // namespace

CGPDFDocumentRef CGPDFDocumentCreateWithProvider(CGDataProviderRef provider) {
  if (!provider) return nullptr;
  CGOwned<CGPDFDocument> document(new (std::nothrow) CGPDFDocument);
  if (!document) return nullptr;
  document->provider.reset(CGRetained(provider));
  if (!LoadReaders(*document)) return nullptr;
  const int count = poppler_document_get_n_pages(document->poppler);
  document->pages.resize(count > 0 ? static_cast<size_t>(count) : 0);
  for (size_t i = 0; i < document->pages.size(); ++i) {
    document->pages[i].document = document.get();
    document->pages[i].number = i + 1;
  }
  return document.release();
}

CFTypeID CGPDFDocumentGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CGPDFDocumentRef CGPDFDocumentCreateWithURL(CFURLRef url) {
  UInt8 path[4096];
  if (!url || !CFURLGetFileSystemRepresentation(url, true, path, sizeof path)) return nullptr;
  CGOwned<CGDataProvider> provider(CGDataProviderCreateWithFilename(reinterpret_cast<const char*>(path)));
  return CGPDFDocumentCreateWithProvider(provider.get());
}

CGPDFDocumentRef CGPDFDocumentRetain(CGPDFDocumentRef document) { return CGRetained(document); }
void CGPDFDocumentRelease(CGPDFDocumentRef document) { CFRelease(document); }

size_t CGPDFDocumentGetNumberOfPages(CGPDFDocumentRef document) {
  return document ? document->pages.size() : 0;
}

CGPDFPageRef CGPDFDocumentGetPage(CGPDFDocumentRef document, size_t pageNumber) {
  if (!document || pageNumber == 0 || pageNumber > document->pages.size()) return nullptr;
  return &document->pages[pageNumber - 1];
}

CGPDFDocumentRef CGPDFPageGetDocument(CGPDFPageRef page) { return page ? page->document : nullptr; }
size_t CGPDFPageGetPageNumber(CGPDFPageRef page) { return page ? page->number : 0; }

CGRect CGPDFPageGetBoxRect(CGPDFPageRef page, CGPDFBox box) {
  const PageGeometry* geometry = GeometryOf(page);
  if (!geometry || box < kCGPDFMediaBox || box > kCGPDFArtBox) return CGRectMake(0, 0, 0, 0);
  return geometry->boxes[static_cast<size_t>(box)];
}

int CGPDFPageGetRotationAngle(CGPDFPageRef page) {
  const PageGeometry* geometry = GeometryOf(page);
  return geometry ? geometry->rotation : 0;
}

CGAffineTransform CGPDFPageGetDrawingTransform(CGPDFPageRef page, CGPDFBox box, CGRect rect, int rotate,
                                               bool preserveAspectRatio) {
  const PageGeometry* geometry = GeometryOf(page);
  if (!geometry || box < kCGPDFMediaBox || box > kCGPDFArtBox) return CGAffineTransformIdentity;
  const CGRect& from = geometry->boxes[static_cast<size_t>(box)];
  const int turns = QuarterTurns(static_cast<long long>(geometry->rotation) + rotate);
  double width = from.size.width;
  double height = from.size.height;
  if (turns % 2) std::swap(width, height);
  if (width <= 0 || height <= 0) return CGAffineTransformIdentity;
  double sx = std::fmin(1.0, std::fabs(rect.size.width) / width);
  double sy = std::fmin(1.0, std::fabs(rect.size.height) / height);
  if (preserveAspectRatio) sx = sy = std::fmin(sx, sy);

  // Clockwise quarter turns in a y-up space: (x, y) -> (y, -x) for each.
  static constexpr double kCos[] = {1, 0, -1, 0};
  static constexpr double kSin[] = {0, 1, 0, -1};
  const double c = kCos[turns];
  const double s = kSin[turns];
  const double boxCentreX = from.origin.x + from.size.width / 2.0;
  const double boxCentreY = from.origin.y + from.size.height / 2.0;
  const double rectCentreX = rect.origin.x + rect.size.width / 2.0;
  const double rectCentreY = rect.origin.y + rect.size.height / 2.0;
  // p' = S R (p - boxCentre) + rectCentre, with R = [c s; -s c].
  const double a = sx * c, b = -sy * s, cc = sx * s, d = sy * c;
  const double tx = rectCentreX - (a * boxCentreX + cc * boxCentreY);
  const double ty = rectCentreY - (b * boxCentreX + d * boxCentreY);
  return CGAffineTransformMake(static_cast<CGFloat>(a), static_cast<CGFloat>(b), static_cast<CGFloat>(cc),
                               static_cast<CGFloat>(d), static_cast<CGFloat>(tx), static_cast<CGFloat>(ty));
}

namespace {

// poppler draws the page as shown: turned by its own rotation, the crop
// box's top left corner at the origin, y down. This maps that space back
// onto the page's own unturned space (y up).
cairo_matrix_t UnturnedFromShown(const PageGeometry& geometry) {
  const double x1 = geometry.crop().origin.x;
  const double y1 = geometry.crop().origin.y;
  const double x2 = x1 + geometry.crop().size.width;
  const double y2 = y1 + geometry.crop().size.height;
  cairo_matrix_t m;
  switch (geometry.rotation) {
    case 90: cairo_matrix_init(&m, 0, 1, 1, 0, x1, y1); break;
    case 180: cairo_matrix_init(&m, -1, 0, 0, 1, x2, y1); break;
    case 270: cairo_matrix_init(&m, 0, -1, -1, 0, x2, y2); break;
    default: cairo_matrix_init(&m, 1, 0, 0, -1, x1, y2); break;
  }
  return m;
}

}  // namespace

void CGContextDrawPDFPage(CGContextRef context, CGPDFPageRef page) {
  const PageGeometry* geometry = GeometryOf(page);
  if (!context || !geometry) return;
  {
    cairo_t* cr = context->cairo.get();
    const CairoStateGuard saved(cr);
    const cairo_matrix_t unturned = UnturnedFromShown(*geometry);
    cairo_transform(cr, &unturned);
    std::lock_guard guard(page->document->lock);
    if (PopplerPage* poppler = PopplerPageOf(*page)) poppler_page_render(poppler, cr);
  }
  context->Flush();
}
