// Pixel storage and conversions of the graphics runtime: size limits, large
// buffers that fault little, and the conversion between straight words
// (what callers see) and premultiplied words (what cairo draws on).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/VOSPixelMemory.h"

namespace vgs_local {

// Whether a width x height bitmap is within the runtime's limits (0 allowed).
bool IsAllowedSize(uint64_t width, uint64_t height);

// The bytes from one row to the next, as cairo lays out ARGB32 for `width`
// pixels. Its rows are whole words with no gap, so every pixel buffer of the
// runtime, straight or premultiplied, is width x height words, handed to
// cairo, libpng and TurboJPEG with this stride.
int SurfaceStride(uint32_t width);

using vos_pixels::PixelFill;

// An owned buffer of 32-bit words, allocated by the policy of
// runtime/VOSPixelMemory.h; large ones come from, and go back to, the pool
// of GraphicsPool.h.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  ~PixelBuffer();

  // Replaces the buffer by `words` words, zero or undefined as `fill` says;
  // false (and empty) when the memory cannot be had.
  bool Allocate(size_t words, PixelFill fill);
  void Free();

  uint32_t* data() const { return words_; }
  size_t size() const { return count_; }

 private:
  uint32_t* words_ = nullptr;
  size_t count_ = 0;
  size_t mappedBytes_ = 0;  // 0: from the heap
};

// straight 0xAARRGGBB -> premultiplied, each channel round(c x a / 255).
void Premultiply(const uint32_t* straight, uint32_t* premultiplied, size_t count);
// premultiplied -> straight, each channel round(c x 255 / a), at most 255;
// alpha 0 gives 0.
void Unpremultiply(const uint32_t* premultiplied, uint32_t* straight, size_t count);

}  // namespace vgs_local
