/*
 * Creates and reads colour spaces, data providers and images, and decodes images for drawing. A
 * provider points at bytes, and an image describes rows within them while holding its own
 * references to the provider and colour space. CGImageCreate proves that the described rows fit
 * the provider, and CGImage::Decode relies on that when it reads them. CGContextDrawImage uses the
 * decoded surface as its source.
 */
#include <memory>
#include <new>
#include <string>

#include "CoreGraphics/CGInternal.h"
#include "platform/GuardedFile.h"

CFTypeID CGColorSpaceGetTypeID() {
  // Registered on the first call; the static keeps the same id for later ones.
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}
CFTypeID CGDataProviderGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}
CFTypeID CGImageGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new (std::nothrow) CGColorSpace; }
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) { return CGRetained(space); }
void CGColorSpaceRelease(CGColorSpaceRef space) { CFRelease(space); }
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) { return space ? space->components : 0; }

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
  if (!data) return nullptr;
  // If the allocation fails, releaseData has not run and the bytes still belong to the caller.
  return new (std::nothrow) CGDataProvider(info, data, size, releaseData);
}

namespace {

// The provider's info is the string that holds the file's bytes.
void FreeFileBytes(void* info, const void*, size_t) { delete static_cast<std::string*>(info); }

}  // namespace

CGDataProviderRef CGDataProviderCreateWithFilename(const char* filename) {
  // The string stays at one heap address from here on, so the pointer to its bytes holds even when
  // a short string keeps them inside itself.
  std::unique_ptr<std::string> bytes(new (std::nothrow) std::string);
  if (!bytes ||
      !ReadGuardedFile(filename, kCGDataProviderLargestFile, GuardedFileLink::kFollow, bytes.get())) {
    return nullptr;
  }
  // A string's data has an address even when the file is empty.
  CGDataProviderRef provider = CGDataProviderCreateWithData(bytes.get(), bytes->data(), bytes->size(), FreeFileBytes);
  // The provider's callback now deletes the string. Without a provider, the unique_ptr still does.
  if (provider) bytes.release();
  return provider;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) { return CGRetained(provider); }
void CGDataProviderRelease(CGDataProviderRef provider) { CFRelease(provider); }

CFDataRef CGDataProviderCopyData(CGDataProviderRef provider) {
  if (!provider) return nullptr;
  return CFDataCreate(kCFAllocatorDefault, static_cast<const UInt8*>(provider->data),
                      static_cast<CFIndex>(provider->size));
}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat* decode, bool /*shouldInterpolate*/,
                         CGColorRenderingIntent /*intent*/) {
  // A decode array is refused, not ignored, because leaving it out would change the colours.
  if (width == 0 || height == 0 || !provider || decode) return nullptr;
  const auto layout = CGPixelLayoutFor(bitsPerComponent, bitsPerPixel, bitmapInfo, space != nullptr);
  if (!layout) return nullptr;
  const auto rowBytes = CGCheckedProduct(width, layout->BytesPerPixel());
  if (!rowBytes || bytesPerRow < *rowBytes) return nullptr;
  // The last row needs only its pixels, not the whole stride.
  const auto before = CGCheckedProduct(height - 1, bytesPerRow);
  // With 3 rows of 80 bytes at a stride of 100, the provider needs 200 + 80 = 280 bytes, not 300.
  // Comparing the offset with the size first keeps the subtraction from wrapping below zero.
  if (!before || *before > provider->size || provider->size - *before < *rowBytes) return nullptr;
  // Decode passes both sides to cairo as int, so they are bounded here.
  if (width > kCGLargestSide || height > kCGLargestSide) return nullptr;

  auto* image = new (std::nothrow) CGImage;
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  image->bytesPerRow = bytesPerRow;
  image->bitmapInfo = bitmapInfo;
  image->layout = *layout;
  // The space may be null for an alpha-only image. With references of its own, the image outlasts
  // the caller's release of either object.
  image->space.reset(CGRetained(space));
  image->provider.reset(CGRetained(provider));
  return image;
}

CGImageRef CGImageRetain(CGImageRef image) { return CGRetained(image); }
void CGImageRelease(CGImageRef image) { CFRelease(image); }

size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }
size_t CGImageGetBitsPerComponent(CGImageRef image) { return image ? image->layout.componentBits : 0; }
size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? image->layout.BitsPerPixel() : 0; }
size_t CGImageGetBytesPerRow(CGImageRef image) { return image ? image->bytesPerRow : 0; }
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) { return image ? image->bitmapInfo : 0; }
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image) {
  // The mask drops the byte order: 0x2002 gives 2, premultiplied first.
  return image ? image->bitmapInfo & kCGBitmapAlphaInfoMask : kCGImageAlphaNone;
}
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) { return image ? image->space.get() : nullptr; }
CGDataProviderRef CGImageGetDataProvider(CGImageRef image) { return image ? image->provider.get() : nullptr; }

// Each call builds a new ARGB32 surface, which the caller owns; nothing is cached in the image.
// Null means that cairo could not make the surface.
CairoSurface CGImage::Decode() const {
  CairoSurface decoded(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                  static_cast<int>(height)));
  if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(decoded.get());
  uint8_t* pixels = cairo_image_surface_get_data(decoded.get());
  const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(decoded.get()));
  const auto* source = static_cast<const uint8_t*>(provider->data);
  for (size_t y = 0; y < height; ++y) {
    // Source and surface both run top row first but have their own row lengths, so each offset
    // uses its own stride. No bounds are checked here, as CGImageCreate has done so.
    CGDecodeRow(layout, source + y * bytesPerRow, width, reinterpret_cast<uint32_t*>(pixels + y * stride));
  }
  // Tells cairo that the pixels changed outside its own drawing, before the surface is used as a
  // source.
  cairo_surface_mark_dirty(decoded.get());
  return decoded;
}
