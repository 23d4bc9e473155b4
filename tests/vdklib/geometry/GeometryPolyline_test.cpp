// Polyline reduction: edge cases, ties, the distance scans, a property test
// on random polylines, agreement with the recursive definition, and a deep
// case on a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/PolylineSamples.h"
#include "vdklib/geometry/VDKGeometry.h"
#include "vdklib/geometry/VDKPolyline.h"
#include "vdklib/geometry/internal/VDKPolylineScan.h"

namespace {

using vdk::detail::DistanceScan;
using vdk::detail::FarthestPoint;
using vdk::detail::FindFarthestPoint;
using Polyline = std::vector<VOSPOINT>;
using vdk_test::RandomWalk;
using vdk_test::ZigZag;

bool SamePoint(VOSPOINT a, VOSPOINT b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
}

::testing::AssertionResult SamePolyline(const Polyline& expected, const Polyline& actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << "expected " << expected.size() << " points, got " << actual.size();
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    if (!SamePoint(expected[i], actual[i])) {
      return ::testing::AssertionFailure() << "point " << i << " differs: expected (" << expected[i].x << ", "
                                           << expected[i].y << "), got (" << actual[i].x << ", " << actual[i].y
                                           << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

Polyline Reduce(float tolerance, const Polyline& points) {
  Polyline result(points.size());
  const uint32_t kept =
      VDKReducePolyline(tolerance, points.data(), static_cast<uint32_t>(points.size()), result.data());
  result.resize(kept);
  return result;
}

// The reduction as defined recursively, with one call to VDKGetDistanceFrom
// per point: the oracle for the iterative, vectorised one.
void ReduceRecursively(float tolerance, const Polyline& p, uint32_t first, uint32_t last,
                       std::vector<unsigned char>& keep) {
  while (first + 1 < last) {
    float largest = 0.0f;
    uint32_t index = first;
    for (uint32_t i = first + 1; i < last; ++i) {
      const float d = VDKGetDistanceFrom(p[first], p[last], p[i]);
      if (d > largest) {
        largest = d;
        index = i;
      }
    }
    if (!(largest > tolerance)) {
      return;
    }
    keep[index] = 1;
    ReduceRecursively(tolerance, p, first, index, keep);
    first = index;
  }
}

Polyline ReferenceReduce(float tolerance, const Polyline& points) {
  std::vector<unsigned char> keep(points.size(), 0);
  keep.front() = keep.back() = 1;
  ReduceRecursively(tolerance, points, 0, static_cast<uint32_t>(points.size() - 1), keep);
  Polyline result;
  for (size_t i = 0; i < points.size(); ++i) {
    if (keep[i]) {
      result.push_back(points[i]);
    }
  }
  return result;
}

// Small whole-number coordinates: many exact ties, duplicates and collinear runs.
Polyline RandomGrid(std::mt19937& random, size_t count) {
  std::uniform_int_distribution<int> coordinate(0, 6);
  Polyline points(count);
  for (VOSPOINT& p : points) {
    p = {static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random))};
  }
  return points;
}

TEST(GeometryPolyline, EdgeCases) {
  const float halfJustBelow = std::nextafter(0.5f, 0.0f);
  struct Case {
    const char* what;
    float tolerance;
    Polyline in, expected;
  };
  const Case cases[] = {
      {"two points: both", 10.0f, {{0, 0}, {5, 5}}, {{0, 0}, {5, 5}}},
      {"collinear along an axis: dropped at tolerance 0", 0.0f, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {3, 0}}},
      // The squared length by square root is 18.000002, so the feet land a
      // rounding error (about 1e-7) off the points.
      {"collinear on a diagonal: rounding keeps them at tolerance 0", 0.0f, {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"collinear on a diagonal: dropped at tolerance 1e-6", 1.0e-6f, {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
       {{0, 0}, {3, 3}}},
      {"small bump, tolerance 0.1: ends only", 0.1f, {{0, 0}, {1, 0.05f}, {2, 0}}, {{0, 0}, {2, 0}}},
      {"small bump, tolerance 0.01: all three", 0.01f, {{0, 0}, {1, 0.05f}, {2, 0}},
       {{0, 0}, {1, 0.05f}, {2, 0}}},
      {"distance exactly the tolerance is dropped", 0.5f, {{0, 0}, {1, 0.5f}, {2, 0}}, {{0, 0}, {2, 0}}},
      {"distance just over the tolerance is kept", halfJustBelow, {{0, 0}, {1, 0.5f}, {2, 0}},
       {{0, 0}, {1, 0.5f}, {2, 0}}},
      {"negative tolerance acts as 0: collinear dropped", -1.0f, {{0, 0}, {1, 0}, {2, 0}, {3, 1}},
       {{0, 0}, {2, 0}, {3, 1}}},
      {"NaN tolerance: ends only", std::numeric_limits<float>::quiet_NaN(), {{0, 0}, {1, 9}, {2, 0}},
       {{0, 0}, {2, 0}}},
      {"closed loop (first = last): distance to that point", 1.0f, {{0, 0}, {3, 4}, {0.5f, 0}, {0, 0}},
       {{0, 0}, {3, 4}, {0, 0}}},
      {"inner point beyond an end", 0.5f, {{0, 0}, {5, 0}, {2, 0}}, {{0, 0}, {5, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SamePolyline(c.expected, Reduce(c.tolerance, c.in)));
  }
}

TEST(GeometryPolyline, FewerThanTwoPointsLeavesResultUntouched) {
  const VOSPOINT one{1, 2};
  VOSPOINT result[1] = {{-7, -7}};
  EXPECT_EQ(0u, VDKReducePolyline(1.0f, nullptr, 0, result));
  EXPECT_EQ(1u, VDKReducePolyline(1.0f, &one, 1, result));
  EXPECT_TRUE(SamePoint({-7, -7}, result[0]));
}

TEST(GeometryPolyline, NullArraysWriteNothing) {
  const Polyline points{{0, 0}, {1, 1}, {2, 0}};
  Polyline result(3, VOSPOINT{-7, -7});
  EXPECT_EQ(0u, VDKReducePolyline(0.1f, nullptr, 3, result.data()));
  EXPECT_EQ(0u, VDKReducePolyline(0.1f, points.data(), 3, nullptr));
  EXPECT_TRUE(SamePoint({-7, -7}, result[0]));
}

TEST(GeometryPolyline, EqualDistancesSplitAtTheLowerIndex) {
  // Both inner points are 1 from the chord. Splitting at the first leaves the
  // second 0.63 from its new chord, and the other way round, so the
  // tolerance of 0.7 drops whichever point was not chosen first.
  struct Case {
    const char* what;
    Polyline in, expected;
  };
  const Case cases[] = {
      {"two equal peaks: the first stays", {{0, 0}, {1, 1}, {3, 1}, {4, 0}}, {{0, 0}, {1, 1}, {4, 0}}},
      {"the same shape walked backwards: again the first in index order", {{4, 0}, {3, 1}, {1, 1}, {0, 0}},
       {{4, 0}, {3, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SamePolyline(c.expected, Reduce(0.7f, c.in)));
  }
}

TEST(GeometryPolyline, ReduceDouglasPeuckerMarksOnlyInnerPoints) {
  const Polyline points{{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}};
  std::vector<unsigned char> keep(points.size(), 0);
  ASSERT_TRUE(ReduceDouglasPeucker(0.5f, points.data(), 1, 3, keep.data()));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 1, 0, 0}), keep);
  keep.assign(points.size(), 0);
  ASSERT_TRUE(ReduceDouglasPeucker(0.5f, points.data(), 0, 4, keep.data()));
  EXPECT_EQ((std::vector<unsigned char>{0, 1, 1, 1, 0}), keep);
  keep.assign(points.size(), 0);
  ASSERT_TRUE(ReduceDouglasPeucker(0.5f, points.data(), 2, 3, keep.data()));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0, 0}), keep);
}

