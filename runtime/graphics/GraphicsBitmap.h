// The runtime's bitmap: straight pixel words as callers gave them, and, once
// something draws into it or draws it, a premultiplied cairo surface. The
// straight words are what GetPixels, Copy and the encoders read: kept bit
// for bit until a context draws, then converted back from the surface when
// next read. A bitmap and the contexts on it are used by one thread at a
// time.
#pragma once

#include <cairo.h>

#include "runtime/VGSGraphics.h"
#include "runtime/VOSRefCounted.h"
#include "runtime/graphics/GraphicsPixels.h"
#include "runtime/graphics/GraphicsPool.h"

namespace vgs_local {

class Bitmap final : public vos_impl::RefCounted<VGSBitmapImage, &VGS_BITMAP_IMAGE_GUID>,
                     private PoolUser {
 public:
  // A new bitmap (one reference) of straight pixels taken over, or null
  // when the size is refused or memory cannot be had. `pixels` must hold
  // width x height words.
  static Bitmap* FromStraight(uint32_t width, uint32_t height, PixelBuffer pixels);
  // A copy of `pixels` (null: transparent black).
  static Bitmap* FromCopy(uint32_t width, uint32_t height, const VOSCOLOR* pixels);
  // A transparent black bitmap for a context to draw on: its surface only,
  // the straight words made when first read.
  static Bitmap* ForDrawing(uint32_t width, uint32_t height);

  bool Copy(VOSObject** out) const override;
  int32_t Compare(const VOSObject* other) const override;
  const VOSGUID* GetType() const override { return &VGS_BITMAP_IMAGE_GUID; }
  bool SaveToIO(VOSIO* stream, const VOSCHAR* type) const override;
  uint32_t GetWidth() const override { return width_; }
  uint32_t GetHeight() const override { return height_; }
  bool GetPixels(VOSCOLOR* buffer) const override;

  // The straight words, width x height (null when empty or out of memory).
  const uint32_t* Straight() const;
  // Whether Straight() is ready without converting from the surface.
  bool HasCurrentStraight() const { return !straightStale_; }
  // The premultiplied surface for reading (drawing this bitmap elsewhere);
  // null when out of memory.
  cairo_surface_t* SourceSurface() const;
  // The same surface, for a context to draw on (each drawing operation calls
  // WillDraw first, after which the straight words are read back from it).
  cairo_surface_t* TargetSurface();
  // Called by a context before each drawing operation.
  void WillDraw() { straightStale_ = true; }

 protected:
  ~Bitmap() override;  // released, never deleted

 private:
  Bitmap(uint32_t width, uint32_t height) : width_(width), height_(height) {}
  bool MakeSurface() const;

  const uint32_t width_;
  const uint32_t height_;
  mutable PixelBuffer straight_;
  mutable bool straightStale_ = false;  // the surface holds newer pixels
  mutable PixelBuffer premultiplied_;
  mutable cairo_surface_t* surface_ = nullptr;
};

// The runtime's own bitmap behind an image, or null for another kind.
const Bitmap* AsBitmap(const VGSImage* image);
Bitmap* AsBitmap(VGSBitmapImage* image);

}  // namespace vgs_local
