// Geometry of the kit. Built with -ffp-contract=off: a fused multiply-add
// rounds once where the formulas below round twice, and the results must not
// depend on the compiler or the target.
#include "vdklib/geometry/VDKGeometry.h"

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

struct IndexRange {
  uint32_t first;
  uint32_t last;
};

inline uint32_t InnerPointCount(IndexRange range) { return range.last > range.first ? range.last - range.first - 1 : 0; }

// Short ranges of the reduction, settled many at a time.
//
// On noisy input nearly all ranges the reduction examines are short (on a
// random walk four in five have at most 8 inner points), and one by one each
// waits for the one before it: the next range depends on where the last one
// split, a branch as good as random. The kept points do not depend on the
// order in which ranges are examined, so short ranges wait in lists, by
// length, and are settled in rounds: a round settles every waiting range
// without a branch on any outcome, so that the processor overlaps them, and
// the ranges they split into wait for the next round. A round only reads the
// lists it settles and only writes the next ones, so no read waits for a
// write whose place is not yet known.
struct ShortRanges {
  // Ranges with 1 to 8 inner points (one block of eight) and with 9 to 16
  // (two blocks).
  static constexpr uint32_t kShorterMost = 8;
  static constexpr uint32_t kLongerMost = 16;
  // Settled once this many wait: few enough for their points to stay in the
  // caches, enough for the processor to overlap them.
  static constexpr uint32_t kSettleAt = 128;
  // At most kSettleAt + 1 ranges wait when they are settled, with at most
  // kLongerMost inner points each. All ranges waiting at once have disjoint
  // inner points, at least one each, so a list never holds more ranges than
  // that many points; one slot more takes the write of a range not added,
  // and seven more the padding of the last eight ranges of a round.
  static constexpr uint32_t kListSlots = kLongerMost * (kSettleAt + 1) + 8;

  struct List {
    std::unique_ptr<IndexRange[]> slots;
    uint32_t count = 0;
  };
  // A list per length, shorter first.
  using Lists = List[2];

  // Short ranges are taken only with the vector scan, and only when `whole`
  // has points enough for a block of each length.
  ShortRanges(const VOSPOINT* source, IndexRange whole, float reduceTolerance, unsigned char* flags, bool vectorScan);

  // False when the lists could not be allocated.
  bool IsAvailable() const;

  // Lets `range` (with one or more inner points) wait when it is short.
  bool Take(IndexRange range) {
    const uint32_t inner = InnerPointCount(range);
    if (inner > longestTaken) {
      return false;
    }
    List& list = waiting[inner <= kShorterMost ? 0 : 1];
    list.slots[list.count++] = range;
    return true;
  }

  void SettleWhenMany() {
    if (waiting[0].count + waiting[1].count >= kSettleAt) {
      SettleAll();
    }
  }

  void SettleAll();

  const VOSPOINT* points;
  float tolerance;
  unsigned char* keep;
  // The highest first point of one and of two blocks that may be read: the
  // blocks of a range near the end of `whole` start there.
  uint32_t highestStart[2] = {0, 0};
  uint32_t readableFirst = 0;
  uint32_t longestTaken = 0;  // 0 when no range is taken
  Lists waiting;
  Lists next;
};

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

// Eight short ranges side by side, one in each lane.
//
// A range's points are taken from `start`, its first inner point or, near
// the end of what may be read, lower; lane offsets `firstInner` and `end`
// (from `start`) bound its inner points.

