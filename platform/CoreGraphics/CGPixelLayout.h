// Private to this layer: how the pixels of an image or a bitmap context lie
// in memory, and conversion between that and cairo's premultiplied native
// 0xAARRGGBB words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "CoreGraphics/CGImage.h"

struct CGPixelLayout {
  size_t componentBits = 8;   // 8 or 16
  size_t componentCount = 4;  // 1 (alpha only), 3 or 4
  CGImageAlphaInfo alpha = kCGImageAlphaNone;
  // 8-bit components: each 32-bit pixel reversed. 16-bit: each component
  // low byte first.
  bool littleEndian = false;

  size_t BitsPerPixel() const { return componentBits * componentCount; }
  size_t BytesPerPixel() const { return BitsPerPixel() / 8; }
  bool AlphaOnly() const { return alpha == kCGImageAlphaOnly; }
};

// The layout for these properties, or none when this layer cannot read it.
// An RGB layout needs a colour space; an alpha-only one takes any.
std::optional<CGPixelLayout> CGPixelLayoutFor(size_t bitsPerComponent, size_t bitsPerPixel,
                                              CGBitmapInfo bitmapInfo, bool hasColorSpace);

// a x b, or none when it overflows.
std::optional<size_t> CGCheckedProduct(size_t a, size_t b);

// Converts `width` pixels of `row` into premultiplied native words.
void CGDecodeRow(const CGPixelLayout& layout, const uint8_t* row, size_t width, uint32_t* out);
// Converts `width` premultiplied native words into `row` (8-bit layouts only;
// skipped bytes become 0xFF, a non-premultiplied alpha layout is not written).
void CGEncodeRow(const CGPixelLayout& layout, const uint32_t* words, size_t width, uint8_t* row);
