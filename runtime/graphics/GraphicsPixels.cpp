/*
 * Owns the pixel memory of the graphics runtime and converts pixels between straight and
 * premultiplied form. PixelBuffer takes small blocks from the heap and large ones from the shared
 * pool or a new mapping; mappedBytes_ records which, and Free relies on it to return the block the
 * right way. Premultiply works by arithmetic, four pixels at a time where SSE2 exists, while
 * Unpremultiply looks its divisions up in a table built on first use.
 */
#include "runtime/graphics/GraphicsPixels.h"

#include <cairo.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <utility>

#include "runtime/VGSGraphics.h"
#include "runtime/graphics/GraphicsPool.h"

namespace vgs_local {

namespace {

// kUnpremultiplied[a][c]: round(c x 255 / a), at most 255.
struct UnpremultiplyTable {
  std::array<std::array<uint8_t, 256>, 256> values{};
  UnpremultiplyTable() {
    // Alpha starts at 1 to avoid dividing by zero, so row 0 stays zero. For a = 128, c = 64 the
    // entry is (16320 + 64) / 128 = 128; a colour above its alpha is capped at 255.
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t v = (c * 255 + a / 2) / a;
        values[a][c] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
  }
};

const UnpremultiplyTable& Unpremultiplied() {
  static const UnpremultiplyTable table;
  return table;
}

}  // namespace

bool IsAllowedSize(uint64_t width, uint64_t height) {
  // The sides are tested first because the product can wrap: 2^32 x 2^32 gives 0 in 64 bits, which
  // would pass the pixel limit alone.
  return width <= VGS_MAX_BITMAP_SIDE && height <= VGS_MAX_BITMAP_SIDE &&
         width * height <= VGS_MAX_BITMAP_PIXELS;
}

int SurfaceStride(uint32_t width) {
  return cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width));
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : words_(std::exchange(other.words_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  // Without this test a self-move would free the very block it is meant to keep.
  if (this != &other) {
    Free();
    words_ = std::exchange(other.words_, nullptr);
    count_ = std::exchange(other.count_, 0);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
  }
  return *this;
}

PixelBuffer::~PixelBuffer() { Free(); }

bool PixelBuffer::Allocate(size_t words, PixelFill fill) {
  // The old block goes first, so its contents are lost even when the allocation then fails. Zero
  // words succeed with a null data().
  Free();
  if (words == 0) return true;
  if (words > SIZE_MAX / sizeof(uint32_t)) return false;
  const size_t bytes = words * sizeof(uint32_t);
  if (!vos_pixels::IsMapped(bytes)) {
    words_ = static_cast<uint32_t*>(vos_pixels::AllocatePixelMemory(bytes, fill));
  } else if (const size_t reserved = vos_pixels::ReservedBytes(bytes)) {
    // Take may return a block larger than asked for and stores its true size in mappedBytes_, the
    // size Free must give back. Pooled blocks still hold old pixels, hence the clearing for kZero.
    void* block = pixel_pool::Take(reserved, &mappedBytes_);
    if (block && fill == PixelFill::kZero) std::memset(block, 0, bytes);
    if (!block && (block = vos_pixels::MapHugePageAligned(reserved))) mappedBytes_ = reserved;
    words_ = static_cast<uint32_t*>(block);
  }
  if (!words_) return false;
  count_ = words;
  return true;
}

void PixelBuffer::Free() {
  if (mappedBytes_) pixel_pool::Give(words_, mappedBytes_);
  else vos_pixels::FreePixelMemory(words_, count_ * sizeof(uint32_t));
  words_ = nullptr;
  count_ = 0;
  mappedBytes_ = 0;
}

namespace {

// Red and blue in one word, 16 bits each: c x a + 128 stays below 2^16, so
// both round as (t + (t >> 8)) >> 8, which is round(c x a / 255).
inline uint32_t PremultiplyWord(uint32_t p) {
  const uint32_t a = p >> 24;
  uint32_t redBlue = (p & 0x00FF00FFu) * a + 0x00800080u;
  // The masks keep red's low bits out of blue. One channel traced: c = 200, a = 128 gives t =
  // 25728, then (25728 + 100) >> 8 = 100.
  redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t green = ((p >> 8) & 0xFFu) * a + 0x80u;
  green = ((green + (green >> 8)) >> 8) & 0xFFu;
  return (a << 24) | redBlue | (green << 8);
}

#ifdef __SSE2__
// Two pixels as eight 16-bit channels, each times its pixel's alpha (alpha
// itself times 255, which gives it back), rounded as PremultiplyWord does.
inline __m128i PremultiplyTwo(__m128i channels) {
  // The intrinsic lists the highest lane first, so this marks lanes 7 and 3, the two alphas.
  const __m128i alphaOnly = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  __m128i factors = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xFF), 0xFF);
  factors = _mm_or_si128(_mm_andnot_si128(alphaOnly, factors),
                         _mm_and_si128(alphaOnly, _mm_set1_epi16(255)));
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, factors), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

}  // namespace

void Premultiply(const uint32_t* straight, uint32_t* premultiplied, size_t count) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  // Each group is loaded before it is stored, so source and target may be the same array. The
  // scalar loop below finishes the last zero to three pixels.
  for (; i + 4 <= count; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(straight + i));
    const __m128i low = PremultiplyTwo(_mm_unpacklo_epi8(four, zero));
    const __m128i high = PremultiplyTwo(_mm_unpackhi_epi8(four, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(premultiplied + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) premultiplied[i] = PremultiplyWord(straight[i]);
}

void Unpremultiply(const uint32_t* premultiplied, uint32_t* straight, size_t count) {
  const auto& table = Unpremultiplied().values;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = premultiplied[i];
    const uint32_t a = p >> 24;
    if (a == 0xFF || a == 0) {
      straight[i] = a ? p : 0;
      continue;
    }
    // Low alphas lose precision: colour 100 at alpha 2 premultiplies to 1 and comes back as 128.
    const auto& row = table[a];
    straight[i] = (a << 24) | (uint32_t{row[(p >> 16) & 0xFF]} << 16) |
                  (uint32_t{row[(p >> 8) & 0xFF]} << 8) | row[p & 0xFF];
  }
}

}  // namespace vgs_local
