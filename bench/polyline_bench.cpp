// VDKReducePolyline against boost::geometry::simplify on the same points, in
// the same run:
//  - a 1,000,000-point random walk at tolerance 0.5 (the typical case);
//  - a 20,000-point zig-zag of growing amplitude, where every level splits
//    off one point, so every Douglas-Peucker reduction is quadratic and the
//    constant factor of the distance scan shows.
// Each pair reports points/s; at the end the ratio ours / boost is printed,
// with whether both kept exactly the same points.
#include <benchmark/benchmark.h>

// Only the pieces used: the whole of boost/geometry.hpp pulls in headers
// that announce their own deprecation.
#include <boost/geometry/algorithms/simplify.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/strategies/cartesian/distance_projected_point.hpp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "tests/support/PolylineSamples.h"
#include "vdklib/geometry/VDKPolyline.h"
#include "vdklib/geometry/internal/VDKPolylineScan.h"

namespace {

using PeerPoint = boost::geometry::model::d2::point_xy<float>;
using PeerLine = boost::geometry::model::linestring<PeerPoint>;
using Polyline = std::vector<VOSPOINT>;

struct Workload {
  const char* name;
  float tolerance;
  Polyline points;
  PeerLine peerPoints;
};

Workload MakeWorkload(const char* name, float tolerance, Polyline points) {
  PeerLine peer;
  peer.reserve(points.size());
  for (const VOSPOINT& p : points) {
    peer.push_back(PeerPoint(p.x, p.y));
  }
  return {name, tolerance, std::move(points), std::move(peer)};
}

const Workload& Walk() {
  static const Workload walk = [] {
    std::mt19937 random(7);
    return MakeWorkload("walk_1M", 0.5f, vdk_test::RandomWalk(random, 1000000));
  }();
  return walk;
}

const Workload& Zig() {
  static const Workload zig = MakeWorkload("zigzag_20k", 0.5f, vdk_test::ZigZag(20000));
  return zig;
}

Polyline ReduceOurs(const Workload& w) {
  Polyline result(w.points.size());
  result.resize(VDKReducePolyline(w.tolerance, w.points.data(), static_cast<uint32_t>(w.points.size()),
                                  result.data()));
  return result;
}

PeerLine ReducePeer(const Workload& w) {
  PeerLine result;
  boost::geometry::simplify(w.peerPoints, result, w.tolerance);
  return result;
}

bool SamePoint(const VOSPOINT& ours, const PeerPoint& peer) {
  return std::memcmp(&ours.x, &peer.x(), sizeof(float)) == 0 && std::memcmp(&ours.y, &peer.y(), sizeof(float)) == 0;
}

// How many input points only one of the two keeps. Both outputs are
// subsequences of the input, so one walk over the input matches them.
size_t CountKeptByOnlyOne(const Workload& w, const Polyline& ours, const PeerLine& peer) {
  size_t onlyOne = 0;
  size_t o = 0;
  size_t p = 0;
  for (const VOSPOINT& point : w.points) {
    const bool keptByUs = o < ours.size() && std::memcmp(&ours[o], &point, sizeof point) == 0;
    const bool keptByPeer = p < peer.size() && SamePoint(point, peer[p]);
    o += keptByUs;
    p += keptByPeer;
    onlyOne += keptByUs != keptByPeer;
  }
  return onlyOne;
}

// Whether both kept exactly the same points; prints the counts when not.
// They differ on the walk, by design: the kit measures distances in single
// precision, the peer in double. Far from the origin (the walk reaches
// coordinates of several hundred, where a float's step is 3e-5) the float
// distance is off by up to about 3e-5, so a point that close to the tolerance
// is judged the other way, and the chords after it differ. The same method
// with the distance in double keeps as many points as the peer, all but one
// neighbouring pair the same.
bool SameOutput(const Workload& w) {
  const Polyline ours = ReduceOurs(w);
  const PeerLine peer = ReducePeer(w);
  const size_t onlyOne = CountKeptByOnlyOne(w, ours, peer);
  if (onlyOne != 0) {
    std::printf("%s: outputs differ, ours keeps %zu points, boost %zu; %zu points are kept by only one\n", w.name,
                ours.size(), peer.size(), onlyOne);
  }
  return onlyOne == 0 && ours.size() == peer.size();
}

void RunOurs(benchmark::State& state, const Workload& w) {
  Polyline result(w.points.size());
  uint32_t kept = 0;
  for (auto _ : state) {
    kept = VDKReducePolyline(w.tolerance, w.points.data(), static_cast<uint32_t>(w.points.size()), result.data());
    benchmark::DoNotOptimize(result.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * w.points.size()));
  state.counters["kept"] = kept;
}

void RunPeer(benchmark::State& state, const Workload& w) {
  size_t kept = 0;
  for (auto _ : state) {
    PeerLine result;
    boost::geometry::simplify(w.peerPoints, result, w.tolerance);
    kept = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * w.points.size()));
  state.counters["kept"] = static_cast<double>(kept);
}

