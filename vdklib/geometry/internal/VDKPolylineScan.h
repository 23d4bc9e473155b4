// Kit-internal: the distance scan of the polyline reduction, behind
// FindFarthestPoint (one point at a time, or eight with AVX), and the short
// ranges that the reduction settles many at a time with the vector scan.
// Exposed to the kit's tests and benchmarks of the scan.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/VOSGeometry.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VDK_GEOMETRY_HAS_AVX_SCAN 1
#else
#define VDK_GEOMETRY_HAS_AVX_SCAN 0
#endif

namespace vdk::detail {

enum class DistanceScan {
  kScalar,  // one point at a time, VDKGetDistanceFrom
  kAvx,     // eight points at a time (x86-64 with AVX); one or two inner points one at a time
};

// Whether `scan` can run on this machine; kScalar always can.
bool IsDistanceScanAvailable(DistanceScan scan);

// The scan the reduction uses on this machine.
DistanceScan GetPreferredDistanceScan();

struct FarthestPoint {
  uint32_t index;  // `first` when no inner point is farther than 0
  float distance;  // 0 in that case
};

// The inner point (first < i < last) farthest from the segment
// points[first]-points[last], the lowest index among equal distances. Every
// scan gives bit-identical distances and the same index.
FarthestPoint FindFarthestPoint(const VOSPOINT* points, uint32_t first, uint32_t last,
                                DistanceScan scan);

// ---------------------------------------------------------------------------
// The reduction's ranges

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

#if VDK_GEOMETRY_HAS_AVX_SCAN
// In VDKDistanceScanAvx.cpp; each needs a processor with AVX (CpuHasAvx).
bool CpuHasAvx();
FarthestPoint ScanAvx(const VOSPOINT* points, uint32_t first, uint32_t last);
// Settles every waiting range, and the ranges they split into, until none
// waits.
void SettleShortRanges(ShortRanges& work);
#endif

}  // namespace vdk::detail
