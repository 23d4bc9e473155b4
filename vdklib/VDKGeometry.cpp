// Geometry of the kit. Built with -ffp-contract=off: a fused multiply-add
// rounds once where the formulas below round twice, and the results must not
// depend on the compiler or the target.
#include "vdklib/VDKGeometry.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VDK_GEOMETRY_HAS_AVX_SCAN 1
#include <immintrin.h>
#else
#define VDK_GEOMETRY_HAS_AVX_SCAN 0
#endif

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kFullTurnDegrees = 360.0f;

float Smaller(float a, float b) { return b < a ? b : a; }
float Larger(float a, float b) { return a < b ? b : a; }

// Distance from point to the segment start-end whose squared length (the
// length by square root, then squared) the caller has computed once.
float DistanceFromSegment(VOSPOINT start, VOSPOINT end, float lengthSquared, VOSPOINT point) {
  const float u = ((start.y - point.y) * (start.y - end.y) - (start.x - point.x) * (end.x - start.x)) /
                  lengthSquared;
  // A zero-length segment gives u = NaN, which fails both tests.
  if (u > 0.0f && u < 1.0f) {
    const VOSPOINT foot{start.x + u * (end.x - start.x), start.y + u * (end.y - start.y)};
    return VDKGetDistanceBetween(point, foot);
  }
  return Smaller(VDKGetDistanceBetween(point, start), VDKGetDistanceBetween(point, end));
}

float SquaredLength(VOSPOINT start, VOSPOINT end) {
  const float length = VDKGetDistanceBetween(start, end);
  return length * length;
}

}  // namespace

// ---------------------------------------------------------------------------
// Points and lines

float VDKGetSquaredDistanceBetween(VOSPOINT a, VOSPOINT b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

float VDKGetDistanceBetween(VOSPOINT a, VOSPOINT b) { return std::sqrt(VDKGetSquaredDistanceBetween(a, b)); }

float VDKGetDistanceFrom(VOSPOINT start, VOSPOINT end, VOSPOINT point) {
  return DistanceFromSegment(start, end, SquaredLength(start, end), point);
}

VOSPOINT VDKGetPointBetween(VOSPOINT a, VOSPOINT b) {
  const auto middle = [](float p, float q) {
    const float low = Smaller(p, q);
    return low + (Larger(p, q) - low) * 0.5f;
  };
  return {middle(a.x, b.x), middle(a.y, b.y)};
}

float VDKGetLineAngle(VOSPOINT from, VOSPOINT to) {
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
  const float d = (b2.y - b1.y) * (a2.x - a1.x) - (b2.x - b1.x) * (a2.y - a1.y);
  if (d == 0.0f) {
    return false;  // parallel or collinear
  }
  // Written as "not within [0, 1]" so that NaN answers false as well.
  const float ua = ((b2.x - b1.x) * (a1.y - b1.y) - (b2.y - b1.y) * (a1.x - b1.x)) / d;
  if (!(ua >= 0.0f && ua <= 1.0f)) {
    return false;
  }
  const float ub = ((a2.x - a1.x) * (a1.y - b1.y) - (a2.y - a1.y) * (a1.x - b1.x)) / d;
  if (!(ub >= 0.0f && ub <= 1.0f)) {
    return false;
  }
  crossing = {a1.x + ua * (a2.x - a1.x), a1.y + ua * (a2.y - a1.y)};
  return true;
}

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
  if (left > right) {
    return kNoOverlap;
  }
  const float top = Larger(a.top, b.top);
  const float bottom = Smaller(a.bottom, b.bottom);
  if (top > bottom) {
    return kNoOverlap;
  }
  if (VDKAreNear(right, left) || VDKAreNear(bottom, top)) {
    return kNoOverlap;
  }
  return {left, top, right, bottom};
}

VOSRECT VDKCreateExpandedRect(VOSRECT rect, float dx, float dy) {
  return {rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy};
}

VOSRECT VDKCreateExpandedRect(VOSRECT rect, float d) { return VDKCreateExpandedRect(rect, d, d); }

bool VDKIsPointInRect(VOSPOINT p, VOSRECT rect) {
  const auto within = [](float v, float low, float high) {
    return (v > low || VDKAreNear(v, low)) && (high > v || VDKAreNear(v, high));
  };
  return within(p.x, Smaller(rect.left, rect.right), Larger(rect.left, rect.right)) &&
         within(p.y, Smaller(rect.top, rect.bottom), Larger(rect.top, rect.bottom));
}

