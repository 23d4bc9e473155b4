// Points, lines and rectangles.
// Built, as the whole geometry concern is, with -ffp-contract=off: a fused
// multiply-add rounds once where the formulas round twice, and the results
// must not depend on the compiler or the target.
#include "vdklib/geometry/VDKGeometry.h"

#include <cmath>
#include <limits>

#include "vdklib/geometry/internal/VDKGeometryFormulas.h"

namespace {

using vdk::detail::Distance;
using vdk::detail::Larger;
using vdk::detail::Smaller;
using vdk::detail::SquaredDistance;
using vdk::detail::SquaredDistanceFromSegment;
using vdk::detail::SquaredLength;

// Held in double so that the conversion in VDKGetLineAngle is multiplied and divided in double and
// rounded to float only once.
constexpr double kPi = 3.141592653589793;
constexpr float kFullTurnDegrees = 360.0f;

}  // namespace

// ---------------------------------------------------------------------------
// Points and lines

float VDKGetSquaredDistanceBetween(VOSPOINT a, VOSPOINT b) { return SquaredDistance(a, b); }

float VDKGetDistanceBetween(VOSPOINT a, VOSPOINT b) { return Distance(a, b); }

float VDKGetDistanceFrom(VOSPOINT start, VOSPOINT end, VOSPOINT point) {
  return std::sqrt(SquaredDistanceFromSegment(start, end, SquaredLength(start, end), point));
}

// Each axis is ordered before the arithmetic, so swapping a and b runs the same operations and
// gives the same bits. For 2 and 6 the result is 2 + 4 * 0.5 = 4.
VOSPOINT VDKGetPointBetween(VOSPOINT a, VOSPOINT b) {
  const auto middle = [](float p, float q) {
    const float low = Smaller(p, q);
    return low + (Larger(p, q) - low) * 0.5f;
  };
  return {middle(a.x, b.x), middle(a.y, b.y)};
}

float VDKGetLineAngle(VOSPOINT from, VOSPOINT to) {
  // atan2 answers between -pi and pi, so a direction towards negative y comes out negative and
  // needs a full turn added: from (0, 0) to (0, -1) gives -90, then 270.
  const float radians = std::atan2(to.y - from.y, to.x - from.x);
  float degrees = static_cast<float>(static_cast<double>(radians) * 180.0 / kPi);
  if (degrees < 0.0f) {
    degrees += kFullTurnDegrees;
  }
  // A direction a hair below the x axis (-0.000005 degrees) rounds to 360 when
  // the turn is added; that direction is 0.
  if (degrees >= kFullTurnDegrees) {
    degrees = 0.0f;
  }
  return degrees;
}

bool VDKDoLinesIntersect(VOSPOINT a1, VOSPOINT a2, VOSPOINT b1, VOSPOINT b2, VOSPOINT& crossing) {
  // Cross product of the two directions, the common divisor of ua and ub. For (0,0)-(4,4) and
  // (0,4)-(4,0) it is -32, both fractions are -16 / -32 = 0.5, and the crossing is (2, 2).
  const float d = (b2.y - b1.y) * (a2.x - a1.x) - (b2.x - b1.x) * (a2.y - a1.y);
  // A segment of length 0 also gives d = 0, so a single point never intersects anything here, even
  // when it lies on the other segment.
  if (d == 0.0f) {
    return false;  // parallel or collinear
  }
  // Written as "not within [0, 1]" so that NaN answers false as well.
  const float ua = ((b2.x - b1.x) * (a1.y - b1.y) - (b2.y - b1.y) * (a1.x - b1.x)) / d;
  if (!(ua >= 0.0f && ua <= 1.0f)) {
    return false;
  }
  // ua in range only shows that the crossing lies within a1-a2; ub is the matching fraction along
  // b1-b2 and must pass as well.
  const float ub = ((a2.x - a1.x) * (a1.y - b1.y) - (a2.y - a1.y) * (a1.x - b1.x)) / d;
  if (!(ub >= 0.0f && ub <= 1.0f)) {
    return false;
  }
  crossing = {a1.x + ua * (a2.x - a1.x), a1.y + ua * (a2.y - a1.y)};
  return true;
}

// Not transitive: x values 0, 0.00006 and 0.00012 are equal pairwise in sequence, yet the first
// and last differ. Don't use it where a true equivalence is needed, such as for hash keys.
bool operator==(const VOSPOINT& a, const VOSPOINT& b) { return VDKAreNear(a.x, b.x) && VDKAreNear(a.y, b.y); }

bool operator!=(const VOSPOINT& a, const VOSPOINT& b) { return !(a == b); }

// ---------------------------------------------------------------------------
// Rectangles

VOSRECT VDKCreateRect(VOSPOINT a, VOSPOINT b) { return {a.x, a.y, b.x, b.y}; }

VOSRECT VDKCreateNormalizedRect(VOSRECT rect) {
  if (rect.left > rect.right) {
    std::swap(rect.left, rect.right);
  }
  if (rect.top > rect.bottom) {
    std::swap(rect.top, rect.bottom);
  }
  return rect;
}

VOSRECT VDKCreateUnionRect(VOSRECT a, VOSRECT b) {
  // Without this step a reversed input would lose area: {10, 0, 0, 10} joined with {2, 2, 4, 4}
  // would span 2 to 4 in x instead of 0 to 10.
  a = VDKCreateNormalizedRect(a);
  b = VDKCreateNormalizedRect(b);
  return {Smaller(a.left, b.left), Smaller(a.top, b.top), Larger(a.right, b.right), Larger(a.bottom, b.bottom)};
}

