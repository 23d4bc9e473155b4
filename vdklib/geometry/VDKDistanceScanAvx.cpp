// The vector scan of the polyline reduction: eight points at a time along
// one range, and eight short ranges side by side.
// Built, as the whole geometry concern is, with -ffp-contract=off: a fused
// multiply-add rounds once where the formulas round twice, and the results
// must not depend on the compiler or the target.
#include "vdklib/geometry/internal/VDKPolylineScan.h"

#if VDK_GEOMETRY_HAS_AVX_SCAN

#include <immintrin.h>

#include <utility>

#include "vdklib/geometry/internal/VDKGeometryFormulas.h"

namespace vdk::detail {
namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace vdk::detail

#endif  // VDK_GEOMETRY_HAS_AVX_SCAN