bool VDKDoRectsIntersect(VOSRECT a, VOSRECT b) {
  const float left = Larger(a.left, b.left);
  const float right = Smaller(a.right, b.right);
  const float top = Larger(a.top, b.top);
  const float bottom = Smaller(a.bottom, b.bottom);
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
    rounded -= 1.0f;
  }
  return rounded;
}

// ---------------------------------------------------------------------------
// Distance scan of the polyline reduction

namespace vdk::detail {
namespace {

FarthestPoint ScanScalar(const VOSPOINT* points, uint32_t first, uint32_t last, uint32_t from) {
  const VOSPOINT start = points[first];
  const VOSPOINT end = points[last];
  const float lengthSquared = SquaredLength(start, end);
  FarthestPoint farthest{first, 0.0f};
  for (uint32_t i = from; i < last; ++i) {
    const float distance = DistanceFromSegment(start, end, lengthSquared, points[i]);
    if (distance > farthest.distance) {  // strictly: the earliest of equals stays
      farthest = {i, distance};
    }
  }
  return farthest;
}

#if VDK_GEOMETRY_HAS_AVX_SCAN

constexpr uint32_t kAvxLanes = 8;

// The same operations as DistanceFromSegment, in the same order, on eight
// points. One deviation in form, not in value: the nearer end is chosen on
// the squared distances and one square root taken, since a correctly rounded
// square root is monotonic, so sqrt(min(p, q)) == min(sqrt(p), sqrt(q)).
// Returns the distances of points[from .. from + 7] in lane order
// {0, 1, 4, 5, 2, 3, 6, 7} (the order the de-interleaving leaves them in).
struct AvxSegment {
  __m256 startX, startY, endX, endY;
  __m256 endXMinusStartX, startYMinusEndY, endYMinusStartY, lengthSquared;
};

__attribute__((target("avx"))) AvxSegment MakeAvxSegment(VOSPOINT start, VOSPOINT end, float lengthSquared) {
  return {_mm256_set1_ps(start.x),         _mm256_set1_ps(start.y),         _mm256_set1_ps(end.x),
          _mm256_set1_ps(end.y),           _mm256_set1_ps(end.x - start.x), _mm256_set1_ps(start.y - end.y),
          _mm256_set1_ps(end.y - start.y), _mm256_set1_ps(lengthSquared)};
}

__attribute__((target("avx"))) inline __m256 SquaredNorm(__m256 dx, __m256 dy) {
  return _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
}

__attribute__((target("avx"))) inline __m256 AvxDistances(const AvxSegment& s, const VOSPOINT* eight) {
  const float* raw = &eight->x;
  const __m256 low = _mm256_loadu_ps(raw);
  const __m256 high = _mm256_loadu_ps(raw + kAvxLanes);
  const __m256 px = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 py = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));

  const __m256 along = _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(s.startY, py), s.startYMinusEndY),
                                     _mm256_mul_ps(_mm256_sub_ps(s.startX, px), s.endXMinusStartX));
  const __m256 u = _mm256_div_ps(along, s.lengthSquared);
  const __m256 footX = _mm256_add_ps(s.startX, _mm256_mul_ps(u, s.endXMinusStartX));
  const __m256 footY = _mm256_add_ps(s.startY, _mm256_mul_ps(u, s.endYMinusStartY));
  const __m256 toFoot = SquaredNorm(_mm256_sub_ps(px, footX), _mm256_sub_ps(py, footY));
  const __m256 toStart = SquaredNorm(_mm256_sub_ps(px, s.startX), _mm256_sub_ps(py, s.startY));
  const __m256 toEnd = SquaredNorm(_mm256_sub_ps(px, s.endX), _mm256_sub_ps(py, s.endY));

  // Ordered compares: NaN selects neither the foot nor the end, as in the
  // scalar code.
  const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(u, _mm256_setzero_ps(), _CMP_GT_OQ),
                                      _mm256_cmp_ps(u, _mm256_set1_ps(1.0f), _CMP_LT_OQ));
  const __m256 toNearerEnd = _mm256_blendv_ps(toStart, toEnd, _mm256_cmp_ps(toEnd, toStart, _CMP_LT_OQ));
  return _mm256_sqrt_ps(_mm256_blendv_ps(toNearerEnd, toFoot, inside));
}