// The farthest inner point by the definition: one VDKGetDistanceFrom per point.
FarthestPoint ReferenceFarthest(const Polyline& p, uint32_t first, uint32_t last) {
  FarthestPoint farthest{first, 0.0f};
  for (uint32_t i = first + 1; i < last; ++i) {
    const float d = VDKGetDistanceFrom(p[first], p[last], p[i]);
    if (d > farthest.distance) {
      farthest = {i, d};
    }
  }
  return farthest;
}

// Every scan must give the definition's index and distance bits, on ranges
// of every length (full blocks and the rest), at every offset, with ties,
// duplicates, zero-length segments, huge and tiny values and NaN.
TEST(GeometryPolylineScan, EveryScanMatchesTheDefinition) {
  const DistanceScan scans[] = {DistanceScan::kScalar, DistanceScan::kAvx};
  std::mt19937 random(3);
  std::vector<Polyline> inputs;
  inputs.push_back(RandomWalk(random, 300, 1.0f));
  inputs.push_back(RandomWalk(random, 300, 1.0e-4f));
  inputs.push_back(RandomWalk(random, 300, 1.0e18f));   // squares overflow
  inputs.push_back(RandomWalk(random, 300, 1.0e-21f));  // squares are subnormal or 0
  inputs.push_back(RandomGrid(random, 300));
  Polyline withNaN = RandomWalk(random, 300, 1.0f);
  withNaN[37].y = std::numeric_limits<float>::quiet_NaN();
  withNaN[120].x = std::numeric_limits<float>::infinity();
  inputs.push_back(withNaN);
  for (DistanceScan scan : scans) {
    if (!vdk::detail::IsDistanceScanAvailable(scan)) {
      continue;
    }
    SCOPED_TRACE(scan == DistanceScan::kAvx ? "AVX scan" : "scalar scan");
    for (const Polyline& points : inputs) {
      for (uint32_t first = 0; first < 12; ++first) {
        for (uint32_t last = first; last < 299; last += 1 + last / 16) {
          const FarthestPoint expected = ReferenceFarthest(points, first, last);
          const FarthestPoint actual = FindFarthestPoint(points.data(), first, last, scan);
          ASSERT_EQ(expected.index, actual.index) << first << ".." << last;
          ASSERT_EQ(std::bit_cast<uint32_t>(expected.distance), std::bit_cast<uint32_t>(actual.distance));
        }
      }
    }
  }
}

