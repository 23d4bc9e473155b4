/*
 * Shrinks a picture by averaging, for each output pixel, the source area it covers. AreaAverage
 * chooses between an integer path for small whole factors and a float path for everything else.
 * Both first add source rows into one row of channel sums, then combine neighbouring columns of
 * that row, so memory grows with the source width and not with its height. Both read through
 * SourceRows, which premultiplies straight input first, so that the colour of transparent pixels
 * does not leak into the mean.
 */
#include "runtime/graphics/GraphicsResample.h"

#include "runtime/graphics/GraphicsPixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vgs_local {

namespace {

// Source rows as premultiplied bytes, converted into a row buffer of its
// own when the source is straight.
class SourceRows {
 public:
  SourceRows(const uint32_t* source, bool straight, uint32_t width)
      : source_(source), straight_(straight), width_(width), row_(straight ? width : 0) {}
  // For a straight source the result points into row_, which the next call overwrites, so a caller
  // must finish with one row before asking for another.
  const uint8_t* Row(uint32_t y) {
    const uint32_t* row = source_ + size_t{y} * width_;
    if (!straight_) return reinterpret_cast<const uint8_t*>(row);
    Premultiply(row, row_.data(), width_);
    return reinterpret_cast<const uint8_t*>(row_.data());
  }

 private:
  const uint32_t* source_;
  bool straight_;
  uint32_t width_;
  std::vector<uint32_t> row_;
};

// The source pixels one output pixel covers along an axis, with the share
// of each (the shares add up to 1).
struct Span {
  uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Span> AreaSpans(uint32_t sourceCount, uint32_t targetCount) {
  // Shrinking 5 pixels to 2 gives a step of 2.5: the first span starts at 0 with weights 0.4, 0.4,
  // 0.2, the second at 2 with 0.2, 0.4, 0.4. Pixel 2 is shared by both.
  const double step = double(sourceCount) / targetCount;
  std::vector<Span> spans(targetCount);
  for (uint32_t i = 0; i < targetCount; ++i) {
    const double start = i * step, end = std::min(double(sourceCount), (i + 1) * step);
    const auto first = static_cast<uint32_t>(start);
    // The ceil(end) - 1 leaves out a pixel that begins exactly where the span ends: for 4 to 2,
    // the first span ends at 2 and its last pixel is 1. The minimum guards against rounding past
    // the source.
    const auto last = std::min(sourceCount - 1, static_cast<uint32_t>(std::ceil(end)) - 1);
    spans[i].first = first;
    for (uint32_t j = first; j <= last; ++j) {
      const double covered = std::min(end, j + 1.0) - std::max(start, double(j));
      spans[i].weights.push_back(float(std::max(0.0, covered) / step));
    }
  }
  return spans;
}

inline uint32_t ToChannel(float value) {
  // Adding 0.5 and truncating rounds to nearest. The clamp is needed because float weights can add
  // up to slightly more than 1.
  const float rounded = value + 0.5f;
  return rounded >= 255.0f ? 255u : (rounded <= 0.0f ? 0u : static_cast<uint32_t>(rounded));
}

// Any factors: weighted sums in floats.
void AverageAnyFactor(SourceRows& source, uint32_t sourceWidth, uint32_t sourceHeight,
                      uint32_t* target, uint32_t targetWidth, uint32_t targetHeight) {
  const std::vector<Span> columns = AreaSpans(sourceWidth, targetWidth);
  const std::vector<Span> rows = AreaSpans(sourceHeight, targetHeight);
  std::vector<float> sums(size_t{sourceWidth} * 4);
  for (uint32_t y = 0; y < targetHeight; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (size_t k = 0; k < rows[y].weights.size(); ++k) {
      const float weight = rows[y].weights[k];
      // A source row on the border of two output rows is fetched for both, and converted twice if
      // straight.
      const uint8_t* bytes = source.Row(rows[y].first + uint32_t(k));
      for (size_t i = 0; i < sums.size(); ++i) sums[i] += weight * bytes[i];
    }
    uint32_t* out = target + size_t{y} * targetWidth;
    for (uint32_t x = 0; x < targetWidth; ++x) {
      float channel[4] = {0, 0, 0, 0};
      const float* in = sums.data() + size_t{columns[x].first} * 4;
      for (float weight : columns[x].weights) {
        for (int c = 0; c < 4; ++c) channel[c] += weight * in[c];
        in += 4;
      }
      // Channels are summed in memory order, so putting byte 0 in the low bits rebuilds the word
      // on a little-endian machine.
      out[x] = ToChannel(channel[0]) | (ToChannel(channel[1]) << 8) |
               (ToChannel(channel[2]) << 16) | (ToChannel(channel[3]) << 24);
    }
  }
}

// Whole factors whose block sums fit 16 bits: exact integer sums, each
// rounded once.
void AverageWholeFactor(SourceRows& source, uint32_t sourceWidth, uint32_t* target,
                        uint32_t targetWidth, uint32_t targetHeight, uint32_t factorX,
                        uint32_t factorY) {
  const uint32_t area = factorX * factorY;
  // (sum + area / 2) / area as a multiplication: exact for sums below 2^17.
  const uint64_t reciprocal = ((uint64_t{1} << 32) + area - 1) / area;
  const size_t rowChannels = size_t{sourceWidth} * 4;
  std::vector<uint16_t> sums(rowChannels);
  for (uint32_t y = 0; y < targetHeight; ++y) {
    std::fill(sums.begin(), sums.end(), uint16_t{0});
    for (uint32_t k = 0; k < factorY; ++k) {
      const uint8_t* bytes = source.Row(y * factorY + k);
      // A column sum is at most factorY x 255, which the caller's check on the whole block keeps
      // within 16 bits.
      for (size_t i = 0; i < rowChannels; ++i) sums[i] = uint16_t(sums[i] + bytes[i]);
    }
    uint32_t* out = target + size_t{y} * targetWidth;
    const uint16_t* in = sums.data();
    for (uint32_t x = 0; x < targetWidth; ++x) {
      uint32_t channel[4] = {0, 0, 0, 0};
      for (uint32_t k = 0; k < factorX; ++k, in += 4)
        for (int c = 0; c < 4; ++c) channel[c] += in[c];
      uint32_t word = 0;
      for (int c = 0; c < 4; ++c)
        word |= uint32_t(((channel[c] + area / 2) * reciprocal) >> 32) << (8 * c);
      out[x] = word;
    }
  }
}

}  // namespace

void AreaAverage(const uint32_t* pixels, bool sourceIsStraight, uint32_t sourceWidth,
                 uint32_t sourceHeight, uint32_t* target, uint32_t targetWidth,
                 uint32_t targetHeight) {
  SourceRows source(pixels, sourceIsStraight, sourceWidth);
  // Target sizes must not be zero, as they divide here. A 16 x 16 block can reach 65280 and takes
  // the integer path; 17 x 16 can reach 69360 and goes to floats. Equal sizes count as factor 1,
  // which passes the premultiplied pixels through unchanged.
  const bool whole = sourceWidth % targetWidth == 0 && sourceHeight % targetHeight == 0;
  const uint32_t factorX = sourceWidth / targetWidth, factorY = sourceHeight / targetHeight;
  if (whole && factorX * factorY * 255u <= 0xFFFFu)
    AverageWholeFactor(source, sourceWidth, target, targetWidth, targetHeight, factorX, factorY);
  else
    AverageAnyFactor(source, sourceWidth, sourceHeight, target, targetWidth, targetHeight);
}

}  // namespace vgs_local
