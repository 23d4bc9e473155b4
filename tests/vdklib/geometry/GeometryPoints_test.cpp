// Points and lines: distances, midpoint, angle, segment intersection, equality.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

#include "vdklib/VDK.h"

namespace {

::testing::AssertionResult SameBits(float expected, float actual) {
  // Compares the bit patterns instead of the values. Unlike ==, this tells 0 from -0 and accepts
  // two NaNs with the same bits, and a difference in the last place is enough to fail.
  if (std::bit_cast<uint32_t>(expected) == std::bit_cast<uint32_t>(actual)) {
    return ::testing::AssertionSuccess();
  }
  // The bits are printed in hex as well, since two floats that differ in the last place can look
  // the same in decimal.
  return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex
                                       << std::bit_cast<uint32_t>(expected) << "), got " << actual << " (0x"
                                       << std::bit_cast<uint32_t>(actual) << ")";
}

// Every step stored to a volatile float, so each is rounded to single
// precision on its own, whatever this file's compiler flags.
float ReferenceDistance(VOSPOINT a, VOSPOINT b) {
  volatile float dx = a.x - b.x;
  volatile float dy = a.y - b.y;
  volatile float dx2 = dx * dx;
  volatile float dy2 = dy * dy;
  volatile float sum = dx2 + dy2;
  return std::sqrt(static_cast<float>(sum));
}

// Projects p onto the line through s and e and measures to that foot if it lies inside the
// segment, otherwise to the nearer end. For s (0, 0), e (10, 0) and p (4, 3), along is 40 and
// lengthSquared 100, so u is 0.4, the foot is (4, 0) and the distance 3.
float ReferenceDistanceFrom(VOSPOINT s, VOSPOINT e, VOSPOINT p) {
  volatile float length = ReferenceDistance(s, e);
  // Squares the already rounded length instead of adding the squared differences again. The two
  // can differ in the last bit, and the tests compare bits, so this detour has to stay.
  volatile float lengthSquared = length * length;
  volatile float ay = s.y - p.y;
  volatile float by = s.y - e.y;
  volatile float ax = s.x - p.x;
  volatile float bx = e.x - s.x;
  volatile float termY = ay * by;
  volatile float termX = ax * bx;
  // This is the dot product of p - s and e - s. Both factors of termY have their sign turned,
  // which cancels out; in termX just one has, hence the subtraction.
  volatile float along = termY - termX;
  volatile float u = along / lengthSquared;
  // With s equal to e, u is 0 / 0, a NaN, and both comparisons are false, so the distance to the
  // end points is used. The same path serves u = 0 and u = 1, where the foot is an end point
  // anyway.
  if (u > 0.0f && u < 1.0f) {
    volatile float stepX = u * bx;
    volatile float stepY = u * (e.y - s.y);
    const VOSPOINT foot{s.x + stepX, s.y + stepY};
    return ReferenceDistance(p, foot);
  }
  const float toStart = ReferenceDistance(p, s);
  const float toEnd = ReferenceDistance(p, e);
  return toEnd < toStart ? toEnd : toStart;
}

// Takes the engine by reference, so each call moves it on and successive points differ.
VOSPOINT RandomPoint(std::mt19937& random, float spread) {
  std::uniform_real_distribution<float> coordinate(-spread, spread);
  const float x = coordinate(random);
  return {x, coordinate(random)};
}

TEST(GeometryDistance, Cases) {
  struct Case {
    const char* what;
    VOSPOINT start, end, point;
    float expected;
  };
  // The expected distances are whole numbers, mostly from 3-4-5 triangles, so they can be compared
  // exactly. For the point (13, 4), u is 1.3, and the end (10, 0) is 3 and 4 away, which gives 5.
  const Case cases[] = {
      {"perpendicular foot inside the segment", {0, 0}, {10, 0}, {4, 3}, 3.0f},
      {"beyond the end: distance to the end", {0, 0}, {10, 0}, {13, 4}, 5.0f},
      {"before the start: distance to the start", {0, 0}, {10, 0}, {-3, -4}, 5.0f},
      {"foot exactly at the start (u = 0)", {0, 0}, {10, 0}, {0, 2}, 2.0f},
      {"foot exactly at the end (u = 1)", {0, 0}, {10, 0}, {10, -2}, 2.0f},
      {"point on the segment", {0, 0}, {10, 10}, {5, 5}, 0.0f},
      {"start = end: distance to that point (u is NaN)", {1, 1}, {1, 1}, {4, 5}, 5.0f},
      {"reversed segment, same answer", {10, 0}, {0, 0}, {4, 3}, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, VDKGetDistanceFrom(c.start, c.end, c.point));
  }
  EXPECT_EQ(25.0f, VDKGetSquaredDistanceBetween({1, 1}, {4, 5}));
  EXPECT_EQ(5.0f, VDKGetDistanceBetween({4, 5}, {1, 1}));
}

TEST(GeometryDistance, EachStepRoundedToSinglePrecision) {
  std::mt19937 random(17);
  for (int i = 0; i < 20000; ++i) {
    // Alternates between large and tiny coordinates, so rounding is tried on squares of very
    // different size.
    const float spread = i % 2 == 0 ? 1000.0f : 1.0e-3f;
    const VOSPOINT s = RandomPoint(random, spread), e = RandomPoint(random, spread), p = RandomPoint(random, spread);
    ASSERT_TRUE(SameBits(ReferenceDistanceFrom(s, e, p), VDKGetDistanceFrom(s, e, p))) << i;
  }
}

TEST(GeometryMidpoint, Cases) {
  struct Case {
    const char* what;
    VOSPOINT a, b, expected;
  };
  // In the overflow row the sum of two FLT_MAX values would be infinite, while the span is 0 and
  // the result stays FLT_MAX.
  const Case cases[] = {
      {"(4, 0) and (0, 10)", {4, 0}, {0, 10}, {2, 5}},
      {"the same points swapped", {0, 10}, {4, 0}, {2, 5}},
      {"no overflow where (a + b) / 2 would overflow", {FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX}},
      {"equal points", {-3, 7}, {-3, 7}, {-3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VOSPOINT m = VDKGetPointBetween(c.a, c.b);
    EXPECT_TRUE(SameBits(c.expected.x, m.x));
    EXPECT_TRUE(SameBits(c.expected.y, m.y));
  }
}

TEST(GeometryMidpoint, FormIsMinPlusHalfTheSpan) {
  // min + (max - min) * 0.5 and (a + b) * 0.5 round differently; the first is
  // the contract.
  std::mt19937 random(5);
  // Counts the samples in which halving the sum gives another x than the library does.
  int differsFromSum = 0;
  for (int i = 0; i < 20000; ++i) {
    const VOSPOINT a = RandomPoint(random, 100.0f), b = RandomPoint(random, 100.0f);
    const VOSPOINT m = VDKGetPointBetween(a, b);
    // Starting from the smaller value makes the result independent of the order of the two points:
    // 4 and 0 give low 0, span 4 and the midpoint 2 either way.
    volatile float low = std::fmin(a.x, b.x);
    volatile float span = std::fmax(a.x, b.x) - low;
    volatile float half = span * 0.5f;
    ASSERT_TRUE(SameBits(low + half, m.x)) << i;
    volatile float sum = a.x + b.x;
    differsFromSum += (sum * 0.5f != m.x) ? 1 : 0;
  }
  // If the two forms had agreed on all samples, the loop above would pass for either of them and
  // show nothing about which one is used.
  EXPECT_GT(differsFromSum, 0) << "the sample never told the two forms apart";
}

TEST(GeometryLineAngle, Cases) {
  struct Case {
    const char* what;
    VOSPOINT from, to;
    float expected;
  };
  // In the last row the angle is about -0.0000057 degrees. Floats just below 360 lie about 0.00003
  // apart, so adding the full turn rounds to exactly 360, which has to come back as 0.
  const Case cases[] = {
      {"along +x", {0, 0}, {5, 0}, 0.0f},
      {"along +y", {0, 0}, {0, 1}, 90.0f},
      {"along -x", {0, 0}, {-1, 0}, 180.0f},
      {"along -y: negative angle gets a full turn", {0, 0}, {0, -1}, 270.0f},
      {"diagonal, from a point off the origin", {1, 1}, {3, 3}, 45.0f},
      {"two equal points", {2, 2}, {2, 2}, 0.0f},
      {"a hair below +x rounds to 360 with the turn: answered as 0", {0, 0}, {1, -1.0e-7f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, VDKGetLineAngle(c.from, c.to));
  }
}

TEST(GeometryLineAngle, ArcTangentInSinglePrecisionThenDegreesInDouble) {
  std::mt19937 random(11);
  for (int i = 0; i < 20000; ++i) {
    const VOSPOINT from = RandomPoint(random, 50.0f), to = RandomPoint(random, 50.0f);
    volatile float dx = to.x - from.x;
    volatile float dy = to.y - from.y;
    const float radians = atan2f(dy, dx);
    // The conversion is done in double and rounded to float once at the end. Doing it in float
    // would round at each step and could change the last bit.
    float expected = static_cast<float>(static_cast<double>(radians) * 180.0 / 3.141592653589793);
    // The arc tangent lies between minus and plus half a turn, so a direction below the x axis is
    // negative here; -90 becomes 270.
    if (expected < 0.0f) {
      expected += 360.0f;
    }
    const float angle = VDKGetLineAngle(from, to);
    // The added turn can round up to 360 itself, which lies outside the range of results checked
    // below, from 0 up to but not including 360.
    if (expected == 360.0f) {
      expected = 0.0f;
    }
    ASSERT_TRUE(SameBits(expected, angle)) << i;
    ASSERT_TRUE(angle >= 0.0f && angle < 360.0f) << angle;
  }
}

TEST(GeometryLinesIntersect, Cases) {
  struct Case {
    const char* what;
    VOSPOINT a1, a2, b1, b2;
    bool intersects;
    VOSPOINT crossing;  // when intersects
  };
  // Segments that share just an end point count as crossing. Parallel ones do not, and this
  // includes collinear segments that overlap, because they have no single crossing point. In the
  // first miss the lines meet at (3, 3), three times as far out as the end of a.
  const Case cases[] = {
      {"an X crossing in the middle", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
      {"meeting at an end point", {0, 0}, {2, 0}, {2, 0}, {2, 5}, true, {2, 0}},
      {"touching at the other end (ua = 1 and ub = 0)", {0, 0}, {2, 2}, {2, 2}, {5, 0}, true, {2, 2}},
      {"d exactly 1 is an ordinary crossing", {0, 0}, {1, 0}, {0.5f, -0.5f}, {0.5f, 0.5f}, true, {0.5f, 0}},
      {"lines cross beyond the end of a", {0, 0}, {1, 1}, {3, 0}, {3, 5}, false, {}},
      {"lines cross beyond the end of b", {0, 0}, {4, 4}, {0, 4}, {1, 3}, false, {}},
      {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
      {"collinear and overlapping", {0, 0}, {4, 0}, {2, 0}, {6, 0}, false, {}},
      {"a of length zero", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, {}},
      {"NaN coordinate", {0, 0}, {4, 4}, {0, NAN}, {4, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preset value shows whether the output was written: without a crossing it must still be
    // -99 in both coordinates.
    VOSPOINT crossing{-99.0f, -99.0f};
    EXPECT_EQ(c.intersects, VDKDoLinesIntersect(c.a1, c.a2, c.b1, c.b2, crossing));
    const VOSPOINT expected = c.intersects ? c.crossing : VOSPOINT{-99.0f, -99.0f};
    EXPECT_EQ(expected.x, crossing.x);
    EXPECT_EQ(expected.y, crossing.y);
  }
}

TEST(GeometryPointEquality, OpenToleranceInterval) {
  const float tol = kVDKPointTolerance;
  // The largest float below the tolerance. Together with the rows at exactly the tolerance it pins
  // the limit down to one float step: the tolerance itself already counts as different.
  const float justInside = std::nextafter(tol, 0.0f);
  struct Case {
    const char* what;
    VOSPOINT a, b;
    bool equal;
  };
  // The limit rows compare with 0, so the difference is exactly the listed number and no rounding
  // can move it across the limit.
  const Case cases[] = {
      {"identical", {3, 4}, {3, 4}, true},
      {"x off by 0.00005", {0, 0}, {0.00005f, 0}, true},
      {"x off by 0.0002", {0, 0}, {0.0002f, 0}, false},
      {"x off by exactly the tolerance, above", {0, 0}, {tol, 0}, false},
      {"x off by exactly the tolerance, below", {0, 0}, {-tol, 0}, false},
      {"x off by just under the tolerance, above", {0, 0}, {justInside, 0}, true},
      {"x off by just under the tolerance, below", {0, 0}, {-justInside, 0}, true},
      {"y off by exactly the tolerance", {0, 0}, {0, tol}, false},
      {"y off by just under the tolerance", {0, 0}, {0, -justInside}, true},
      {"both near", {100, 100}, {100.00005f, 99.99995f}, true},
      {"NaN equals nothing, not even itself", {NAN, 0}, {NAN, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.equal, c.a == c.b);
    // Equality must not depend on which point stands on the left, so each row is also checked with
    // the points swapped.
    EXPECT_EQ(c.equal, c.b == c.a);
    // The operator != must be the exact opposite of ==, also for NaN, where == is false and !=
    // therefore true.
    EXPECT_EQ(!c.equal, c.a != c.b);
  }
}

}  // namespace
