// Rectangles: construction, normalisation, union, intersection, expansion,
// containment, overlap, fitting to an aspect, and rounding.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "vdklib/geometry/VDKGeometry.h"

namespace {

// Checks the rectangle, fitting and rounding functions of VDKGeometry.h, mostly from tables of
// input and expected output. Each table loop puts its row's label into the trace, and the
// expectations there do not abort, so one run reports every failing row by name. Rectangles and
// rounded values are compared by their bits through the two helpers here, so +0 and -0 count as
// different; the fitted sizes are compared by value. The tests share only two constant rectangles
// and can run in any order.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

::testing::AssertionResult SameRect(const VOSRECT& expected, const VOSRECT& actual) {
  // With == a field of -0 would pass for an expected 0, and a NaN would never match itself. By
  // bits, a function whose arithmetic starts to yield -0 fails here.
  if (SameBits(expected.left, actual.left) && SameBits(expected.top, actual.top) &&
      SameBits(expected.right, actual.right) && SameBits(expected.bottom, actual.bottom)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected {" << expected.left << ", " << expected.top << ", "
                                       << expected.right << ", " << expected.bottom << "}, got {" << actual.left
                                       << ", " << actual.top << ", " << actual.right << ", " << actual.bottom
                                       << "}";
}

constexpr VOSRECT kZero{0, 0, 0, 0};
// Functions that normalise must treat this as the 10 by 10 box; the others see left 10 past right
// 0, a width of -10. Rows using it show which kind a function is.
constexpr VOSRECT kReversed{10, 10, 0, 0};  // {0, 0, 10, 10} given by its other corners

TEST(GeometryRect, VDKRectHoldsTheFieldsOfVOSRECT) {
  const VOSRECT plain{1, 2, 3, 4};
  VDKRect rect = plain;  // converts by copy, both ways
  // Written after the copy, so the next check proves that the source keeps its own left of 1.
  rect.left = -1;
  EXPECT_EQ(1.0f, plain.left);
  const VOSRECT back = rect;
  EXPECT_TRUE(SameRect({-1, 2, 3, 4}, back));
  // Width is right minus left with its sign: 3 - (-1) = 4 here, and the height of the reversed
  // rectangle below is 0 - 10 = -10, not 10.
  EXPECT_EQ(4.0f, rect.Width());
  EXPECT_FALSE(VDKRect(kReversed).IsNormalized());
  EXPECT_EQ(-10.0f, VDKRect(kReversed).Height());
  EXPECT_TRUE(SameRect(kZero, VDKRect()));
}

TEST(GeometryRect, CreateKeepsTheCornersAsGiven) {
  // The second corner is smaller on both axes, so sorting the corners would give {1, 2, 5, 6} and
  // fail.
  EXPECT_TRUE(SameRect({5, 6, 1, 2}, VDKCreateRect({5, 6}, {1, 2})));
}

TEST(GeometryRect, Normalize) {
  struct Case {
    const char* what;
    VOSRECT in, expected;
  };
  // The axes are sorted independently: a row reversed on x alone must keep its y values. In the
  // last row the equal x values stay while y 1 and 0 swap.
  const Case cases[] = {
      {"already normalised", {0, 0, 10, 10}, {0, 0, 10, 10}},
      {"both axes reversed", kReversed, {0, 0, 10, 10}},
      {"x reversed only", {10, 0, 0, 10}, {0, 0, 10, 10}},
      {"y reversed only", {0, 10, 10, 0}, {0, 0, 10, 10}},
      {"zero width stays", {3, 1, 3, 0}, {3, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameRect(c.expected, VDKCreateNormalizedRect(c.in)));
  }
}

TEST(GeometryRect, Union) {
  struct Case {
    const char* what;
    VOSRECT a, b, expected;
  };
  // In the first row, taking minima without normalising would give left 5, from 10 and 5, instead
  // of 0.
  const Case cases[] = {
      {"reversed first rectangle is normalised first", kReversed, {5, 5, 20, 20}, {0, 0, 20, 20}},
      {"both reversed", {20, 20, 5, 5}, kReversed, {0, 0, 20, 20}},
      {"disjoint", {0, 0, 1, 1}, {5, 5, 6, 6}, {0, 0, 6, 6}},
      {"the all-zero rectangle takes part like any other", kZero, {5, 5, 6, 6}, {0, 0, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameRect(c.expected, VDKCreateUnionRect(c.a, c.b)));
    // The union must not depend on the argument order, so only one order has to be listed per row.
    EXPECT_TRUE(SameRect(c.expected, VDKCreateUnionRect(c.b, c.a)));
  }
}

TEST(GeometryRect, IntersectionAndOverlapTest) {
  struct Case {
    const char* what;
    VOSRECT a, b;
    VOSRECT intersection;  // VDKCreateIntersectionRect normalises
    bool overlap;          // VDKDoRectsIntersect does not
  };
  const float tol = kVDKPointTolerance;
  // The intersection becomes all zero as soon as one side is about 0, while the overlap test fails
  // only when both are: a shared edge overlaps, a shared corner does not. Reversed input separates
  // them too, since as given the larger left, 10, lies past the smaller right, 0. Near 10 floats
  // are 2^-20 apart, so 10 - tol is rounded and the width got back from it need not equal tol to
  // the bit.
  const Case cases[] = {
      {"proper overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},
      {"one inside the other", {0, 0, 10, 10}, {2, 2, 8, 8}, {2, 2, 8, 8}, true},
      {"shared edge: zero-width intersection, yet overlapping", {0, 0, 10, 10}, {10, 0, 20, 10}, kZero, true},
      {"corner only: neither", {0, 0, 10, 10}, {10, 10, 20, 20}, kZero, false},
      {"reversed against an inner one: normalised vs not", kReversed, {2, 2, 8, 8}, {2, 2, 8, 8}, false},
      {"both reversed: overlap test sees nothing", {10, 10, 0, 0}, {20, 20, 5, 5}, {5, 5, 10, 10}, false},
      {"apart on x", {0, 0, 1, 1}, {2, 0, 3, 1}, kZero, false},
      {"apart on y", {0, 0, 1, 1}, {0, 2, 1, 3}, kZero, false},
      {"width just under the tolerance is about 0", {0, 0, 10, 10}, {10 - 0.00005f, 0, 20, 10}, kZero, true},
      {"width of exactly the tolerance counts", {0, 0, 10, 10}, {10 - tol, 0, 20, 10}, {10 - tol, 0, 10, 10}, true},
      {"height just under the tolerance is about 0", {0, 0, 10, 10}, {0, 10 - 0.00005f, 10, 20}, kZero, true},
      {"overlap of about one point on both axes", {0, 0, 10, 10}, {10 - 0.00005f, 10 - 0.00005f, 20, 20}, kZero,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameRect(c.intersection, VDKCreateIntersectionRect(c.a, c.b)));
    EXPECT_TRUE(SameRect(c.intersection, VDKCreateIntersectionRect(c.b, c.a)));
    EXPECT_EQ(c.overlap, VDKDoRectsIntersect(c.a, c.b));
    EXPECT_EQ(c.overlap, VDKDoRectsIntersect(c.b, c.a));
  }
}

TEST(GeometryRect, ExpandDoesNotNormalise) {
  struct Case {
    const char* what;
    VOSRECT in;
    float dx, dy;
    VOSRECT expected;
  };
  // The amounts are subtracted from left and top and added to right and bottom, whatever their
  // order. With dx = -6, left becomes 0 + 6 and right 10 - 6, giving 6 and 4; the reversed row
  // goes from 10 and 0 to 9 and 1.
  const Case cases[] = {
      {"grow", {0, 0, 10, 10}, 1, 2, {-1, -2, 11, 12}},
      {"negative amount shrinks", {0, 0, 10, 10}, -1, -2, {1, 2, 9, 8}},
      {"shrinking past zero size reverses the rectangle", {0, 0, 10, 10}, -6, 0, {6, 0, 4, 10}},
      {"reversed rectangle: a positive amount shrinks it", kReversed, 1, 1, {9, 9, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameRect(c.expected, VDKCreateExpandedRect(c.in, c.dx, c.dy)));
    // The form with a single amount applies it to both axes, so it is comparable only where dx
    // equals dy. Of the present rows that is just the reversed one.
    if (c.dx == c.dy) {
      EXPECT_TRUE(SameRect(c.expected, VDKCreateExpandedRect(c.in, c.dx)));
    }
  }
}

TEST(GeometryRect, PointInRect) {
  struct Case {
    const char* what;
    VOSPOINT p;
    VOSRECT rect;
    bool inside;
  };
  const VOSRECT box{0, 0, 10, 10};
  // The tolerance widens each edge, but its limit is excluded. The left-edge row tests this limit
  // exactly, as the edge is at 0; 10 plus the tolerance is rounded to a nearby float.
  const Case cases[] = {
      {"centre", {5, 5}, box, true},
      {"on the right edge", {10, 5}, box, true},
      {"just beyond the right edge, within tolerance", {10.00005f, 5}, box, true},
      {"beyond the right edge", {10.001f, 5}, box, false},
      {"just beyond the left edge, within tolerance", {-0.00005f, 5}, box, true},
      {"exactly the tolerance beyond the left edge", {-kVDKPointTolerance, 5}, box, false},
      {"exactly the tolerance below the bottom", {5, 10 + kVDKPointTolerance}, box, false},
      {"corner", {0, 10}, box, true},
      {"reversed rectangle is normalised", {5, 5}, kReversed, true},
      {"reversed rectangle, outside", {11, 5}, kReversed, false},
      {"zero-size rectangle holds its point", {3, 3}, {3, 3, 3, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.inside, VDKIsPointInRect(c.p, c.rect));
  }
}

TEST(GeometryFit, ConstrainedSize) {
  struct Case {
    const char* what;
    VOSSIZE aspect, size, expected;
  };
  // The ratios in the labels are size side over aspect side, and the smaller one sets the scale.
  // For {4, 3} in {100, 100} they are 25 and 33.3, so the height becomes 25 * 3 = 75. With aspect
  // {1, 1}, 100.009 against 100 is 0.009 apart and left alone, while 100.011 is cut to 100. A zero
  // height must return early, or the scale of 0 would also wipe out the width.
  const Case cases[] = {
      {"wide aspect shortens the height", {4, 3}, {100, 100}, {100, 75}},
      {"tall aspect narrows the width", {3, 4}, {100, 100}, {75, 100}},
      {"zero aspect width: unchanged", {0, 3}, {100, 100}, {100, 100}},
      {"aspect height 0.005 is about zero: unchanged", {4, 0.005f}, {100, 100}, {100, 100}},
      {"aspect width 0.009 is about zero: unchanged", {0.009f, 1}, {100, 100}, {100, 100}},
      {"aspect sides of 1/64 are not about zero", {0.015625f, 0.015625f}, {100, 50}, {50, 50}},
      {"zero size height: unchanged", {4, 3}, {100, 0}, {100, 0}},
      {"ratios 0.009 apart are about equal: unchanged", {1, 1}, {100.009f, 100}, {100.009f, 100}},
      {"ratios 0.011 apart are not", {1, 1}, {100.011f, 100}, {100, 100}},
      {"same proportions: unchanged", {2, 1}, {50, 25}, {50, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The function changes its argument in place and the rows are const, so it works on a copy.
    VOSSIZE size = c.size;
    VDKGetConstrainedSize(c.aspect, size);
    EXPECT_EQ(c.expected.width, size.width);
    EXPECT_EQ(c.expected.height, size.height);
  }
}

TEST(GeometryFit, ConstrainedRect) {
  struct Case {
    const char* what;
    VOSSIZE aspect;
    VOSRECT rect, expected;
  };
  // Half of the space left over goes before the fitted side: 100 - 75 leaves 25, so top is 12.5.
  // The reversed row measures 10 by 10 and fits 10 by 7.5; counted from corner (10, 10), top is 10
  // + 1.25 and bottom 18.75.
  const Case cases[] = {
      {"wide aspect: centred vertically", {4, 3}, {0, 0, 100, 100}, {0, 12.5f, 100, 87.5f}},
      {"tall aspect: centred horizontally", {3, 4}, {0, 0, 100, 100}, {12.5f, 0, 87.5f, 100}},
      {"offset rectangle", {1, 1}, {10, 20, 30, 60}, {10, 30, 30, 50}},
      {"about-equal ratios: normalised rectangle unchanged", {1, 1}, {0, 0, 100.009f, 100}, {0, 0, 100.009f, 100}},
      {"zero aspect side: unchanged", {4, 0}, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {"zero height: unchanged", {4, 3}, {0, 5, 100, 5}, {0, 5, 100, 5}},
      // Sizes come from min and max, the layout from the first corner.
      {"reversed rectangle is laid out from its first corner", {4, 3}, kReversed, {10, 11.25f, 20, 18.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VOSRECT rect = c.rect;
    VDKGetConstrainedRect(c.aspect, rect);
    EXPECT_TRUE(SameRect(c.expected, rect));
  }
}

TEST(GeometryRound, HalvesGoTowardsPositiveInfinity) {
  const float infinity = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float v, expected;
  };
  // Several rows rule out a plain floor(v + 0.5) in float. For 0.49999997 the sum ties between two
  // floats and rounds to 1; for 8388609 it ties and rounds to 8388610. From 2^23 on, floats are at
  // least 1 apart and so already whole.
  const Case cases[] = {
      {"2.5 up", 2.5f, 3.0f},
      {"-2.5 up towards positive infinity", -2.5f, -2.0f},
      {"0.5", 0.5f, 1.0f},
      {"-0.5 gives +0, as floor(0) does", -0.5f, 0.0f},
      {"-0 gives +0", -0.0f, 0.0f},
      {"just under a half", 1.4999999f, 1.0f},
      {"-1.6", -1.6f, -2.0f},
      {"largest float under 0.5: the sum rounds to 1, the answer is 0", 0.49999997f, 0.0f},
      {"odd whole number from 2^23 on: the sum rounds up, the answer is itself", 8388609.0f, 8388609.0f},
      {"negative odd whole number from 2^23 on", -8388609.0f, -8388609.0f},
      {"even whole number from 2^23 on", 8388610.0f, 8388610.0f},
      {"large values are whole already", 1.0e30f, 1.0e30f},
      {"infinity", infinity, infinity},
      {"-infinity", -infinity, -infinity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameBits(c.expected, VDKRoundFloat(c.v))) << VDKRoundFloat(c.v);
  }
  // Kept out of the table because NaN has many bit patterns, and only being NaN is required.
  EXPECT_TRUE(std::isnan(VDKRoundFloat(std::numeric_limits<float>::quiet_NaN())));
}

TEST(GeometryRound, AgreesWithFloorOfVPlusHalfWhereThatSumIsExact) {
  // Sweep all floats of [-64, 64] with a coarse stride: where v + 0.5 is exact
  // in float the answer is floor(v + 0.5) to the bit.
  for (float v = -64.0f; v <= 64.0f; v = std::nextafter(v + 0.0009765625f, 100.0f)) {
    const double exactSum = static_cast<double>(v) + 0.5;
    const float sum = v + 0.5f;
    // Values whose float sum was rounded are skipped, since floor of that sum may be the wrong
    // answer; the table above covers such cases. The loop's nextafter adds one float step to the
    // stride of 2^-10, so v does not stay on multiples of the stride.
    if (static_cast<double>(sum) == exactSum) {
      ASSERT_TRUE(SameBits(std::floor(sum), VDKRoundFloat(v))) << v;
    }
  }
}

}  // namespace
