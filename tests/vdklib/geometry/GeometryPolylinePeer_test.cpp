// The polyline reduction against boost::geometry::simplify, an independent
// implementation of the same method (Douglas-Peucker; strictly farther than
// the tolerance is kept; among equal distances the first point is taken).
//
// The peer measures distances in double, the kit in single precision with
// the foot of the perpendicular rounded to float, which is off by up to an
// ulp of the coordinates. Far from the origin (a long walk reaching
// coordinates of 1000) that is about 1e-5: two candidates then tie in float
// where the peer tells them apart, or a distance that close to the
// tolerance is judged the other way. The walks here stay near the origin,
// where no such case occurs.
#include <gtest/gtest.h>

// Only the pieces used: the whole of boost/geometry.hpp pulls in headers
// that announce their own deprecation.
#include <boost/geometry/algorithms/simplify.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/strategies/cartesian/distance_projected_point.hpp>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/PolylineSamples.h"
#include "vdklib/geometry/VDKPolyline.h"

namespace {

using PeerPoint = boost::geometry::model::d2::point_xy<float>;
using PeerLine = boost::geometry::model::linestring<PeerPoint>;
using Polyline = std::vector<VOSPOINT>;
using vdk_test::RandomWalk;

Polyline Reduce(float tolerance, const Polyline& points) {
  Polyline result(points.size());
  result.resize(VDKReducePolyline(tolerance, points.data(), static_cast<uint32_t>(points.size()), result.data()));
  return result;
}

Polyline PeerReduce(float tolerance, const Polyline& points) {
  PeerLine line;
  for (const VOSPOINT& p : points) {
    line.push_back(PeerPoint(p.x, p.y));
  }
  PeerLine simplified;
  boost::geometry::simplify(line, simplified, tolerance);
  Polyline result;
  for (const PeerPoint& p : simplified) {
    result.push_back({p.x(), p.y()});
  }
  return result;
}

TEST(GeometryPolylinePeer, SameKeptPointsAsBoostSimplify) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> tolerance(0.05f, 4.0f);
  for (int round = 0; round < 120; ++round) {
    const Polyline points = RandomWalk(random, 3 + random() % 2000);
    const float t = tolerance(random);
    const Polyline ours = Reduce(t, points);
    const Polyline peer = PeerReduce(t, points);
    ASSERT_EQ(peer.size(), ours.size()) << "round " << round << ", tolerance " << t;
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_EQ(peer[i].x, ours[i].x) << "round " << round << ", point " << i;
      ASSERT_EQ(peer[i].y, ours[i].y) << "round " << round << ", point " << i;
    }
  }
}

}  // namespace