VOSRECT VDKCreateIntersectionRect(VOSRECT a, VOSRECT b) {
  constexpr VOSRECT kNoOverlap{0.0f, 0.0f, 0.0f, 0.0f};
  a = VDKCreateNormalizedRect(a);
  b = VDKCreateNormalizedRect(b);
  const float left = Larger(a.left, b.left);
  const float right = Smaller(a.right, b.right);
  // The larger left edge lies beyond the smaller right edge when there is a gap: spans 0 to 4 and
  // 6 to 9 give left 6 and right 4.
  if (left > right) {
    return kNoOverlap;
  }
  const float top = Larger(a.top, b.top);
  const float bottom = Smaller(a.bottom, b.bottom);
  if (top > bottom) {
    return kNoOverlap;
  }
  // Rectangles that merely share an edge pass both tests above with zero width or height. They
  // give the empty result here, although VDKDoRectsIntersect answers true for them.
  if (VDKAreNear(right, left) || VDKAreNear(bottom, top)) {
    return kNoOverlap;
  }
  return {left, top, right, bottom};
}

// Shrinking by more than half a side reverses it: left 0 and right 4 with dx = -3 become 3 and 1.
VOSRECT VDKCreateExpandedRect(VOSRECT rect, float dx, float dy) {
  return {rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy};
}

VOSRECT VDKCreateExpandedRect(VOSRECT rect, float d) { return VDKCreateExpandedRect(rect, d, d); }

bool VDKIsPointInRect(VOSPOINT p, VOSRECT rect) {
  const auto within = [](float v, float low, float high) {
    return (v > low || VDKAreNear(v, low)) && (high > v || VDKAreNear(v, high));
  };
  const VOSRECT r = VDKCreateNormalizedRect(rect);
  return within(p.x, r.left, r.right) && within(p.y, r.top, r.bottom);
}

bool VDKDoRectsIntersect(VOSRECT a, VOSRECT b) {
  const float left = Larger(a.left, b.left);
  const float right = Smaller(a.right, b.right);
  const float top = Larger(a.top, b.top);
  const float bottom = Smaller(a.bottom, b.bottom);
  // Both axes must be near: {0, 0, 4, 4} and {4, 4, 8, 8} meet at a corner and fail, while {4, 0,
  // 8, 4} shares a whole edge with the first and passes.
  if (VDKAreNear(right, left) && VDKAreNear(bottom, top)) {
    return false;  // the overlap is a single point
  }
  return left <= right && top <= bottom;
}

void VDKGetConstrainedSize(VOSSIZE aspect, VOSSIZE& size) {
  if (VDKIsAboutZero(aspect.width) || VDKIsAboutZero(aspect.height) || VDKIsAboutZero(size.width) ||
      VDKIsAboutZero(size.height)) {
    return;
  }
  const float widthRatio = size.width / aspect.width;
  const float heightRatio = size.height / aspect.height;
  if (VDKAreAboutEqual(widthRatio, heightRatio)) {
    return;
  }
  // The smaller ratio is the scale at which both sides fit, so only the other side is cut. A 200 x
  // 100 size with aspect 4 x 3 has ratios 50 and 33.3, and its width becomes about 133.3.
  if (heightRatio > widthRatio) {
    size.height = widthRatio * aspect.height;
  } else {
    size.width = heightRatio * aspect.width;
  }
}

void VDKGetConstrainedRect(VOSSIZE aspect, VOSRECT& rect) {
  const float width = Larger(rect.left, rect.right) - Smaller(rect.left, rect.right);
  const float height = Larger(rect.top, rect.bottom) - Smaller(rect.top, rect.bottom);
  if (VDKIsAboutZero(aspect.width) || VDKIsAboutZero(aspect.height) || VDKIsAboutZero(width) ||
      VDKIsAboutZero(height)) {
    return;
  }
  const float widthRatio = width / aspect.width;
  const float heightRatio = height / aspect.height;
  float fittedWidth = width;
  float fittedHeight = height;
  if (!VDKAreAboutEqual(widthRatio, heightRatio)) {
    if (heightRatio > widthRatio) {
      fittedHeight = widthRatio * aspect.height;
    } else {
      fittedWidth = heightRatio * aspect.width;
    }
  }
  // The far edges are built from the moved left and top, so these two must be assigned first.
  // Fitting 1 x 1 into {0, 0, 200, 100} gives left 50, then right 150.
  rect.left = rect.left + (width - fittedWidth) * 0.5f;
  rect.top = rect.top + (height - fittedHeight) * 0.5f;
  rect.right = rect.left + fittedWidth;
  rect.bottom = rect.top + fittedHeight;
}

float VDKRoundFloat(float v) {
  float rounded = std::floor(v + 0.5f);
  // v + 0.5 is rounded to float before the floor; when that rounding carries
  // it onto the next whole number, floor answers one too many. The
  // difference is exact in double.
  if (static_cast<double>(rounded) - static_cast<double>(v) > 0.5) {
    // For 8388609 the sum ties and rounds to 8388610, a difference of 1, so this returns 8388609.
    // For NaN and infinities the difference is NaN, the test fails and the value is left alone.
    rounded -= 1.0f;
  }
  return rounded;
}