// The segments of eight ranges: lane r from points[first] to points[last] of
// ranges[r], in the same operations as MakeAvxSegment.
VDK_AVX_INLINE AvxSegment LaneSegments(const VOSPOINT* points, const IndexRange* ranges) {
  // [start, end] of ranges r and r + 4 in one register, as two pairs each.
  __m256 ends[4];
  #pragma GCC unroll 8
  for (uint32_t r = 0; r < 4; ++r) {
    const auto pairOf = [points](uint32_t startIndex, uint32_t endIndex) {
      const __m128 start = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(points + startIndex));
      return _mm_loadh_pi(start, reinterpret_cast<const __m64*>(points + endIndex));
    };
    ends[r] = _mm256_insertf128_ps(_mm256_castps128_ps256(pairOf(ranges[r].first, ranges[r].last)),
                                   pairOf(ranges[r + 4].first, ranges[r + 4].last), 1);
  }
  // Starts of ranges 0 1 | 4 5 and 2 3 | 6 7, then the ends likewise.
  const __m256 starts01 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(ends[0]), _mm256_castps_pd(ends[1])));
  const __m256 starts23 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(ends[2]), _mm256_castps_pd(ends[3])));
  const __m256 ends01 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(ends[0]), _mm256_castps_pd(ends[1])));
  const __m256 ends23 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(ends[2]), _mm256_castps_pd(ends[3])));
  AvxSegment s;
  s.startX = _mm256_shuffle_ps(starts01, starts23, _MM_SHUFFLE(2, 0, 2, 0));
  s.startY = _mm256_shuffle_ps(starts01, starts23, _MM_SHUFFLE(3, 1, 3, 1));
  s.endX = _mm256_shuffle_ps(ends01, ends23, _MM_SHUFFLE(2, 0, 2, 0));
  s.endY = _mm256_shuffle_ps(ends01, ends23, _MM_SHUFFLE(3, 1, 3, 1));
  s.endXMinusStartX = _mm256_sub_ps(s.endX, s.startX);
  s.startYMinusEndY = _mm256_sub_ps(s.startY, s.endY);
  s.endYMinusStartY = _mm256_sub_ps(s.endY, s.startY);
  // SquaredLength: the length by square root, then squared.
  const __m256 length = _mm256_sqrt_ps(SquaredNorm(_mm256_sub_ps(s.startX, s.endX), s.startYMinusEndY));
  s.lengthSquared = _mm256_mul_ps(length, length);
  return s;
}

// Points 4 * group to 4 * group + 3 from each lane's start, as x and y with
// one range in each lane.
VDK_AVX_INLINE void LoadFourOfEach(const VOSPOINT* points, const uint32_t* starts, uint32_t group, __m256* px,
                                   __m256* py) {
  // rows[r]: the four points of range r, pairs p0 p1 | p2 p3.
  __m256d rows[8];
  #pragma GCC unroll 8
  for (uint32_t r = 0; r < 8; ++r) {
    rows[r] = _mm256_castps_pd(_mm256_loadu_ps(&points[starts[r] + 4 * group].x));
  }
  // Per four ranges: the x and the y of points 0 | 2 and of points 1 | 3.
  __m256 even[2][2];
  __m256 odd[2][2];
  #pragma GCC unroll 8
  for (uint32_t half = 0; half < 2; ++half) {
    const __m256d* four = rows + 4 * half;
    const __m256 lo01 = _mm256_castpd_ps(_mm256_unpacklo_pd(four[0], four[1]));
    const __m256 lo23 = _mm256_castpd_ps(_mm256_unpacklo_pd(four[2], four[3]));
    const __m256 hi01 = _mm256_castpd_ps(_mm256_unpackhi_pd(four[0], four[1]));
    const __m256 hi23 = _mm256_castpd_ps(_mm256_unpackhi_pd(four[2], four[3]));
    even[half][0] = _mm256_shuffle_ps(lo01, lo23, _MM_SHUFFLE(2, 0, 2, 0));
    even[half][1] = _mm256_shuffle_ps(lo01, lo23, _MM_SHUFFLE(3, 1, 3, 1));
    odd[half][0] = _mm256_shuffle_ps(hi01, hi23, _MM_SHUFFLE(2, 0, 2, 0));
    odd[half][1] = _mm256_shuffle_ps(hi01, hi23, _MM_SHUFFLE(3, 1, 3, 1));
  }
  px[0] = _mm256_permute2f128_ps(even[0][0], even[1][0], 0x20);
  py[0] = _mm256_permute2f128_ps(even[0][1], even[1][1], 0x20);
  px[1] = _mm256_permute2f128_ps(odd[0][0], odd[1][0], 0x20);
  py[1] = _mm256_permute2f128_ps(odd[0][1], odd[1][1], 0x20);
  px[2] = _mm256_permute2f128_ps(even[0][0], even[1][0], 0x31);
  py[2] = _mm256_permute2f128_ps(even[0][1], even[1][1], 0x31);
  px[3] = _mm256_permute2f128_ps(odd[0][0], odd[1][0], 0x31);
  py[3] = _mm256_permute2f128_ps(odd[0][1], odd[1][1], 0x31);
}

