// Fraction approximation by continued-fraction convergents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "vdklib/geometry/VDKFraction.h"

namespace {

constexpr uint32_t kNoLimit = std::numeric_limits<uint32_t>::max();

struct Fraction {
  uint32_t numerator;
  uint32_t denominator;
};

Fraction GetFraction(double value, uint32_t limit) {
  Fraction f{12345, 12345};
  VDKGetFraction(value, &f.numerator, &f.denominator, limit);
  return f;
}

TEST(GeometryFraction, Table) {
  struct Case {
    const char* what;
    double value;
    uint32_t limit;
    Fraction expected;
  };
  const Case cases[] = {
      {"a half", 0.5, 100, {1, 2}},
      {"a third to six places", 0.333333, 100, {1, 3}},
      {"pi within 100", 3.14159265, 100, {22, 7}},
      {"pi within 1000", std::numbers::pi, 1000, {355, 113}},
      {"pi within 200000: the limit test stops the walk", std::numbers::pi, 200000, {104348, 33215}},
      {"a whole number", 2.0, 10, {2, 1}},
      {"zero", 0.0, 100, {0, 1}},
      {"whole part over the limit", 1000.0, 100, {1, 0}},
      {"whole part equal to the limit", 100.0, 100, {100, 1}},
      {"one tenth", 0.1, 1000000, {1, 10}},
      {"limit 0: nothing fits but the start", 0.5, 0, {1, 0}},
      {"largest whole value in range", 4294967295.0, kNoLimit, {4294967295u, 1}},
      // Outside the defined range: the whole part has no 32-bit value.
      {"2^32", 4294967296.0, kNoLimit, {1, 0}},
      {"negative", -0.5, 100, {1, 0}},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 100, {1, 0}},
      {"infinity", std::numeric_limits<double>::infinity(), 100, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fraction f = GetFraction(c.value, c.limit);
    EXPECT_EQ(c.expected.numerator, f.numerator);
    EXPECT_EQ(c.expected.denominator, f.denominator);
  }
}

// With a limit near 2^32 the convergents' products pass 2^32. Taken in 32
// bits they wrap round under the limit and the walk runs on (for pi it does
// not end); the answer must be the last convergent within the limit.
TEST(GeometryFraction, LargeLimitDoesNotWrapRound) {
  struct Case {
    const char* what;
    double value;
    Fraction expected;  // the walk in exact integers
  };
  const Case cases[] = {
      {"pi", std::numbers::pi, {817696623u, 260280919u}},
      {"e", std::numbers::e, {3338418437u, 1228135509u}},
      {"sqrt 2", std::numbers::sqrt2, {3245180581u, 2294689195u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fraction f = GetFraction(c.value, kNoLimit);
    EXPECT_EQ(c.expected.numerator, f.numerator);
    EXPECT_EQ(c.expected.denominator, f.denominator);
  }
}

TEST(GeometryFraction, ConvergentsStayWithinTheLimit) {
  for (uint32_t limit : {1u, 7u, 100u, 65535u, 65536u, 1000000u, kNoLimit}) {
    for (int i = 0; i < 2000; ++i) {
      const double value = i * 0.0123456789 + i * i * 1.0e-7;
      const Fraction f = GetFraction(value, limit);
      ASSERT_LE(f.numerator, limit) << value;
      ASSERT_LE(f.denominator, limit) << value;
    }
  }
}

TEST(GeometryFraction, NullPointersAreNotWritten) {
  uint32_t denominator = 0;
  VDKGetFraction(0.25, nullptr, &denominator, 100);
  EXPECT_EQ(4u, denominator);
  uint32_t numerator = 0;
  VDKGetFraction(0.75, &numerator, nullptr, 100);
  EXPECT_EQ(3u, numerator);
}

}  // namespace
