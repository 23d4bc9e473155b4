// Polylines the reduction is tried on by its tests and its benchmark.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

#include "runtime/VOSGeometry.h"

namespace vdk_test {

// A walk from the origin whose steps along each axis are normally
// distributed with deviation `step`: the typical, noisy input.
inline std::vector<VOSPOINT> RandomWalk(std::mt19937& random, size_t count, float step = 1.0f) {
  std::normal_distribution<float> move(0.0f, step);
  std::vector<VOSPOINT> points(count);
  VOSPOINT at{0.0f, 0.0f};
  for (VOSPOINT& p : points) {
    p = at;
    at.x += move(random);
    at.y += move(random);
  }
  return points;
}

// Alternating sides with growing amplitude: every level of the reduction
// splits off only the point before the end, so a recursive descent goes as
// deep as the polyline is long and every reduction is quadratic.
inline std::vector<VOSPOINT> ZigZag(size_t count) {
  std::vector<VOSPOINT> points(count);
  for (size_t i = 0; i < count; ++i) {
    const float amplitude = static_cast<float>(i);
    points[i] = {static_cast<float>(i), i % 2 == 0 ? amplitude : -amplitude};
  }
  return points;
}

}  // namespace vdk_test