// The offsets from each lane's start of its range's first inner point and
// of its last point, computed in registers: a vector read of eight values
// just stored one by one would wait until they are written.
VDK_AVX_INLINE void LaneBounds(const IndexRange* ranges, uint32_t highestStart, __m256& firstInner, __m256& end) {
  const __m128i one = _mm_set1_epi32(1);
  const __m128i highest = _mm_set1_epi32(static_cast<int32_t>(highestStart));
  __m128 firstInnerHalves[2];
  __m128 endHalves[2];
  #pragma GCC unroll 8
  for (uint32_t half = 0; half < 2; ++half) {
    // Four ranges, as first, last pairs.
    const __m128 pairs01 = _mm_loadu_ps(reinterpret_cast<const float*>(ranges + 4 * half));
    const __m128 pairs23 = _mm_loadu_ps(reinterpret_cast<const float*>(ranges + 4 * half + 2));
    const __m128i firsts = _mm_castps_si128(_mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i lasts = _mm_castps_si128(_mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i firstInners = _mm_add_epi32(firsts, one);
    const __m128i starts = _mm_min_epu32(firstInners, highest);
    firstInnerHalves[half] = _mm_cvtepi32_ps(_mm_sub_epi32(firstInners, starts));
    // Signed: the padding of a round has last = first.
    endHalves[half] = _mm_cvtepi32_ps(_mm_sub_epi32(lasts, starts));
  }
  firstInner = _mm256_insertf128_ps(_mm256_castps128_ps256(firstInnerHalves[0]), firstInnerHalves[1], 1);
  end = _mm256_insertf128_ps(_mm256_castps128_ps256(endHalves[0]), endHalves[1], 1);
}

// Where the ranges of a round go: a list per length.
struct NextLists {
  IndexRange* shorter;
  uint32_t shorterCount;
  IndexRange* longer;
  uint32_t longerCount;
};

// Adds `range` to the list of its length when `wanted` and it has an inner
// point, without a branch. Ranges split off a range of the shorter length
// are all shorter.
template <bool kFromLonger>
VDK_AVX_INLINE void AddIf(bool wanted, IndexRange range, NextLists& next) {
  constexpr uint32_t kShorterMost = ShortRanges::kShorterMost;
  const uint32_t inner = range.last - range.first - 1;  // wraps round when not wanted
  next.shorter[next.shorterCount] = range;
  next.shorterCount += static_cast<uint32_t>(wanted & (inner - 1 < kShorterMost));
  if constexpr (kFromLonger) {
    next.longer[next.longerCount] = range;
    next.longerCount +=
        static_cast<uint32_t>(wanted & (inner - (kShorterMost + 1) < ShortRanges::kLongerMost - kShorterMost));
  }
}

// Settles eight ranges of at most 4 * kGroups inner points each: finds each
// one's farthest inner point as FindFarthestPoint does (the same distances
// to the bit, the earliest of equals), keeps it when it lies farther than
// the tolerance, and adds the two ranges it splits into to `next`.
template <uint32_t kGroups>
VDK_AVX_INLINE void SettleEight(const ShortRanges& work, const IndexRange* ranges, uint32_t highestStart,
                                NextLists& next, unsigned char& notKept) {
  uint32_t starts[8];
  #pragma GCC unroll 8
  for (uint32_t r = 0; r < 8; ++r) {
    starts[r] = std::min(ranges[r].first + 1, highestStart);
  }
  const AvxSegment segment = LaneSegments(work.points, ranges);
  __m256 firstInnerOffset;
  __m256 endOffset;
  LaneBounds(ranges, highestStart, firstInnerOffset, endOffset);
  __m256 farthest = _mm256_setzero_ps();
  __m256 farthestOffset = _mm256_setzero_ps();
  #pragma GCC unroll 8
  for (uint32_t group = 0; group < kGroups; ++group) {
    __m256 px[4];
    __m256 py[4];
    LoadFourOfEach(work.points, starts, group, px, py);
    #pragma GCC unroll 8
    for (uint32_t k = 0; k < 4; ++k) {
      const __m256 offset = _mm256_set1_ps(static_cast<float>(4 * group + k));
      const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(offset, firstInnerOffset, _CMP_GE_OQ),
                                          _mm256_cmp_ps(offset, endOffset, _CMP_LT_OQ));
      const __m256 distance = _mm256_sqrt_ps(SquaredDistances<false>(segment, px[k], py[k]));
      // Strictly farther: the earliest of equals stays; NaN never wins.
      const __m256 farther = _mm256_and_ps(inside, _mm256_cmp_ps(distance, farthest, _CMP_GT_OQ));
      farthest = Select(farther, distance, farthest);
      farthestOffset = Select(farther, offset, farthestOffset);
    }
  }
  const int splits = _mm256_movemask_ps(_mm256_cmp_ps(farthest, _mm256_set1_ps(work.tolerance), _CMP_GT_OQ));
  alignas(32) int32_t offsets[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), _mm256_cvttps_epi32(farthestOffset));
  #pragma GCC unroll 8
  for (uint32_t r = 0; r < 8; ++r) {
    const bool split = ((splits >> r) & 1) != 0;
    const uint32_t index = starts[r] + static_cast<uint32_t>(offsets[r]);
    *(split ? work.keep + index : &notKept) = 1;
    AddIf<(kGroups > 2)>(split, {ranges[r].first, index}, next);
    AddIf<(kGroups > 2)>(split, {index, ranges[r].last}, next);
  }
}

