// Shrinking a premultiplied picture by area averaging: every output pixel is
// the mean of the source area it covers (partly covered source pixels count
// by the part covered), which cannot alias however large the factor.
#pragma once

#include <cstdint>

namespace vgs_local {

// Resamples the sourceWidth x sourceHeight premultiplied ARGB32 words into
// targetWidth x targetHeight words (each at least 1 and at most the source
// size along its axis), rounding to nearest.
void AreaAverage(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                 uint32_t* target, uint32_t targetWidth, uint32_t targetHeight);

}  // namespace vgs_local
