/*
 * Decides whether a described pixel format can be handled and converts rows of pixels between that
 * format and premultiplied 0xAARRGGBB words. CGPixelLayoutFor comes first: it turns bit counts and
 * flags into a CGPixelLayout or refuses them, and the row functions then rely on that layout being
 * consistent. Decoding takes 8-bit and 16-bit components, encoding 8-bit ones. No state is kept
 * between calls.
 */
#include "CoreGraphics/CGPixelLayout.h"

namespace {

// A skipped byte still takes up room in the pixel, so the two skip kinds count 4 components like
// those with real alpha.
size_t ComponentsFor(CGImageAlphaInfo alpha) {
  switch (alpha) {
    case kCGImageAlphaNone: return 3;
    case kCGImageAlphaOnly: return 1;
    default: return 4;
  }
}

bool AlphaFirst(CGImageAlphaInfo alpha) {
  return alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaFirst ||
         alpha == kCGImageAlphaNoneSkipFirst;
}
bool HasAlpha(CGImageAlphaInfo alpha) {
  // Leans on the numeric order of the enum, where the four kinds with real alpha are consecutive;
  // alpha-only and the skip kinds fall outside.
  return alpha >= kCGImageAlphaPremultipliedLast && alpha <= kCGImageAlphaFirst;
}
bool Premultiplied(CGImageAlphaInfo alpha) {
  return alpha == kCGImageAlphaPremultipliedLast || alpha == kCGImageAlphaPremultipliedFirst;
}

// Whether the byte order suits the component size (and gives its endianness).
std::optional<bool> LittleEndianFor(uint32_t order, size_t bitsPerComponent, size_t components) {
  if (order == kCGBitmapByteOrderDefault) return false;
  if (bitsPerComponent == 8) {
    if (order == kCGBitmapByteOrder32Big) return false;
    // This order reverses whole 32-bit pixels, so with 8-bit components it is accepted only when a
    // pixel has four of them.
    if (order == kCGBitmapByteOrder32Little && components == 4) return true;
  } else {
    if (order == kCGBitmapByteOrder16Big) return false;
    if (order == kCGBitmapByteOrder16Little) return true;
  }
  return std::nullopt;
}

// Component i of the pixel at `pixel`, scaled to 0..255.
uint32_t Component(const CGPixelLayout& layout, const uint8_t* pixel, size_t i) {
  if (layout.componentBits == 8) {
    // Reversal mirrors the index: with alpha first, component 0 is alpha and sits in byte 3.
    return layout.littleEndian ? pixel[layout.componentCount - 1 - i] : pixel[i];
  }
  const uint8_t* at = pixel + 2 * i;
  const uint32_t value = layout.littleEndian ? (at[0] | at[1] << 8) : (at[0] << 8 | at[1]);
  // Adding half the divisor rounds to nearest: 32768 gives 8388607 / 65535 = 128. The largest sum,
  // 16744192, fits 32 bits.
  return (value * 255 + 32767) / 65535;
}

// Rounds to nearest: colour 200 at alpha 128 gives 25727 / 255 = 100.
uint32_t Premultiply(uint32_t colour, uint32_t alpha) { return (colour * alpha + 127) / 255; }

}  // namespace

std::optional<size_t> CGCheckedProduct(size_t a, size_t b) {
  size_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::optional<CGPixelLayout> CGPixelLayoutFor(size_t bitsPerComponent, size_t bitsPerPixel,
                                              CGBitmapInfo bitmapInfo, bool hasColorSpace) {
  // Flags outside the two masks, such as float components, are refused rather than ignored, since
  // the pixels would be misread.
  if (bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) return std::nullopt;
  const CGImageAlphaInfo alpha = bitmapInfo & kCGBitmapAlphaInfoMask;
  if (alpha > kCGImageAlphaOnly) return std::nullopt;
  if (bitsPerComponent != 8 && bitsPerComponent != 16) return std::nullopt;
  const size_t components = ComponentsFor(alpha);
  // Pixels must be tightly packed: 8-bit components with a skipped byte need 32 bits, so 24 is
  // refused.
  if (bitsPerPixel != bitsPerComponent * components) return std::nullopt;
  if (alpha != kCGImageAlphaOnly && !hasColorSpace) return std::nullopt;
  const auto little = LittleEndianFor(bitmapInfo & kCGBitmapByteOrderMask, bitsPerComponent, components);
  if (!little) return std::nullopt;
  return CGPixelLayout{bitsPerComponent, components, alpha, *little};
}

void CGDecodeRow(const CGPixelLayout& layout, const uint8_t* row, size_t width, uint32_t* out) {
  const size_t step = layout.BytesPerPixel();
  const bool first = AlphaFirst(layout.alpha);
  const bool hasAlpha = HasAlpha(layout.alpha);
  const bool premultiply = hasAlpha && !Premultiplied(layout.alpha);
  for (size_t x = 0; x < width; ++x, row += step) {
    if (layout.AlphaOnly()) {
      // An alpha-only pixel becomes black with that coverage, which is already premultiplied.
      out[x] = Component(layout, row, 0) << 24;
      continue;
    }
    const size_t colour = first ? 1 : 0;
    uint32_t red = Component(layout, row, colour);
    uint32_t green = Component(layout, row, colour + 1);
    uint32_t blue = Component(layout, row, colour + 2);
    uint32_t alpha = 255;
    // For the skip kinds the padding byte is never read and the pixel stays opaque.
    if (hasAlpha) alpha = Component(layout, row, first ? 0 : 3);
    if (premultiply) {
      red = Premultiply(red, alpha);
      green = Premultiply(green, alpha);
      blue = Premultiply(blue, alpha);
    } else if (hasAlpha) {
      // Premultiplied data cannot hold colour above its alpha.
      red = red > alpha ? alpha : red;
      green = green > alpha ? alpha : green;
      blue = blue > alpha ? alpha : blue;
    }
    out[x] = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

void CGEncodeRow(const CGPixelLayout& layout, const uint32_t* words, size_t width, uint8_t* row) {
  // A 16-bit layout leaves the row untouched, and the caller is not told.
  if (layout.componentBits != 8) return;
  const size_t step = layout.BytesPerPixel();
  const bool first = AlphaFirst(layout.alpha);
  const bool hasAlpha = HasAlpha(layout.alpha);
  for (size_t x = 0; x < width; ++x, row += step) {
    const uint32_t word = words[x];
    if (layout.AlphaOnly()) {
      row[0] = static_cast<uint8_t>(word >> 24);
      continue;
    }
    const uint8_t alpha = hasAlpha ? static_cast<uint8_t>(word >> 24) : 0xFF;
    // Components in the order the alpha info names them.
    uint8_t components[4];
    // In a four-component layout with premultiplied alpha first, 0x80402010 is stored as 80 40 20
    // 10, or as 10 20 40 80 when reversed.
    const size_t colour = first ? 1 : 0;
    components[first ? 0 : 3] = alpha;
    components[colour] = static_cast<uint8_t>(word >> 16);
    components[colour + 1] = static_cast<uint8_t>(word >> 8);
    components[colour + 2] = static_cast<uint8_t>(word);
    for (size_t i = 0; i < 4; ++i) row[layout.littleEndian ? 3 - i : i] = components[i];
  }
}