// Settles the ranges of `list`, of at most 4 * kGroups inner points each,
// eight at a time, and adds the ranges they split into to `next`.
template <uint32_t kGroups>
VDK_AVX_INLINE void SettleList(const ShortRanges& work, ShortRanges::List& list, ShortRanges::Lists& next) {
  // Padding for the last eight: ranges without inner points, which settle
  // nothing and add nothing.
  const IndexRange nothing{work.readableFirst, work.readableFirst};
  std::fill(list.slots.get() + list.count, list.slots.get() + list.count + 7, nothing);
  NextLists lists{next[0].slots.get(), next[0].count, next[1].slots.get(), next[1].count};
  unsigned char notKept = 0;  // takes the mark of a range that does not split
  const uint32_t highestStart = work.highestStart[kGroups / 2 - 1];
  for (uint32_t n = 0; n < list.count; n += 8) {
    SettleEight<kGroups>(work, list.slots.get() + n, highestStart, lists, notKept);
  }
  next[0].count = lists.shorterCount;
  next[1].count = lists.longerCount;
}

__attribute__((target("avx"))) void SettleShortRanges(ShortRanges& work) {
  while (work.waiting[0].count + work.waiting[1].count != 0) {
    SettleList<4>(work, work.waiting[1], work.next);
    SettleList<2>(work, work.waiting[0], work.next);
    for (uint32_t length = 0; length < 2; ++length) {
      std::swap(work.waiting[length], work.next[length]);
      work.next[length].count = 0;
    }
  }
}

#undef VDK_AVX_INLINE

bool CpuHasAvx() {
  static const bool hasAvx = __builtin_cpu_supports("avx");
  return hasAvx;
}

#endif  // VDK_GEOMETRY_HAS_AVX_SCAN

ShortRanges::ShortRanges(const VOSPOINT* source, IndexRange whole, float reduceTolerance, unsigned char* flags,
                         bool vectorScan)
    : points(source), tolerance(reduceTolerance), keep(flags) {
  const uint32_t readable = whole.last - whole.first + 1;
  if (!VDK_GEOMETRY_HAS_AVX_SCAN || !vectorScan || readable < kLongerMost) {
    return;
  }
  readableFirst = whole.first;
  highestStart[0] = whole.last + 1 - kShorterMost;
  highestStart[1] = whole.last + 1 - kLongerMost;
  for (Lists* lists : {&waiting, &next}) {
    for (List& list : *lists) {
      list.slots.reset(new (std::nothrow) IndexRange[kListSlots]);
    }
  }
  longestTaken = kLongerMost;
}

