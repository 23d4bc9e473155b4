// The distance scan of the polyline reduction: the scalar scan, and the
// choice between it and the vector scan (VDKDistanceScanAvx.cpp).
// Built, as the whole geometry concern is, with -ffp-contract=off: a fused
// multiply-add rounds once where the formulas round twice, and the results
// must not depend on the compiler or the target.
#include <cmath>

#include "vdklib/geometry/internal/VDKGeometryFormulas.h"
#include "vdklib/geometry/internal/VDKPolylineScan.h"

namespace vdk::detail {
namespace {

// The running farthest point of a scan. The square root is monotonic, so a
// point whose squared distance is no larger than the largest seen so far
// cannot be farther: the scans compare squares first and take the root only
// for a larger square, which on a long range is a small share of the points.
struct ScalarBest {
  float largestSquare = 0.0f;  // the largest squared distance seen
  FarthestPoint farthest;
};

inline void ConsiderScalar(uint32_t index, float squared, ScalarBest& best) {
  if (squared > best.largestSquare) {
    best.largestSquare = squared;
    const float distance = std::sqrt(squared);
    if (distance > best.farthest.distance) {  // strictly: the earliest of equals stays
      best.farthest = {index, distance};
    }
  }
}

FarthestPoint ScanScalar(const VOSPOINT* points, uint32_t first, uint32_t last) {
  const VOSPOINT start = points[first];
  const VOSPOINT end = points[last];
  const float lengthSquared = SquaredLength(start, end);
  ScalarBest best{0.0f, {first, 0.0f}};
  for (uint32_t i = first + 1; i < last; ++i) {
    ConsiderScalar(i, SquaredDistanceFromSegment(start, end, lengthSquared, points[i]), best);
  }
  return best.farthest;
}

}  // namespace

bool IsDistanceScanAvailable(DistanceScan scan) {
  switch (scan) {
    case DistanceScan::kScalar:
      return true;
    case DistanceScan::kAvx:
#if VDK_GEOMETRY_HAS_AVX_SCAN
      return CpuHasAvx();
#else
      return false;
#endif
  }
  return false;
}

DistanceScan GetPreferredDistanceScan() {
  return IsDistanceScanAvailable(DistanceScan::kAvx) ? DistanceScan::kAvx : DistanceScan::kScalar;
}

FarthestPoint FindFarthestPoint(const VOSPOINT* points, uint32_t first, uint32_t last, DistanceScan scan) {
  if (last <= first || last - first < 2) {
    return {first, 0.0f};
  }
#if VDK_GEOMETRY_HAS_AVX_SCAN
  // One or two inner points are quicker one by one.
  if (scan == DistanceScan::kAvx && CpuHasAvx() && last - first > 3) {
    return ScanAvx(points, first, last);
  }
#else
  (void)scan;
#endif
  return ScanScalar(points, first, last);
}

}  // namespace vdk::detail
