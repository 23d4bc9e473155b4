/*
 * Draws into bitmap memory through cairo, either straight on that memory or on an ARGB32 shadow
 * surface when cairo cannot use the layout or row length. CGBitmapContextCreate checks the
 * arguments, settles who owns the memory and calls Attach, which picks one of the two ways. The
 * fill and image calls finish with Flush, which brings a shadow's pixels back to the memory the
 * caller sees. The user transform lives in cairo's own matrix on top of a vertical flip, so code
 * that reads the matrix has to take the flip out again.
 */
#include <bit>
#include <climits>
#include <cmath>
#include <new>

#include "CoreGraphics/CGInternal.h"

namespace {

// cairo's native word is 0xAARRGGBB: on this machine the bytes B, G, R, A.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// Narrower than what CGImageCreate takes: 16-bit components, straight alpha and pixels without a
// fourth byte can be read as images but not drawn on.
bool DrawableLayout(const CGPixelLayout& layout) {
  if (layout.componentBits != 8) return false;
  switch (layout.alpha) {
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaNoneSkipFirst:
    case kCGImageAlphaNoneSkipLast:
    case kCGImageAlphaOnly:
      return true;
    default:
      return false;
  }
}

// The cairo format that is exactly this memory layout, if there is one.
std::optional<cairo_format_t> DirectFormat(const CGPixelLayout& layout) {
  // Tested before the byte order, which means nothing for one-byte pixels.
  if (layout.AlphaOnly()) return CAIRO_FORMAT_A8;
  // cairo's 32-bit formats are native words, so only the host's own byte order can match. On a
  // little-endian host 0x2002 is ARGB32, while PremultipliedLast has no equivalent in either order
  // and goes through the shadow.
  if (layout.littleEndian != kLittleEndianHost) return std::nullopt;
  if (layout.alpha == kCGImageAlphaPremultipliedFirst) return CAIRO_FORMAT_ARGB32;
  if (layout.alpha == kCGImageAlphaNoneSkipFirst) return CAIRO_FORMAT_RGB24;
  return std::nullopt;
}

// The platform's y-up space over cairo's y-down one.
cairo_matrix_t BaseFlip(size_t height) {
  cairo_matrix_t flip;
  // y' = height - y: in a bitmap 100 high, user y 0 lands on cairo's 100 (the bottom edge) and 100
  // on 0.
  cairo_matrix_init(&flip, 1, 0, 0, -1, 0, static_cast<double>(height));
  return flip;
}

cairo_matrix_t ToCairo(CGAffineTransform t) {
  cairo_matrix_t m;
  // cairo names its terms xx, yx, xy, yy, x0, y0, which is the order of a, b, c, d, tx, ty, so
  // nothing is transposed.
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// The row length cairo gives its own surfaces of this layout, when cairo can
// draw straight into memory of the layout.
std::optional<size_t> CairoStride(const CGPixelLayout& layout, size_t width) {
  const auto format = DirectFormat(layout);
  if (!format) return std::nullopt;
  return static_cast<size_t>(cairo_format_stride_for_width(*format, static_cast<int>(width)));
}

// Whether cairo takes rows of that many bytes: at least its own stride for
// the width, and whole 32-bit words (cairo aligns image rows to words).
bool CairoTakesStride(cairo_format_t format, size_t width, size_t bytesPerRow) {
  constexpr size_t kCairoRowAlignment = sizeof(uint32_t);
  // An alpha-only row 10 pixels wide has a least stride of 12: rows of 12 or 16 bytes are taken,
  // rows of 10 or 14 are not. The upper bound is there because cairo receives the stride as an
  // int.
  const auto least = static_cast<size_t>(cairo_format_stride_for_width(format, static_cast<int>(width)));
  return bytesPerRow >= least && bytesPerRow % kCairoRowAlignment == 0 && bytesPerRow <= INT_MAX;
}

// Needs the data, size, row length and layout fields filled in beforehand. On false the context is
// unusable and the caller has to drop it.
bool Attach(CGContext& context) {
  const int width = static_cast<int>(context.width);
  const int height = static_cast<int>(context.height);
  const auto direct = DirectFormat(context.layout);
  if (direct && CairoTakesStride(*direct, context.width, context.bytesPerRow)) {
    context.direct = true;
    context.surface.reset(cairo_image_surface_create_for_data(context.data, *direct, width, height,
                                                              static_cast<int>(context.bytesPerRow)));
  } else {
    context.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  }
  // cairo reports failure through an object in an error state, not through null, so the status is
  // what has to be checked.
  if (cairo_surface_status(context.surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  if (!context.direct) {
    // Start from what the memory holds, so drawing composites over it.
    cairo_surface_flush(context.surface.get());
    uint8_t* shadow = cairo_image_surface_get_data(context.surface.get());
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(context.surface.get()));
    for (size_t y = 0; y < context.height; ++y) {
      CGDecodeRow(context.layout, context.data + y * context.bytesPerRow, context.width,
                  reinterpret_cast<uint32_t*>(shadow + y * stride));
    }
    // The rows were written behind cairo's back; this makes it drop anything it had cached about
    // them.
    cairo_surface_mark_dirty(context.surface.get());
  }
  context.cairo.reset(cairo_create(context.surface.get()));
  if (cairo_status(context.cairo.get()) != CAIRO_STATUS_SUCCESS) return false;
  // The flip sits beneath every later user transform, and CGContextGetCTM counts on it being
  // there.
  const cairo_matrix_t flip = BaseFlip(context.height);
  cairo_set_matrix(context.cairo.get(), &flip);
  return true;
}

}  // namespace

CGContext::~CGContext() = default;

CFTypeID CGContextGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

// For a direct surface, finishing cairo's pending work is enough. A shadow is encoded back in
// full, whatever the size of the area drawn, so the cost of each drawing call grows with the
// bitmap.
void CGContext::Flush() {
  cairo_surface_flush(surface.get());
  if (direct) return;
  const uint8_t* shadow = cairo_image_surface_get_data(surface.get());
  const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(surface.get()));
  for (size_t y = 0; y < height; ++y) {
    CGEncodeRow(layout, reinterpret_cast<const uint32_t*>(shadow + y * stride), width, data + y * bytesPerRow);
  }
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo) {
  if (width == 0 || height == 0 || width > kCGLargestSide || height > kCGLargestSide) return nullptr;
  const bool alphaOnly = (bitmapInfo & kCGBitmapAlphaInfoMask) == kCGImageAlphaOnly;
  // A skipped byte still takes up room, so RGB layouts count four components: 8 bits each give 32
  // per pixel, and alpha only gives 8.
  const size_t bitsPerPixel = bitsPerComponent * (alphaOnly ? 1 : 4);
  const auto layout = CGPixelLayoutFor(bitsPerComponent, bitsPerPixel, bitmapInfo, space != nullptr);
  if (!layout || !DrawableLayout(*layout)) return nullptr;
  const size_t rowBytes = width * layout->BytesPerPixel();
  // Memory of the context's own is laid out as cairo wants it, so that
  // cairo draws straight into it.
  if (!data && bytesPerRow == 0) bytesPerRow = CairoStride(*layout, width).value_or(rowBytes);
  // This also refuses caller memory given with a row length of 0, since only the context's own
  // memory gets a default.
  if (bytesPerRow < rowBytes) return nullptr;
  const auto total = CGCheckedProduct(height, bytesPerRow);
  if (!total) return nullptr;

  CGOwned<CGContext> context(new (std::nothrow) CGContext);
  if (!context) return nullptr;
  if (!data) {
    // The trailing parentheses zero the array, so an own bitmap with alpha starts out fully
    // transparent.
    context->ownData.reset(new (std::nothrow) uint8_t[*total]());
    if (!context->ownData) return nullptr;
    data = context->ownData.get();
  }
  context->data = static_cast<uint8_t*>(data);
  context->width = width;
  context->height = height;
  context->bytesPerRow = bytesPerRow;
  context->layout = *layout;
  if (!Attach(*context)) return nullptr;
  return context.release();
}

CGContextRef CGContextRetain(CGContextRef context) { return CGRetained(context); }
void CGContextRelease(CGContextRef context) { CFRelease(context); }

void* CGBitmapContextGetData(CGContextRef context) { return context ? context->data : nullptr; }
size_t CGBitmapContextGetWidth(CGContextRef context) { return context ? context->width : 0; }
size_t CGBitmapContextGetHeight(CGContextRef context) { return context ? context->height : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef context) { return context ? context->bytesPerRow : 0; }

void CGContextSaveGState(CGContextRef context) {
  if (!context) return;
  // cairo saves its source along with the matrix and clip, so the fill colour is restored too.
  cairo_save(context->cairo.get());
  ++context->savedStates;
}

void CGContextRestoreGState(CGContextRef context) {
  // An unmatched cairo_restore would break the context for good.
  if (!context || context->savedStates == 0) return;
  cairo_restore(context->cairo.get());
  --context->savedStates;
}

// cairo's matrix is the user transform followed by the flip. The flip is its own inverse, so
// applying it once more leaves the user transform: with height 100 and a translation of (10, 20),
// the origin goes to (10, 80) in cairo and back to (10, 20).
CGAffineTransform CGContextGetCTM(CGContextRef context) {
  if (!context) return CGAffineTransformIdentity;
  cairo_matrix_t current;
  cairo_get_matrix(context->cairo.get(), &current);
  const cairo_matrix_t flip = BaseFlip(context->height);
  cairo_matrix_t ctm;
  cairo_matrix_multiply(&ctm, &current, &flip);
  return CGAffineTransformMake(static_cast<CGFloat>(ctm.xx), static_cast<CGFloat>(ctm.yx),
                               static_cast<CGFloat>(ctm.xy), static_cast<CGFloat>(ctm.yy),
                               static_cast<CGFloat>(ctm.x0), static_cast<CGFloat>(ctm.y0));
}

void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform) {
  if (!context) return;
  const cairo_matrix_t m = ToCairo(transform);
  // A singular matrix would put cairo into an error state.
  cairo_matrix_t probe = m;
  // The inversion overwrites its argument, hence the copy. A scale of 0 on one axis is the usual
  // case that stops here.
  if (cairo_matrix_invert(&probe) != CAIRO_STATUS_SUCCESS) return;
  // cairo_transform applies m before the current matrix, which gives the order the header
  // promises.
  cairo_transform(context->cairo.get(), &m);
}

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy) {
  CGContextConcatCTM(context, CGAffineTransformMake(sx, 0, 0, sy, 0, 0));
}

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty) {
  CGContextConcatCTM(context, CGAffineTransformMake(1, 0, 0, 1, tx, ty));
}

