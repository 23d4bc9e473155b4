// Built without floating-point contraction: a fused multiply-add would round
// once where the formula rounds twice, and change results at whole numbers.
#include "vdklib/imaging/internal/VDKGreyPixels.h"

#include <immintrin.h>

#include <cstdint>

namespace {

constexpr double kRed = 0.299;
constexpr double kGreen = 0.587;
constexpr double kBlue = 0.114;
constexpr VOSCOLOR kAlpha = 0xFF000000;
constexpr VOSCOLOR kGreyOfLevel = 0x010101;  // one level in red, green and blue

void GreyScalar(VOSCOLOR* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] = VDKGreyPixel(pixels[i]);
}

// The grey levels of four pixels, as 32-bit whole numbers.
__attribute__((target("avx2"))) inline __m128i GreyLevels4(__m128i pixels) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m256d red = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pixels, 16), byte));
  const __m256d green = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pixels, 8), byte));
  const __m256d blue = _mm256_cvtepi32_pd(_mm_and_si128(pixels, byte));
  const __m256d sum = _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(red, _mm256_set1_pd(kRed)), _mm256_mul_pd(green, _mm256_set1_pd(kGreen))),
      _mm256_mul_pd(blue, _mm256_set1_pd(kBlue)));
  return _mm256_cvttpd_epi32(sum);  // truncation toward zero
}

// Eight pixels in whole numbers. With S = 299 R + 587 G + 114 B, the
// formula's sum differs from S / 1000 by far less than 0.001 (the weights
// are the doubles nearest 0.299, 0.587 and 0.114, and each operation
// rounds by less than 2^-44), so it truncates to floor(S / 1000) unless
// S / 1000 is a whole number: then the rounding decides (128, 128, 128 sums
// to just below 128). Such groups take the double operations themselves.
// floor(S / 1000) is S times the float nearest 1/1000, truncated: S is
// exact in a float, and the product is off by less than 2^-16 of about 255,
// far below the 0.001 that S / 1000 keeps from the next whole number.
__attribute__((target("avx2"))) inline __m256i GreyLevels8(__m256i words, bool& exact) {
  const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
  const __m256i blueRed = _mm256_and_si256(words, lowBytes);                          // B, R as 16-bit lanes
  const __m256i greenAlpha = _mm256_and_si256(_mm256_srli_epi32(words, 8), lowBytes);  // G, A
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(299 << 16 | 114)),
                                       _mm256_madd_epi16(greenAlpha, _mm256_set1_epi32(587)));
  const __m256i levels =
      _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(0.001f)));
  const __m256i whole = _mm256_cmpeq_epi32(_mm256_mullo_epi32(levels, _mm256_set1_epi32(1000)), sum);
  exact = _mm256_testz_si256(whole, whole);
  return levels;
}

__attribute__((target("avx2"))) void GreyAVX2(VOSCOLOR* pixels, size_t count) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
  const __m256i levelToGrey = _mm256_set1_epi32(kGreyOfLevel);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    auto* at = reinterpret_cast<__m256i*>(pixels + i);
    const __m256i words = _mm256_loadu_si256(at);
    bool exact = false;
    __m256i levels = GreyLevels8(words, exact);
    if (!exact)
      levels = _mm256_setr_m128i(GreyLevels4(_mm256_castsi256_si128(words)),
                                 GreyLevels4(_mm256_extracti128_si256(words, 1)));
    const __m256i grey = _mm256_mullo_epi32(levels, levelToGrey);
    _mm256_storeu_si256(at, _mm256_or_si256(_mm256_and_si256(words, alpha), grey));
  }
  GreyScalar(pixels + i, count - i);
}

bool HasAVX2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace

VOSCOLOR VDKGreyPixel(VOSCOLOR pixel) {
  const double red = (pixel >> 16) & 0xFF;
  const double green = (pixel >> 8) & 0xFF;
  const double blue = pixel & 0xFF;
  const double y = (red * kRed + green * kGreen) + blue * kBlue;
  return (pixel & kAlpha) | static_cast<VOSCOLOR>(y) * kGreyOfLevel;
}

void VDKGreyPixels(VOSCOLOR* pixels, size_t count) {
  if (HasAVX2())
    GreyAVX2(pixels, count);
  else
    GreyScalar(pixels, count);
}
