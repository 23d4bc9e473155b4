// The grey formula written out on its own, one operation after another, for
// tests to hold the kit's conversion against.
#pragma once

#include "runtime/VOSTypes.h"

namespace vdk_test {

// Red, green and blue become trunc((R x 0.299 + G x 0.587) + B x 0.114) in
// double precision; the alpha byte is kept.
inline VOSCOLOR StatedGrey(VOSCOLOR pixel) {
  const double r = (pixel >> 16) & 0xFF;
  const double g = (pixel >> 8) & 0xFF;
  const double b = pixel & 0xFF;
  const double y = (r * 0.299 + g * 0.587) + b * 0.114;
  const auto level = static_cast<VOSCOLOR>(y);
  return (pixel & 0xFF000000) | level << 16 | level << 8 | level;
}

}  // namespace vdk_test
