// Private to this layer: the objects behind the references.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGObject.h"
#include "CoreGraphics/CGPixelLayout.h"

struct CGColorSpace final : CGObject {
  size_t components = 3;
};

struct CGDataProvider final : CGObject {
  CGDataProvider(void* infoIn, const void* dataIn, size_t sizeIn, CGDataProviderReleaseDataCallback releaseIn)
      : info(infoIn), data(dataIn), size(sizeIn), release(releaseIn) {}
  ~CGDataProvider() override {
    if (release) release(info, data, size);
  }

  void* const info;
  const void* const data;
  const size_t size;
  const CGDataProviderReleaseDataCallback release;
};

// Releases one object of this layer when it goes.
struct CGObjectReleaser {
  void operator()(CGObject* object) const { CGObjectRelease(object); }
};
template <class Object>
using CGOwned = std::unique_ptr<Object, CGObjectReleaser>;

struct CairoSurfaceDestroyer {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroyer>;
struct CairoDestroyer {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using Cairo = std::unique_ptr<cairo_t, CairoDestroyer>;

struct CGImage final : CGObject {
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
struct CGContext final : CGObject {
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
