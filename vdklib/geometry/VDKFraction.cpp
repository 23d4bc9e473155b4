// Fraction approximation by continued fractions.
#include "vdklib/geometry/VDKFraction.h"

#include <cmath>

void VDKGetFraction(double value, uint32_t* numerator, uint32_t* denominator, uint32_t limit) {
  constexpr double kTwoTo32 = 4294967296.0;
  // Convergents h/k of the continued fraction; "previous" starts as 1/0 and
  // the one before it as 0/1. Products are taken in 64 bits: in 32 bits they
  // could wrap round to a small number and slip past the limit test.
  uint64_t previousH = 1, previousK = 0;
  uint64_t beforeH = 0, beforeK = 1;
  uint64_t answerH = 1, answerK = 0;
  double x = value;
  for (;;) {
    const double whole = std::floor(x);
    // Outside [0, 2^32) (or NaN) the whole part has no 32-bit value: it
    // exceeds every limit.
    if (!(whole >= 0.0 && whole < kTwoTo32)) {
      answerH = previousH;
      answerK = previousK;
      break;
    }
    const uint64_t a = static_cast<uint32_t>(whole);
    const uint64_t h = a * previousH + beforeH;
    const uint64_t k = a * previousK + beforeK;
    if (h > limit || k > limit) {
      answerH = previousH;
      answerK = previousK;
      break;
    }
    const double rest = x - static_cast<double>(a);
    // Also stops on a rest of exactly 0, so 1 / rest below is never 1 / 0.
    if (std::fabs(static_cast<double>(limit) * rest) < 1.0) {
      answerH = h;
      answerK = k;
      break;
    }
    x = 1.0 / rest;
    beforeH = previousH;
    beforeK = previousK;
    previousH = h;
    previousK = k;
  }
  // Every convergent that reaches here is within limit (or the 1/0 start).
  if (numerator != nullptr) {
    *numerator = static_cast<uint32_t>(answerH);
  }
  if (denominator != nullptr) {
    *denominator = static_cast<uint32_t>(answerK);
  }
}
