// The polyline reduction: which ranges are examined, and when.
// Built, as the whole geometry concern is, with -ffp-contract=off: a fused
// multiply-add rounds once where the formulas round twice, and the results
// must not depend on the compiler or the target.
#include "vdklib/geometry/VDKPolyline.h"

#include <cstddef>
#include <memory>
#include <new>

#include "vdklib/geometry/VDKGeometry.h"
#include "vdklib/geometry/internal/VDKPolylineScan.h"

namespace vdk::detail {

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

}  // namespace vdk::detail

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