void CGContextRotateCTM(CGContextRef context, CGFloat angle) {
  const auto c = static_cast<CGFloat>(std::cos(angle));
  const auto s = static_cast<CGFloat>(std::sin(angle));
  // A quarter turn has c = 0 and s = 1 and takes (1, 0) to (0, 1), anticlockwise with y upwards.
  CGContextConcatCTM(context, CGAffineTransformMake(c, s, -s, c, 0, 0));
}

void CGContextBeginPage(CGContextRef, const CGRect*) {}
void CGContextEndPage(CGContextRef) {}

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
  if (context) cairo_set_source_rgba(context->cairo.get(), red, green, blue, alpha);
}

void CGContextFillRect(CGContextRef context, CGRect rect) {
  if (!context) return;
  cairo_t* cr = context->cairo.get();
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  // Filling also clears the path, so the next rectangle does not add to this one.
  cairo_fill(cr);
  context->Flush();
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image) {
  // A zero side would make the scale below singular and put cairo into an error state.
  if (!context || !image || rect.size.width == 0 || rect.size.height == 0) return;
  CairoSurface pixels = image->Decode();
  if (!pixels) return;
  {
    cairo_t* cr = context->cairo.get();
    const CairoStateGuard saved(cr);
    // Image space: its first row at the rectangle's top, y downwards.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    // An image of 50 x 20 drawn into (10, 10, 100, 40) starts at (10, 50) with scales 2 and -2:
    // row 0 lies at y = 50 and the end of the last row at 50 - 40 = 10.
    cairo_scale(cr, rect.size.width / static_cast<double>(image->width),
                -rect.size.height / static_cast<double>(image->height));
    cairo_set_source_surface(cr, pixels.get(), 0, 0);
    // Filtering at the border samples beyond the image. Padding repeats the edge pixels there,
    // where the default would mix in transparency. Extend and filter belong to the pattern just
    // set, so they must follow cairo_set_source_surface.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // A padded source has no end, so this rectangle is what confines the drawing to the image.
    cairo_rectangle(cr, 0, 0, static_cast<double>(image->width), static_cast<double>(image->height));
    cairo_fill(cr);
  }
  context->Flush();
}