bool ShortRanges::IsAvailable() const {
  const auto allocated = [](const Lists& lists) { return lists[0].slots && lists[1].slots; };
  return longestTaken == 0 || (allocated(waiting) && allocated(next));
}

void ShortRanges::SettleAll() {
#if VDK_GEOMETRY_HAS_AVX_SCAN
  if (longestTaken != 0) {
    SettleShortRanges(*this);
  }
#endif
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

// ---------------------------------------------------------------------------
// Polyline reduction

namespace {

using vdk::detail::IndexRange;
using vdk::detail::InnerPointCount;

// A range with one inner point needs no scan: that point stays when it lies
// farther than the tolerance.
void SettleSingleInnerPoint(float tolerance, const VOSPOINT* points, uint32_t first, unsigned char* keep) {
  const float distance = VDKGetDistanceFrom(points[first], points[first + 2], points[first + 1]);
  // Stored, not branched on: the outcome is as good as random.
  keep[first + 1] = static_cast<unsigned char>(keep[first + 1] | (distance > tolerance));
}

// The long ranges still to do, latest on top, so that the part before a kept
// point is done first, as a recursive descent would. Only ranges with two or
// more inner points wait here; their inner points are disjoint, so fewer than
// (last - first) / 2 wait at once.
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

// Where a range still to be examined goes: to the short ranges waiting, settled
// where it arises (one inner point), or onto the stack of long ones.
void Schedule(IndexRange range, float tolerance, const VOSPOINT* points, unsigned char* keep,
              vdk::detail::ShortRanges& shortRanges, PendingRanges& pending) {
  const uint32_t inner = InnerPointCount(range);
  if (inner == 0 || shortRanges.Take(range)) {
    return;
  }
  if (inner == 1) {
    SettleSingleInnerPoint(tolerance, points, range.first, keep);
  } else {
    pending.Push(range);
  }
}

}  // namespace

// Which points are kept does not depend on the order in which the ranges are
// examined, only on the ranges: each range splits at its farthest point, the
// earliest of equals, whenever and wherever it is examined. Long ranges are
// taken depth first; short ones wait and are settled in batches.
bool ReduceDouglasPeucker(float tolerance, const VOSPOINT* points, uint32_t first, uint32_t last,
                          unsigned char* keep) {
  // A negative tolerance would let a distance of 0 "exceed" it and split
  // off nothing, forever.
  if (tolerance < 0.0f) {
    tolerance = 0.0f;
  }
  const IndexRange whole{first, last};
  if (InnerPointCount(whole) < 2) {
    if (InnerPointCount(whole) == 1) {
      SettleSingleInnerPoint(tolerance, points, first, keep);
    }
    return true;
  }
  const vdk::detail::DistanceScan scan = vdk::detail::GetPreferredDistanceScan();
  vdk::detail::ShortRanges shortRanges(points, whole, tolerance, keep, scan == vdk::detail::DistanceScan::kAvx);
  PendingRanges pending(whole);
  if (!pending.IsAvailable() || !shortRanges.IsAvailable()) {
    return false;
  }
  Schedule(whole, tolerance, points, keep, shortRanges, pending);
  while (!pending.IsEmpty()) {
    const IndexRange range = pending.Pop();
    const vdk::detail::FarthestPoint farthest = vdk::detail::FindFarthestPoint(points, range.first, range.last, scan);
    if (farthest.distance > tolerance) {
      keep[farthest.index] = 1;
      Schedule({farthest.index, range.last}, tolerance, points, keep, shortRanges, pending);
      Schedule({range.first, farthest.index}, tolerance, points, keep, shortRanges, pending);
    }
    shortRanges.SettleWhenMany();
  }
  shortRanges.SettleAll();
  return true;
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
