// Polygon shapes and the geometry factory.
#include <algorithm>
#include <vector>

#include "runtime/VOSShapes.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

// 9A41D7E2-3C58-4B0F-8E6A-71D2C94F05B8
const VOSGUID kPolygonType = {
    0x9A41D7E2, 0x3C58, 0x4B0F, {0x8E, 0x6A, 0x71, 0xD2, 0xC9, 0x4F, 0x05, 0xB8}};

namespace {

// Immutable once built: there is no setter, so the count, the points and the closed flag always
// agree.
class LocalPolygon final : public RefCounted<VOSPolygonShape> {
 public:
  // Copies the array, so the caller may release its own afterwards. A null pointer with a count of
  // zero is an empty range and leaves no points.
  LocalPolygon(const VOSPOINT* points, uint32_t count, bool closed)
      : points_(points, points + count), closed_(closed) {}

  bool Copy(VOSObject** out) const override {
    return HandOut<VOSObject>(new LocalPolygon(points_.data(), GetPointCount(), closed_), out);
  }

  // Same kind: by point count, then point by point (x before y), open
  // before closed.
  int32_t Compare(const VOSObject* other) const override {
    if (other == this) return 0;
    if (!other) return 1;
    // The cast below is valid only for a LocalPolygon, so any object reporting another type has to
    // leave here first.
    if (*other->GetType() != kPolygonType) return CompareByAddress(this, other);
    const auto& theirs = *static_cast<const LocalPolygon*>(other);
    // Settling the count first also keeps the loop within both arrays: 3 points against 4 is
    // decided here, without looking at a coordinate.
    if (const int32_t bySize = ThreeWay(points_.size(), theirs.points_.size())) return bySize;
    for (size_t i = 0; i < points_.size(); ++i) {
      if (const int32_t byX = ThreeWay(points_[i].x, theirs.points_[i].x)) return byX;
      if (const int32_t byY = ThreeWay(points_[i].y, theirs.points_[i].y)) return byY;
    }
    return ThreeWay(closed_, theirs.closed_);
  }

  const VOSGUID* GetType() const override { return &kPolygonType; }

  VOSRECT GetBounds() const override {
    if (points_.empty()) return {0, 0, 0, 0};
    // Starting from the first point rather than zeros matters when no point lies at the origin:
    // (5,7) and (2,9) give left 2, top 7, right 5, bottom 9. Right and bottom are the largest
    // coordinates themselves, not one past them.
    VOSRECT bounds{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const VOSPOINT& p : points_) {
      bounds.left = std::min(bounds.left, p.x);
      bounds.top = std::min(bounds.top, p.y);
      bounds.right = std::max(bounds.right, p.x);
      bounds.bottom = std::max(bounds.bottom, p.y);
    }
    return bounds;
  }

  uint32_t GetPointCount() const override { return static_cast<uint32_t>(points_.size()); }
  // Points into the polygon's own storage, so it must not be used after the polygon is gone.
  const VOSPOINT* GetPoints() const override { return points_.data(); }
  bool IsClosed() const override { return closed_; }

 private:
  std::vector<VOSPOINT> points_;
  bool closed_;
};

class LocalGeometryFactory final
    : public RefCounted<VOSGeometryFactory, &VOS_GEOMETRY_FACTORY_GUID> {
 public:
  bool CreatePolygonShape(const VOSPOINT* points, uint32_t count, uint32_t flags,
                          VOSPolygonShape** result) override {
    // A null array is accepted only together with a count of zero, which makes an empty polygon.
    if (!points && count != 0) return HandOut<VOSPolygonShape>(nullptr, result);
    // Only the VOS_POLYGON_OPEN bit is examined; flags of 0 therefore give a closed shape.
    return HandOut(NewPolygon(points, count, (flags & VOS_POLYGON_OPEN) == 0), result);
  }
};

}  // namespace

VOSPolygonShape* NewPolygon(const VOSPOINT* points, uint32_t count, bool closed) {
  return new LocalPolygon(count ? points : nullptr, count, closed);
}

VOSInterface* NewGeometryFactory() { return new LocalGeometryFactory(); }

}  // namespace vos_local