// Long ranges take other paths in the vector scan: roots only for larger
// squares, end distances skipped beside the segment, and, where distances
// keep growing (the zig-zag), a switch back to the plain path after a trial.
TEST(GeometryPolylineScan, LongRangesMatchTheDefinition) {
  std::mt19937 random(11);
  struct Input {
    const char* what;
    Polyline points;
  };
  const Input inputs[] = {
      {"random walk", RandomWalk(random, 3000, 1.0f)},
      {"grid (ties)", RandomGrid(random, 3000)},
      {"zig-zag (growing distances)", ZigZag(3000)},
  };
  const uint32_t firsts[] = {0, 3, 700};
  const uint32_t lasts[] = {1200, 1777, 2999};
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.what);
    for (uint32_t first : firsts) {
      for (uint32_t last : lasts) {
        const FarthestPoint expected = ReferenceFarthest(input.points, first, last);
        for (DistanceScan scan : {DistanceScan::kScalar, DistanceScan::kAvx}) {
          if (!vdk::detail::IsDistanceScanAvailable(scan)) {
            continue;
          }
          const FarthestPoint actual = FindFarthestPoint(input.points.data(), first, last, scan);
          EXPECT_EQ(expected.index, actual.index) << first << ".." << last;
          EXPECT_EQ(std::bit_cast<uint32_t>(expected.distance), std::bit_cast<uint32_t>(actual.distance));
        }
      }
    }
  }
}

// Two points whose squared distances differ in the last bit while their
// distances, the roots, are equal. Against the zero-length segment at the
// origin the squared distance of a point is its VDKGetSquaredDistanceBetween
// from the origin; points (1, y) give 1 + y^2, where neighbouring squares
// often share a root.
struct SharedRoot {
  VOSPOINT smallerSquare;
  VOSPOINT largerSquare;
};

SharedRoot FindPointsWhoseSquaresShareARoot() {
  const VOSPOINT origin{0.0f, 0.0f};
  VOSPOINT previous{1.0f, 0.0f};
  for (int step = 1; step < 100000; ++step) {
    const VOSPOINT next{1.0f, static_cast<float>(step) * 1.0e-5f};
    const bool squaresDiffer =
        VDKGetSquaredDistanceBetween(previous, origin) < VDKGetSquaredDistanceBetween(next, origin);
    const bool rootsEqual = std::bit_cast<uint32_t>(VDKGetDistanceFrom(origin, origin, previous)) ==
                            std::bit_cast<uint32_t>(VDKGetDistanceFrom(origin, origin, next));
    if (squaresDiffer && rootsEqual) {
      return {previous, next};
    }
    previous = next;
  }
  ADD_FAILURE() << "no two squares sharing a root found";
  return {previous, previous};
}