__attribute__((target("avx"))) FarthestPoint ScanAvx(const VOSPOINT* points, uint32_t first, uint32_t last) {
  static constexpr uint32_t kLaneOfOffset[kAvxLanes] = {0, 1, 4, 5, 2, 3, 6, 7};
  const VOSPOINT start = points[first];
  const VOSPOINT end = points[last];
  const AvxSegment segment = MakeAvxSegment(start, end, SquaredLength(start, end));
  FarthestPoint farthest{first, 0.0f};
  __m256 best = _mm256_setzero_ps();
  uint32_t i = first + 1;
  for (; last - i >= kAvxLanes; i += kAvxLanes) {
    const __m256 distances = AvxDistances(segment, points + i);
    // Rarely true: only when some lane beats the best so far. Then the
    // block is settled one point at a time, in index order.
    if (_mm256_movemask_ps(_mm256_cmp_ps(distances, best, _CMP_GT_OQ)) != 0) {
      alignas(32) float lanes[kAvxLanes];
      _mm256_store_ps(lanes, distances);
      for (uint32_t offset = 0; offset < kAvxLanes; ++offset) {
        const float distance = lanes[kLaneOfOffset[offset]];
        if (distance > farthest.distance) {
          farthest = {i + offset, distance};
        }
      }
      best = _mm256_set1_ps(farthest.distance);
    }
  }
  if (i < last) {
    const FarthestPoint tail = ScanScalar(points, first, last, i);
    if (tail.distance > farthest.distance) {
      farthest = tail;
    }
  }
  return farthest;
}

bool CpuHasAvx() {
  static const bool hasAvx = __builtin_cpu_supports("avx");
  return hasAvx;
}

#endif  // VDK_GEOMETRY_HAS_AVX_SCAN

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
  if (scan == DistanceScan::kAvx && CpuHasAvx()) {
    return ScanAvx(points, first, last);
  }
#else
  (void)scan;
#endif
  return ScanScalar(points, first, last, first + 1);
}

}  // namespace vdk::detail

// ---------------------------------------------------------------------------
// Polyline reduction

namespace {

struct IndexRange {
  uint32_t first;
  uint32_t last;
};

bool HasInnerPoint(IndexRange range) { return range.last > range.first && range.last - range.first >= 2; }

}  // namespace

bool ReduceDouglasPeucker(float tolerance, const VOSPOINT* points, uint32_t first, uint32_t last,
                          unsigned char* keep) {
  IndexRange current{first, last};
  if (!HasInnerPoint(current)) {
    return true;
  }
  // A negative tolerance would let a distance of 0 "exceed" it and split
  // off nothing, forever.
  if (tolerance < 0.0f) {
    tolerance = 0.0f;
  }
  // The ranges still to do after the current one: the parts after each kept
  // point, latest on top, exactly what a recursive descent would hold on its
  // call stack. Only ranges with an inner point are pushed; their inner
  // points are disjoint, so at most (last - first) / 2 wait at once.
  const std::size_t capacity = (static_cast<std::size_t>(last) - first) / 2 + 1;
  const std::unique_ptr<IndexRange[]> pending(new (std::nothrow) IndexRange[capacity]);
  if (!pending) {
    return false;
  }
  const vdk::detail::DistanceScan scan = vdk::detail::GetPreferredDistanceScan();
  std::size_t waiting = 0;
  for (;;) {
    if (HasInnerPoint(current)) {
      const vdk::detail::FarthestPoint farthest =
          vdk::detail::FindFarthestPoint(points, current.first, current.last, scan);
      if (farthest.distance > tolerance) {
        keep[farthest.index] = 1;
        const IndexRange after{farthest.index, current.last};
        if (HasInnerPoint(after)) {
          pending[waiting++] = after;
        }
        current.last = farthest.index;  // the part before the kept point comes first
        continue;
      }
    }
    if (waiting == 0) {
      return true;
    }
    current = pending[--waiting];
  }
}

uint32_t VDKReducePolyline(float tolerance, const VOSPOINT* points, uint32_t count, VOSPOINT* result) {
  if (count < 2) {
    return count;
  }
  if (points == nullptr || result == nullptr) {
    return 0;
  }
  const std::unique_ptr<unsigned char[]> keep(new (std::nothrow) unsigned char[count]());
  if (!keep) {
    return 0;
  }
  keep[0] = 1;
  keep[count - 1] = 1;
  if (!ReduceDouglasPeucker(tolerance, points, 0, count - 1, keep.get())) {
    return 0;
  }
  uint32_t written = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (keep[i] != 0) {
      result[written++] = points[i];
    }
  }
  return written;
}

// ---------------------------------------------------------------------------
// Fractions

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
