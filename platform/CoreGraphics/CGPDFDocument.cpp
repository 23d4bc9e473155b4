#include "CoreGraphics/CGPDFDocument.h"

#include <poppler.h>

#include <cmath>
#include <mutex>
#include <new>

#include "CoreGraphics/CGInternal.h"

struct CGPDFPage {
  CGPDFDocument* document = nullptr;
  size_t number = 0;
  PopplerPage* poppler = nullptr;  // made on first use, under the document's lock
};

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

struct PageGeometry {
  CGRect box;           // the crop box, in the page's own units, not rotated
  double shownWidth;    // the box as shown, after the page's own rotation
  double shownHeight;
};

bool GeometryOf(CGPDFPage& page, PageGeometry& geometry) {
  std::lock_guard guard(page.document->lock);
  PopplerPage* poppler = PopplerPageOf(page);
  if (!poppler) return false;
  PopplerRectangle crop;
  poppler_page_get_crop_box(poppler, &crop);
  const double x = std::fmin(crop.x1, crop.x2);
  const double y = std::fmin(crop.y1, crop.y2);
  geometry.box = CGRectMake(static_cast<CGFloat>(x), static_cast<CGFloat>(y),
                            static_cast<CGFloat>(std::fabs(crop.x2 - crop.x1)),
                            static_cast<CGFloat>(std::fabs(crop.y2 - crop.y1)));
  poppler_page_get_size(poppler, &geometry.shownWidth, &geometry.shownHeight);
  return true;
}

// 0, 90, 180 or 270.
int QuarterTurns(int degrees) {
  const long turns = std::lround(static_cast<double>(degrees) / 90.0);
  return static_cast<int>(((turns % 4) + 4) % 4);
}

}  // namespace

CGPDFDocumentRef CGPDFDocumentCreateWithProvider(CGDataProviderRef provider) {
  if (!provider) return nullptr;
  CGOwned<CGPDFDocument> document(new (std::nothrow) CGPDFDocument);
  if (!document) return nullptr;
  document->provider.reset(CGRetained(provider));
  // The provider keeps the bytes alive as long as the document holds it.
  document->bytes = g_bytes_new_static(provider->data, provider->size);
  GError* error = nullptr;
  document->poppler = poppler_document_new_from_bytes(document->bytes, nullptr, &error);
  if (error) g_error_free(error);
  if (!document->poppler) return nullptr;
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

CGRect CGPDFPageGetBoxRect(CGPDFPageRef page, CGPDFBox /*box*/) {
  PageGeometry geometry;
  if (!page || !GeometryOf(*page, geometry)) return CGRectMake(0, 0, 0, 0);
  return geometry.box;
}

CGAffineTransform CGPDFPageGetDrawingTransform(CGPDFPageRef page, CGPDFBox /*box*/, CGRect rect, int rotate,
                                               bool preserveAspectRatio) {
  PageGeometry geometry;
  if (!page || !GeometryOf(*page, geometry)) return CGAffineTransformIdentity;
  // The space CGContextDrawPDFPage draws in already shows the page turned by
  // its own rotation: only `rotate` is left to apply.
  const int turns = QuarterTurns(rotate);
  double width = geometry.shownWidth;
  double height = geometry.shownHeight;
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
  const double boxCentreX = geometry.box.origin.x + geometry.shownWidth / 2;
  const double boxCentreY = geometry.box.origin.y + geometry.shownHeight / 2;
  const double rectCentreX = rect.origin.x + rect.size.width / 2.0;
  const double rectCentreY = rect.origin.y + rect.size.height / 2.0;
  // p' = S R (p - boxCentre) + rectCentre, with R = [c s; -s c].
  const double a = sx * c, b = -sy * s, cc = sx * s, d = sy * c;
  const double tx = rectCentreX - (a * boxCentreX + cc * boxCentreY);
  const double ty = rectCentreY - (b * boxCentreX + d * boxCentreY);
  return CGAffineTransformMake(static_cast<CGFloat>(a), static_cast<CGFloat>(b), static_cast<CGFloat>(cc),
                               static_cast<CGFloat>(d), static_cast<CGFloat>(tx), static_cast<CGFloat>(ty));
}

void CGContextDrawPDFPage(CGContextRef context, CGPDFPageRef page) {
  PageGeometry geometry;
  if (!context || !page || !GeometryOf(*page, geometry)) return;
  cairo_t* cr = context->cairo.get();
  cairo_save(cr);
  // poppler draws the shown page with its top left at the origin, y down.
  cairo_translate(cr, geometry.box.origin.x, geometry.box.origin.y + geometry.shownHeight);
  cairo_scale(cr, 1, -1);
  {
    std::lock_guard guard(page->document->lock);
    poppler_page_render(PopplerPageOf(*page), cr);
  }
  cairo_restore(cr);
  context->Flush();
}
