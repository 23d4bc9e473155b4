// Kit-internal: the single-precision formulas that the points, the
// polyline reduction and its distance scans share. Each operation rounds on
// its own: every unit that includes this is built without contraction.
#pragma once

#include <cmath>

#include "runtime/VOSGeometry.h"

namespace vdk::detail {

inline float Smaller(float a, float b) { return b < a ? b : a; }
inline float Larger(float a, float b) { return a < b ? b : a; }

inline float SquaredDistance(VOSPOINT a, VOSPOINT b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

inline float Distance(VOSPOINT a, VOSPOINT b) { return std::sqrt(SquaredDistance(a, b)); }

// The square of the distance from point to the segment start-end, whose
// squared length (the length by square root, then squared) the caller has
// computed once. With u the projection parameter, the distance is the one to
// the foot start + u (end - start) when 0 < u < 1, else to the nearer end (a
// zero-length segment gives u = NaN, which fails the test). The nearer end is
// chosen on the squared distances: a correctly rounded square root is
// monotonic, so sqrt(min(p, q)) equals min(sqrt(p), sqrt(q)) to the bit.
inline float SquaredDistanceFromSegment(VOSPOINT start, VOSPOINT end, float lengthSquared, VOSPOINT point) {
  const float u = ((start.y - point.y) * (start.y - end.y) - (start.x - point.x) * (end.x - start.x)) /
                  lengthSquared;
  const VOSPOINT foot{start.x + u * (end.x - start.x), start.y + u * (end.y - start.y)};
  const float toFoot = SquaredDistance(point, foot);
  const float toNearerEnd = Smaller(SquaredDistance(point, start), SquaredDistance(point, end));
  const bool inside = (u > 0.0f) & (u < 1.0f);
  return inside ? toFoot : toNearerEnd;
}

inline float SquaredLength(VOSPOINT start, VOSPOINT end) {
  const float length = Distance(start, end);
  return length * length;
}

}  // namespace vdk::detail