// The scans compare squares before they take roots. Of two points at the
// same distance the earlier is the farthest, also when the later one has the
// larger square: in the next lane, in the same lane a block later, and on
// ranges long enough for the vector scan to skip roots.
TEST(GeometryPolylineScan, EqualDistancesWithDifferentSquaresKeepTheEarlierPoint) {
  const SharedRoot pair = FindPointsWhoseSquaresShareARoot();
  struct Case {
    const char* what;
    uint32_t count;          // points, the first and last at the origin
    uint32_t earlier, later;  // where the smaller and the larger square sit
  };
  const Case cases[] = {
      {"next to each other", 12, 3, 4},
      {"fewer than eight inner points", 8, 2, 5},
      {"eight apart (one block)", 20, 3, 11},
      {"the later in the last block, which overlaps the one before", 20, 9, 17},
      {"long range, eight apart", 200, 70, 78},
      {"long range, far apart", 200, 5, 190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Polyline points(c.count, VOSPOINT{0.5f, 0.25f});
    points.front() = points.back() = VOSPOINT{0.0f, 0.0f};
    points[c.earlier] = pair.smallerSquare;
    points[c.later] = pair.largerSquare;
    for (DistanceScan scan : {DistanceScan::kScalar, DistanceScan::kAvx}) {
      if (!vdk::detail::IsDistanceScanAvailable(scan)) {
        continue;
      }
      const FarthestPoint farthest = FindFarthestPoint(points.data(), 0, c.count - 1, scan);
      EXPECT_EQ(c.earlier, farthest.index) << (scan == DistanceScan::kAvx ? "AVX scan" : "scalar scan");
    }
  }
}

// Short ranges are settled eight at a time in lanes of their own, with
// blocks that may start before a range near the end of what may be read.
// Ranges of every short length, at every distance from both ends, on a
// sub-range whose outside points are absurdly far: they are never looked at.
TEST(GeometryPolylineBatches, SubRangesMatchTheDefinition) {
  std::mt19937 random(5);
  const float tolerances[] = {0.0f, 0.3f, 1.0f};
  for (uint32_t count = 16; count < 60; count += 1 + count / 12) {
    for (int round = 0; round < 6; ++round) {
      const uint32_t margin = round % 3;  // outside points at each end
      Polyline points = round % 2 == 0 ? RandomGrid(random, count + 2 * margin)
                                       : RandomWalk(random, count + 2 * margin, 1.0f);
      for (uint32_t i = 0; i < margin; ++i) {
        points[i] = {1.0e30f, -1.0e30f};
        points[points.size() - 1 - i] = {-1.0e30f, 1.0e30f};
      }
      const uint32_t first = margin;
      const uint32_t last = margin + count - 1;
      for (float tolerance : tolerances) {
        std::vector<unsigned char> expected(points.size(), 0);
        ReduceRecursively(tolerance, points, first, last, expected);
        std::vector<unsigned char> actual(points.size(), 0);
        ASSERT_TRUE(ReduceDouglasPeucker(tolerance, points.data(), first, last, actual.data()));
        ASSERT_EQ(expected, actual) << count << " points from " << first << ", tolerance " << tolerance;
      }
    }
  }
}

// The batches compare distances, not their squares: of two points at the
// same distance the earlier stays, also when the later has the larger
// square. A range of 16 inner points and fewer, at both ends at the origin,
// is settled in a batch from the start.
TEST(GeometryPolylineBatches, EqualDistancesWithDifferentSquaresKeepTheEarlierPoint) {
  const SharedRoot pair = FindPointsWhoseSquaresShareARoot();
  struct Case {
    const char* what;
    uint32_t count;
    uint32_t earlier, later;
  };
  const Case cases[] = {
      {"next to each other, in the first four", 18, 1, 2},
      {"in the first and in the last four", 18, 2, 15},
      {"in the second and third four", 18, 7, 9},
      {"fewer inner points than the lanes hold", 17, 12, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Polyline points(c.count, VOSPOINT{0.5f, 0.25f});  // 0.56 from the origin
    points.front() = points.back() = VOSPOINT{0.0f, 0.0f};
    points[c.earlier] = pair.smallerSquare;
    points[c.later] = pair.largerSquare;
    // The other point of the pair then lies next to the new chord, the
    // fillers 0.25 from it: only the first split point stays.
    std::vector<unsigned char> keep(c.count, 0);
    ASSERT_TRUE(ReduceDouglasPeucker(0.9f, points.data(), 0, c.count - 1, keep.data()));
    std::vector<unsigned char> expected(c.count, 0);
    expected[c.earlier] = 1;
    EXPECT_EQ(expected, keep);
  }
}

struct RandomPolylines {
  std::vector<Polyline> inputs;
  std::vector<float> tolerances;
};

// Random walks; with `withGrids`, every third one a grid polyline (ties and
// duplicate points) instead.
RandomPolylines MakeRandomPolylines(bool withGrids) {
  RandomPolylines set;
  std::mt19937 random(2024);
  std::uniform_real_distribution<float> tolerance(0.0f, 3.0f);
  for (int round = 0; round < 60; ++round) {
    const size_t count = 2 + static_cast<size_t>(random() % 2000);
    set.inputs.push_back(withGrids && round % 3 == 2 ? RandomGrid(random, count) : RandomWalk(random, count, 1.0f));
    set.tolerances.push_back(round % 5 == 0 ? 0.0f : tolerance(random));
  }
  return set;
}

TEST(GeometryPolylineProperty, DroppedPointsLieWithinToleranceOfTheirSegment) {
  // No duplicate points, so each output point matches one input point.
  const RandomPolylines set = MakeRandomPolylines(false);
  for (size_t n = 0; n < set.inputs.size(); ++n) {
    const Polyline& points = set.inputs[n];
    const float tolerance = set.tolerances[n];
    const Polyline reduced = Reduce(tolerance, points);
    ASSERT_GE(reduced.size(), 2u);
    ASSERT_TRUE(SamePoint(points.front(), reduced.front()));
    ASSERT_TRUE(SamePoint(points.back(), reduced.back()));
    // Walk the input alongside the output: each output point is the next
    // input point equal to it (a subsequence in input order), and every
    // input point skipped in between is within tolerance of that span.
    size_t at = 0;
    for (size_t k = 1; k < reduced.size(); ++k) {
      const size_t spanStart = at;
      ++at;
      while (at < points.size() && !SamePoint(points[at], reduced[k])) {
        ASSERT_LE(VDKGetDistanceFrom(points[spanStart], reduced[k], points[at]), tolerance)
            << "polyline " << n << ", point " << at;
        ++at;
      }
      ASSERT_LT(at, points.size()) << "output is not a subsequence of the input";
    }
    EXPECT_EQ(points.size() - 1, at);
  }
}

TEST(GeometryPolylineProperty, SameResultAsTheRecursiveDefinition) {
  const RandomPolylines set = MakeRandomPolylines(true);
  for (size_t n = 0; n < set.inputs.size(); ++n) {
    ASSERT_TRUE(SamePolyline(ReferenceReduce(set.tolerances[n], set.inputs[n]),
                             Reduce(set.tolerances[n], set.inputs[n])))
        << "polyline " << n;
  }
}

struct DeepReduction {
  Polyline points;
  Polyline result;
};

void* RunDeepReduction(void* argument) {
  auto* job = static_cast<DeepReduction*>(argument);
  job->result = Reduce(0.5f, job->points);
  return nullptr;
}

TEST(GeometryPolylineDepth, ZigZagOfTwentyThousandPointsOnAOneMegabyteStack) {
  DeepReduction job{ZigZag(20000), {}};
  pthread_attr_t attributes;
  ASSERT_EQ(0, pthread_attr_init(&attributes));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, 1u << 20));
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(&thread, &attributes, RunDeepReduction, &job));
  ASSERT_EQ(0, pthread_join(thread, nullptr));
  pthread_attr_destroy(&attributes);
  // Every point is far off the chord of the points left of it: all stay.
  EXPECT_TRUE(SamePolyline(job.points, job.result));
}

TEST(GeometryPolylineDepth, ZigZagSplitsOneOffTheEndEachLevel) {
  // The shape that makes a recursive descent deep: on a short zig-zag the
  // recursive definition keeps every point, and so does the reduction.
  const Polyline points = ZigZag(200);
  EXPECT_TRUE(SamePolyline(points, ReferenceReduce(0.5f, points)));
  for (uint32_t last = 3; last < 200; ++last) {
    EXPECT_EQ(last - 1, FindFarthestPoint(points.data(), 0, last, DistanceScan::kScalar).index);
  }
}

}  // namespace
