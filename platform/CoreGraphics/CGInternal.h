// Private to this layer: the objects behind the references.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "CoreFoundation/CFRuntime.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPixelLayout.h"

// Retains a possibly null object and returns it.
template <class Object>
Object* CGRetained(Object* object) {
  if (object) CFRetain(object);
  return object;
}
template <class Object>
using CGOwned = CFOwned<Object*>;

struct CGColorSpace final : CFRuntimeBase {
  CGColorSpace() : CFRuntimeBase(CGColorSpaceGetTypeID()) {}
  size_t components = 3;
};

struct CGDataProvider final : CFRuntimeBase {
  CGDataProvider(void* infoIn, const void* dataIn, size_t sizeIn, CGDataProviderReleaseDataCallback releaseIn)
      : CFRuntimeBase(CGDataProviderGetTypeID()), info(infoIn), data(dataIn), size(sizeIn), release(releaseIn) {}
  ~CGDataProvider() override {
    if (release) release(info, data, size);
  }

  void* const info;
  const void* const data;
  const size_t size;
  const CGDataProviderReleaseDataCallback release;
};

struct CairoSurfaceDestroyer {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroyer>;
struct CairoDestroyer {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using Cairo = std::unique_ptr<cairo_t, CairoDestroyer>;

// cairo's image surfaces (pixman's) take no side above 32767 pixels: the
// longest side an image or a bitmap context of this layer can have.
inline constexpr size_t kCGLargestSide = 32767;

// Saves the cairo state and restores it when the scope ends, on every path
// (an unmatched restore would leave the cairo state broken for good).
class CairoStateGuard {
 public:
  explicit CairoStateGuard(cairo_t* cairo) : cairo_(cairo) { cairo_save(cairo_); }
  ~CairoStateGuard() { cairo_restore(cairo_); }
  CairoStateGuard(const CairoStateGuard&) = delete;
  CairoStateGuard& operator=(const CairoStateGuard&) = delete;

 private:
  cairo_t* const cairo_;
};

struct CGImage final : CFRuntimeBase {
  CGImage() : CFRuntimeBase(CGImageGetTypeID()) {}
  size_t width = 0;
  size_t height = 0;
  size_t bytesPerRow = 0;
  CGBitmapInfo bitmapInfo = 0;
  CGPixelLayout layout;
  CGOwned<CGColorSpace> space;
  CGOwned<CGDataProvider> provider;

  // A new premultiplied ARGB32 surface holding the image's pixels; null when
  // cairo cannot make one.
  CairoSurface Decode() const;
};

// The context's cairo state draws either straight into the caller's memory
// (when cairo's own layout is the memory's) or into a surface of its own
// whose pixels are written back after every drawing call.
struct CGContext final : CFRuntimeBase {
  CGContext() : CFRuntimeBase(CGContextGetTypeID()) {}
  ~CGContext() override;

  uint8_t* data = nullptr;
  std::unique_ptr<uint8_t[]> ownData;  // when the context allocated the memory
  size_t width = 0;
  size_t height = 0;
  size_t bytesPerRow = 0;
  CGPixelLayout layout;
  bool direct = false;
  CairoSurface surface;
  Cairo cairo;
  int savedStates = 0;

  // Makes the memory show what was drawn.
  void Flush();
};
