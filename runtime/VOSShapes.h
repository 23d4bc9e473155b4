// Shapes and the geometry factory that makes them.
#pragma once

#include "runtime/VOSInterface.h"

// A shape the graphics runtime can fill, stroke or clip to. Compare orders
// shapes of the same kind by their points, others by address.
class VOSShape : public VOSObject {
 public:
  // The smallest rectangle holding every point (normalised: left <= right,
  // top <= bottom); all zero for a shape without points.
  virtual VOSRECT GetBounds() const = 0;
};

// Flags of CreatePolygonShape.
inline constexpr uint32_t VOS_POLYGON_CLOSED = 0;  // the last point joins the first
inline constexpr uint32_t VOS_POLYGON_OPEN = 1;    // a polyline: first and last stay apart

// A run of points, closed unless made with VOS_POLYGON_OPEN.
class VOSPolygonShape : public VOSShape {
 public:
  virtual uint32_t GetPointCount() const = 0;
  // The shape's own points, GetPointCount() of them, in the order given.
  virtual const VOSPOINT* GetPoints() const = 0;
  virtual bool IsClosed() const = 0;
};

class VOSGeometryFactory : public VOSInterface {
 public:
  // A polygon holding a copy of `count` points. `flags` is VOS_POLYGON_CLOSED
  // or VOS_POLYGON_OPEN (other bits ignored). A null `points` with a
  // non-zero count is refused; zero points make an empty shape.
  virtual bool CreatePolygonShape(const VOSPOINT* points, uint32_t count, uint32_t flags,
                                  VOSPolygonShape** result) = 0;
};