void BM_Walk_Ours(benchmark::State& state) { RunOurs(state, Walk()); }
void BM_Walk_Boost(benchmark::State& state) { RunPeer(state, Walk()); }
void BM_ZigZag_Ours(benchmark::State& state) { RunOurs(state, Zig()); }
void BM_ZigZag_Boost(benchmark::State& state) { RunPeer(state, Zig()); }

// One scan of the whole walk against its end-to-end segment: the distance
// scan alone, by each implementation of it.
void RunScan(benchmark::State& state, vdk::detail::DistanceScan scan) {
  if (!vdk::detail::IsDistanceScanAvailable(scan)) {
    state.SkipWithError("scan not available on this machine");
    return;
  }
  const Polyline& points = Walk().points;
  const auto last = static_cast<uint32_t>(points.size() - 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vdk::detail::FindFarthestPoint(points.data(), 0, last, scan));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}
void BM_Scan_Scalar(benchmark::State& state) { RunScan(state, vdk::detail::DistanceScan::kScalar); }
void BM_Scan_Avx(benchmark::State& state) { RunScan(state, vdk::detail::DistanceScan::kAvx); }

BENCHMARK(BM_Walk_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZigZag_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZigZag_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Avx)->Unit(benchmark::kMillisecond);

// Prints the ratios at the end.
class RatioReporter : public FastestRunReporter {
 public:
  void PrintRatio(const char* what, const std::string& ours, const std::string& peer, const char* peerName) const {
    const double oursTime = TimeOf(ours);
    const double peerTime = TimeOf(peer);
    if (oursTime > 0 && peerTime > 0) {
      std::printf("%-12s %s %.2fx the throughput of %s\n", what, ours.c_str(), peerTime / oursTime, peerName);
    }
  }
};

}  // namespace

BenchProgram BenchProgramOf() {
  static RatioReporter reporter;
  static bool walkSame = false, zigSame = false;
  BenchProgram program;
  program.reporter = &reporter;
  program.setUp = [] {
    walkSame = SameOutput(Walk());
    zigSame = SameOutput(Zig());
    return true;
  };
  program.printRatios = [] {
    std::printf("\n");
    reporter.PrintRatio("walk_1M", "BM_Walk_Ours", "BM_Walk_Boost", "boost::geometry::simplify");
    reporter.PrintRatio("zigzag_20k", "BM_ZigZag_Ours", "BM_ZigZag_Boost", "boost::geometry::simplify");
    reporter.PrintRatio("scan", "BM_Scan_Avx", "BM_Scan_Scalar", "the scalar scan");
    // A difference is reported, not failed on: the walk differs by design
    // (see SameOutput), and the tests hold the kept points to the definition.
    std::printf("identical output: walk_1M %s, zigzag_20k %s\n", walkSame ? "yes" : "NO", zigSame ? "yes" : "NO");
  };
  return program;
}
