// Geometry of the kit. Built with -ffp-contract=off: a fused multiply-add
// rounds once where the formulas below round twice, and the results must not
// depend on the compiler or the target.
#include "vdklib/VDKGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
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

}  // namespace

// ---------------------------------------------------------------------------
// Points and lines

float VDKGetSquaredDistanceBetween(VOSPOINT a, VOSPOINT b) { return SquaredDistance(a, b); }

float VDKGetDistanceBetween(VOSPOINT a, VOSPOINT b) { return Distance(a, b); }

float VDKGetDistanceFrom(VOSPOINT start, VOSPOINT end, VOSPOINT point) {
  return std::sqrt(SquaredDistanceFromSegment(start, end, SquaredLength(start, end), point));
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
  const VOSRECT r = VDKCreateNormalizedRect(rect);
  return within(p.x, r.left, r.right) && within(p.y, r.top, r.bottom);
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

#if VDK_GEOMETRY_HAS_AVX_SCAN

// Eight points at a time, with the same operations in the same order as
// SquaredDistanceFromSegment, so the distances are bit for bit the scalar
// ones. Each lane keeps its own largest distance and the index where it was
// first found; the lanes are merged once at the end, so no block waits for
// the one before it.

constexpr uint32_t kAvxLanes = 8;

// Everything below is inlined into ScanAvx, so that no call sits inside the
// loop.
#define VDK_AVX_INLINE __attribute__((target("avx"), always_inline)) inline

struct AvxSegment {
  __m256 startX, startY, endX, endY;
  __m256 endXMinusStartX, startYMinusEndY, endYMinusStartY, lengthSquared;
};

VDK_AVX_INLINE AvxSegment MakeAvxSegment(VOSPOINT start, VOSPOINT end) {
  return {_mm256_set1_ps(start.x),         _mm256_set1_ps(start.y),
          _mm256_set1_ps(end.x),           _mm256_set1_ps(end.y),
          _mm256_set1_ps(end.x - start.x), _mm256_set1_ps(start.y - end.y),
          _mm256_set1_ps(end.y - start.y), _mm256_set1_ps(SquaredLength(start, end))};
}

// mask ? whenSet : whenClear, lane by lane. Bitwise, since GCC rewrites a
// blendv on a compare mask into integer vector code, which plain AVX lacks
// and so emulates lane by lane.
VDK_AVX_INLINE __m256 Select(__m256 mask, __m256 whenSet, __m256 whenClear) {
  return _mm256_or_ps(_mm256_and_ps(mask, whenSet), _mm256_andnot_ps(mask, whenClear));
}

VDK_AVX_INLINE __m256 SquaredNorm(__m256 dx, __m256 dy) {
  return _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
}

// The point each lane holds after SplitCoordinates, counted from the first
// of the eight.
VDK_AVX_INLINE __m256 PointOfLane() { return _mm256_setr_ps(0, 1, 4, 5, 2, 3, 6, 7); }

// De-interleaves eight points (16 floats) into x and y. The points end up in
// lane order {0, 1, 4, 5, 2, 3, 6, 7}: two in-lane shuffles, no crossing.
VDK_AVX_INLINE void SplitCoordinates(__m256 low, __m256 high, __m256& px, __m256& py) {
  px = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
  py = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

VDK_AVX_INLINE void LoadEight(const VOSPOINT* eight, __m256& px, __m256& py) {
  const float* raw = &eight->x;
  SplitCoordinates(_mm256_loadu_ps(raw), _mm256_loadu_ps(raw + kAvxLanes), px, py);
}

// Loads the first `count` (< 8) points and fills the other lanes with the
// segment's start, whose distance is 0 (or NaN), which is never the largest.
// Masked loads read nothing past the last point.
VDK_AVX_INLINE void LoadFewer(const VOSPOINT* points, uint32_t count, const AvxSegment& s, __m256& px,
                              __m256& py) {
  const float* raw = &points->x;
  const __m256 floatIndex = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 floatCount = _mm256_set1_ps(static_cast<float>(2 * count));
  const __m256 lowMask = _mm256_cmp_ps(floatIndex, floatCount, _CMP_LT_OQ);
  const __m256 highMask = _mm256_cmp_ps(_mm256_add_ps(floatIndex, _mm256_set1_ps(8.0f)), floatCount, _CMP_LT_OQ);
  SplitCoordinates(_mm256_maskload_ps(raw, _mm256_castps_si256(lowMask)),
                   _mm256_maskload_ps(raw + kAvxLanes, _mm256_castps_si256(highMask)), px, py);
  const __m256 loaded = _mm256_cmp_ps(PointOfLane(), _mm256_set1_ps(static_cast<float>(count)), _CMP_LT_OQ);
  px = Select(loaded, px, s.startX);
  py = Select(loaded, py, s.startY);
}

// The squares of the distances of eight points, in the same operations and
// order as SquaredDistanceFromSegment. With kSkipEndsBeside, the distances to
// the ends are skipped when all eight points lie beside the segment (0 < u <
// 1), where they are not needed. That pays on long ranges, where such blocks
// come in long runs (most blocks are like that); on short ones the branch is
// as good as random.
template <bool kSkipEndsBeside>
VDK_AVX_INLINE __m256 SquaredDistances(const AvxSegment& s, __m256 px, __m256 py) {
  const __m256 startXMinusX = _mm256_sub_ps(s.startX, px);
  const __m256 startYMinusY = _mm256_sub_ps(s.startY, py);
  const __m256 along = _mm256_sub_ps(_mm256_mul_ps(startYMinusY, s.startYMinusEndY),
                                     _mm256_mul_ps(startXMinusX, s.endXMinusStartX));
  const __m256 u = _mm256_div_ps(along, s.lengthSquared);
  // Ordered compares: NaN selects neither the foot nor the end, as in the
  // scalar code.
  const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(u, _mm256_setzero_ps(), _CMP_GT_OQ),
                                      _mm256_cmp_ps(u, _mm256_set1_ps(1.0f), _CMP_LT_OQ));
  const __m256 footX = _mm256_add_ps(s.startX, _mm256_mul_ps(u, s.endXMinusStartX));
  const __m256 footY = _mm256_add_ps(s.startY, _mm256_mul_ps(u, s.endYMinusStartY));
  const __m256 toFoot = SquaredNorm(_mm256_sub_ps(px, footX), _mm256_sub_ps(py, footY));
  if (kSkipEndsBeside && _mm256_movemask_ps(inside) == 0xFF) {
    return toFoot;
  }
  // (start - p)^2 is (p - start)^2 to the bit: negation is exact.
  const __m256 toStart = SquaredNorm(startXMinusX, startYMinusY);
  const __m256 toEnd = SquaredNorm(_mm256_sub_ps(px, s.endX), _mm256_sub_ps(py, s.endY));
  // minps gives (toEnd < toStart ? toEnd : toStart), as Smaller does.
  const __m256 toNearerEnd = _mm256_min_ps(toEnd, toStart);
  return Select(inside, toFoot, toNearerEnd);
}

// Per lane: the largest distance, the index where it was first found and,
// for the gated scan, the largest square seen. Indices are counted in float
// from the start of the chunk being scanned: exact below 2^24.
struct AvxBest {
  __m256 largestSquare, distance, index;
};

VDK_AVX_INLINE AvxBest MakeAvxBest() { return {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()}; }

// What ConsiderScalar does, for eight points at once.
VDK_AVX_INLINE void ConsiderAvx(__m256 index, __m256 squared, AvxBest& best) {
  const __m256 distance = _mm256_sqrt_ps(squared);
  const __m256 farther = _mm256_cmp_ps(distance, best.distance, _CMP_GT_OQ);  // strictly: the earliest stays
  best.distance = _mm256_max_ps(distance, best.distance);  // distance > best ? distance : best
  best.index = Select(farther, index, best.index);
}

// The same, but the root is taken only when some lane has a larger square
// than it has seen: on a long range that is a small share of the blocks. On
// a short one the branch is as good as random and costs more than it saves.
// Says whether it took the root.
VDK_AVX_INLINE bool ConsiderAvxGated(__m256 index, __m256 squared, AvxBest& best) {
  const __m256 largerSquare = _mm256_cmp_ps(squared, best.largestSquare, _CMP_GT_OQ);
  if (_mm256_movemask_ps(largerSquare) == 0) {
    return false;
  }
  best.largestSquare = _mm256_max_ps(squared, best.largestSquare);  // a NaN square keeps the old one
  ConsiderAvx(index, squared, best);
  return true;
}

VDK_AVX_INLINE __m256 HorizontalMax(__m256 v) {
  v = _mm256_max_ps(v, _mm256_permute2f128_ps(v, v, 1));
  v = _mm256_max_ps(v, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm256_max_ps(v, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
}

VDK_AVX_INLINE __m256 HorizontalMin(__m256 v) {
  v = _mm256_min_ps(v, _mm256_permute2f128_ps(v, v, 1));
  v = _mm256_min_ps(v, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm256_min_ps(v, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Folds the lanes into `farthest`: the largest distance, at the lowest index
// among the lanes that hold it. Chunks come in index order, so a later one
// replaces `farthest` only with a strictly larger distance.
VDK_AVX_INLINE void MergeLanes(const AvxBest& best, uint32_t base, FarthestPoint& farthest) {
  const __m256 largest = HorizontalMax(best.distance);
  const float largestDistance = _mm256_cvtss_f32(largest);
  if (!(largestDistance > farthest.distance)) {
    return;
  }
  const __m256 holdsLargest = _mm256_cmp_ps(best.distance, largest, _CMP_EQ_OQ);
  const __m256 noIndex = _mm256_set1_ps(std::numeric_limits<float>::infinity());
  const float offset = _mm256_cvtss_f32(HorizontalMin(Select(holdsLargest, best.index, noIndex)));
  farthest = {base + static_cast<uint32_t>(offset), largestDistance};
}

// Chunks of at most 2^24 points keep the float indices exact.
constexpr uint32_t kAvxChunk = 1u << 24;

// Ranges of this many points or more are long (see ConsiderAvxGated and
// SquaredDistances).
constexpr uint32_t kAvxLongFrom = 64;

// A long range tries the gate on this many blocks first. Where the distances
// keep growing (as along a widening zig-zag) nearly every block opens it,
// so that it only adds its own cost; such a range goes on as a short one.
constexpr uint32_t kGateTrialBlocks = 64;

// Full blocks of eight from `offset` up to `end`, with the gate and the
// skipped end distances of long ranges or without both; `index` follows.
// Returns how many blocks opened the gate.
template <bool kLong>
VDK_AVX_INLINE uint32_t ScanBlocks(const VOSPOINT* chunk, const AvxSegment& segment, uint32_t& offset, uint32_t end,
                                   __m256& index, AvxBest& best) {
  const __m256 step = _mm256_set1_ps(static_cast<float>(kAvxLanes));
  uint32_t opened = 0;
  __m256 px;
  __m256 py;
  for (; offset < end; offset += kAvxLanes) {
    LoadEight(chunk + offset, px, py);
    const __m256 squared = SquaredDistances<kLong>(segment, px, py);
    if (kLong) {
      opened += ConsiderAvxGated(index, squared, best) ? 1 : 0;
    } else {
      ConsiderAvx(index, squared, best);
    }
    index = _mm256_add_ps(index, step);
  }
  return opened;
}

// Points [begin, begin + count), 1 <= count <= kAvxChunk, in blocks of
// eight. A last partial block is taken as the eight points that end the
// range, which is cheaper than a masked load: the points read twice give the
// same distance at the same index, which changes neither the largest
// distance nor its lowest index. Fewer than eight points are one masked block.
VDK_AVX_INLINE void ScanAvxChunk(const VOSPOINT* points, const AvxSegment& segment, uint32_t begin, uint32_t count,
                                 FarthestPoint& farthest) {
  AvxBest best = MakeAvxBest();
  const VOSPOINT* chunk = points + begin;
  __m256 index = PointOfLane();
  const uint32_t fullEnd = count - count % kAvxLanes;
  uint32_t offset = 0;
  if (count >= kAvxLongFrom) {
    const uint32_t trialEnd = std::min(fullEnd, kGateTrialBlocks * kAvxLanes);
    const uint32_t opened = ScanBlocks<true>(chunk, segment, offset, trialEnd, index, best);
    if (opened <= kGateTrialBlocks / 4 * 3) {
      ScanBlocks<true>(chunk, segment, offset, fullEnd, index, best);
    }
  }
  ScanBlocks<false>(chunk, segment, offset, fullEnd, index, best);
  if (offset < count) {
    __m256 px;
    __m256 py;
    if (count >= kAvxLanes) {
      const uint32_t lastBlock = count - kAvxLanes;
      LoadEight(chunk + lastBlock, px, py);
      index = _mm256_add_ps(PointOfLane(), _mm256_set1_ps(static_cast<float>(lastBlock)));
    } else {
      LoadFewer(chunk, count, segment, px, py);
    }
    ConsiderAvx(index, SquaredDistances<false>(segment, px, py), best);
  }
  MergeLanes(best, begin, farthest);
}

__attribute__((target("avx"))) FarthestPoint ScanAvx(const VOSPOINT* points, uint32_t first, uint32_t last) {
  const AvxSegment segment = MakeAvxSegment(points[first], points[last]);
  FarthestPoint farthest{first, 0.0f};
  uint32_t begin = first + 1;
  while (last - begin > kAvxChunk) {
    ScanAvxChunk(points, segment, begin, kAvxChunk, farthest);
    begin += kAvxChunk;
  }
  ScanAvxChunk(points, segment, begin, last - begin, farthest);
  return farthest;
}

#undef VDK_AVX_INLINE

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

// ---------------------------------------------------------------------------
// Polyline reduction

namespace {

struct IndexRange {
  uint32_t first;
  uint32_t last;
};

uint32_t InnerPointCount(IndexRange range) { return range.last > range.first ? range.last - range.first - 1 : 0; }

// A range with one inner point needs no scan: that point stays when it lies
// farther than the tolerance. On noisy input about a third of all ranges are
// like this, and settling them where they arise saves a visit each.
void SettleSingleInnerPoint(float tolerance, const VOSPOINT* points, uint32_t first, unsigned char* keep) {
  const float distance = VDKGetDistanceFrom(points[first], points[first + 2], points[first + 1]);
  // Stored, not branched on: the outcome is as good as random.
  keep[first + 1] = static_cast<unsigned char>(keep[first + 1] | (distance > tolerance));
}

// The ranges still to do after the current one: the parts after each kept
// point, latest on top, exactly what a recursive descent would hold on its
// call stack. Only ranges with two or more inner points wait here; their
// inner points are disjoint, so fewer than (last - first) / 2 wait at once.
class PendingRanges {
 public:
  explicit PendingRanges(IndexRange whole)
      : slots_(new (std::nothrow) IndexRange[(static_cast<std::size_t>(whole.last) - whole.first) / 2 + 1]) {}
  bool IsAvailable() const { return slots_ != nullptr; }
  bool IsEmpty() const { return waiting_ == 0; }
  // `range` has two or more inner points.
  void Push(IndexRange range) { slots_[waiting_++] = range; }
  IndexRange Pop() { return slots_[--waiting_]; }

 private:
  std::unique_ptr<IndexRange[]> slots_;
  std::size_t waiting_ = 0;
};

// Settles `range` when it has exactly one inner point; says whether it still
// needs a scan (two or more inner points).
bool SettleOrNeedsScan(float tolerance, const VOSPOINT* points, IndexRange range, unsigned char* keep) {
  const uint32_t inner = InnerPointCount(range);
  if (inner == 1) {
    SettleSingleInnerPoint(tolerance, points, range.first, keep);
  }
  return inner >= 2;
}

}  // namespace

bool ReduceDouglasPeucker(float tolerance, const VOSPOINT* points, uint32_t first, uint32_t last,
                          unsigned char* keep) {
  // A negative tolerance would let a distance of 0 "exceed" it and split
  // off nothing, forever.
  if (tolerance < 0.0f) {
    tolerance = 0.0f;
  }
  IndexRange current{first, last};
  if (!SettleOrNeedsScan(tolerance, points, current, keep)) {
    return true;
  }
  PendingRanges pending(current);
  if (!pending.IsAvailable()) {
    return false;
  }
  const vdk::detail::DistanceScan scan = vdk::detail::GetPreferredDistanceScan();
  for (;;) {
    // Here current has two or more inner points.
    const vdk::detail::FarthestPoint farthest =
        vdk::detail::FindFarthestPoint(points, current.first, current.last, scan);
    if (farthest.distance > tolerance) {
      keep[farthest.index] = 1;
      const IndexRange after{farthest.index, current.last};
      if (SettleOrNeedsScan(tolerance, points, after, keep)) {
        pending.Push(after);
      }
      current.last = farthest.index;  // the part before the kept point comes first
      if (SettleOrNeedsScan(tolerance, points, current, keep)) {
        continue;
      }
    }
    if (pending.IsEmpty()) {
      return true;
    }
    current = pending.Pop();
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
  // Every point is written at the next free place and counted only when
  // kept, so that no branch depends on the flags (as good as random on noisy
  // input). The place is never past the point's own index, so within result.
  uint32_t written = 0;
  for (uint32_t i = 0; i < count; ++i) {
    result[written] = points[i];
    written += keep[i];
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
