// Geometry of the kit: points, rectangles and lines, in 32-bit float
// coordinates (the polyline reduction is in VDKPolyline.h, fractions in
// VDKFraction.h).
//
// Every function is a pure function of its arguments (the two constrain
// operations update one argument in place); none allocates.
//
// Rectangles are two corners and are never kept normalised: each operation
// says whether it normalises its input first. The formulas are evaluated in a
// fixed order in single precision, so that results are reproducible to the
// last bit; the geometry concern is built without fused multiply-add
// contraction.
#pragma once

#include <cstdint>

#include "runtime/VOSGeometry.h"

// Positions closer than this are the same position (open interval).
inline constexpr float kVDKPointTolerance = 0.0001f;
// Sizes and ratios closer than this are the same for the fitting operations.
inline constexpr double kVDKRatioTolerance = 0.01;

// True when a lies strictly within kVDKPointTolerance of b; both sums are
// single precision.
constexpr bool VDKAreNear(float a, float b) {
  return a > b + (-kVDKPointTolerance) && b + kVDKPointTolerance > a;
}

// True when v lies strictly between -kVDKRatioTolerance and kVDKRatioTolerance.
constexpr bool VDKIsAboutZero(double v) {
  return -kVDKRatioTolerance < v && v < kVDKRatioTolerance;
}

// True when p lies strictly within kVDKRatioTolerance of q (double precision).
constexpr bool VDKAreAboutEqual(double p, double q) {
  return q + (-kVDKRatioTolerance) < p && p < q + kVDKRatioTolerance;
}

// The kit's rectangle class: exactly the four fields of VOSRECT, in the same
// order and with the same meaning, so it converts both ways by copy. Like
// VOSRECT it is not kept normalised.
struct VDKRect : VOSRECT {
  constexpr VDKRect() : VOSRECT{0.0f, 0.0f, 0.0f, 0.0f} {}
  constexpr VDKRect(float l, float t, float r, float b) : VOSRECT{l, t, r, b} {}
  // Implicit on purpose: every VOSRECT is a VDKRect.
  constexpr VDKRect(const VOSRECT& rect) : VOSRECT(rect) {}  // NOLINT(google-explicit-constructor)

  // right - left and bottom - top; negative for a reversed rectangle.
  constexpr float Width() const { return right - left; }
  constexpr float Height() const { return bottom - top; }
  constexpr bool IsNormalized() const { return left <= right && top <= bottom; }
};
static_assert(sizeof(VDKRect) == sizeof(VOSRECT), "VDKRect holds exactly the fields of VOSRECT");

// ---------------------------------------------------------------------------
// Points and lines

// (a.x - b.x)^2 + (a.y - b.y)^2.
float VDKGetSquaredDistanceBetween(VOSPOINT a, VOSPOINT b);

// The square root of VDKGetSquaredDistanceBetween(a, b).
float VDKGetDistanceBetween(VOSPOINT a, VOSPOINT b);

// Distance from point to the segment start-end: to the foot of the
// perpendicular when it falls strictly inside the segment, otherwise to the
// nearer end. A segment of length 0 gives the distance to its point.
float VDKGetDistanceFrom(VOSPOINT start, VOSPOINT end, VOSPOINT point);

// The midpoint, per axis min + (max - min) * 0.5; the order of a and b does
// not matter.
VOSPOINT VDKGetPointBetween(VOSPOINT a, VOSPOINT b);

// Direction from `from` to `to` in degrees, from the positive x axis towards
// the positive y axis, 0 <= angle < 360. Two equal points give 0.
float VDKGetLineAngle(VOSPOINT from, VOSPOINT to);

// True when the segments a1-a2 and b1-b2 cross or touch; every end point
// belongs to its segment. Parallel and collinear segments never intersect,
// even when they overlap. `crossing` is written only when the answer is true.
bool VDKDoLinesIntersect(VOSPOINT a1, VOSPOINT a2, VOSPOINT b1, VOSPOINT b2, VOSPOINT& crossing);

// Equal when both coordinates are near (VDKAreNear); != is the negation.
bool operator==(const VOSPOINT& a, const VOSPOINT& b);
bool operator!=(const VOSPOINT& a, const VOSPOINT& b);

// ---------------------------------------------------------------------------
// Rectangles

// {a.x, a.y, b.x, b.y}, not normalised.
VOSRECT VDKCreateRect(VOSPOINT a, VOSPOINT b);

// A copy with left <= right and top <= bottom (corners swapped as needed).
VOSRECT VDKCreateNormalizedRect(VOSRECT rect);

// Normalises both, then the smallest rectangle holding both. An all-zero
// rectangle takes part like any other (it is not "empty").
VOSRECT VDKCreateUnionRect(VOSRECT a, VOSRECT b);

// Normalises both, then their common part; {0, 0, 0, 0} when they do not
// overlap or the overlap is about 0 wide or high (VDKAreNear).
VOSRECT VDKCreateIntersectionRect(VOSRECT a, VOSRECT b);

// {left - dx, top - dy, right + dx, bottom + dy}, not normalised: a positive
// amount grows a normalised rectangle, a negative amount shrinks it.
VOSRECT VDKCreateExpandedRect(VOSRECT rect, float dx, float dy);
// The same amount d on both axes.
VOSRECT VDKCreateExpandedRect(VOSRECT rect, float d);

// Normalises rect; true when p is inside or within the point tolerance of an
// edge on both axes.
bool VDKIsPointInRect(VOSPOINT p, VOSRECT rect);

// Does NOT normalise: a reversed rectangle overlaps nothing. True when the
// rectangles share an area or an edge; false when they only touch at one
// point (overlap about 0 on both axes).
bool VDKDoRectsIntersect(VOSRECT a, VOSRECT b);

// Shrinks one side of `size` so that it takes the proportions of `aspect`
// and still fits in the size it had. Unchanged when any side is about zero
// or the proportions already about agree (kVDKRatioTolerance).
void VDKGetConstrainedSize(VOSSIZE aspect, VOSSIZE& size);

// Centres in `rect` the largest rectangle of `aspect`'s proportions. Laid out
// from the first corner, so pass a normalised rectangle. Unchanged when any
// side is about zero; sides whose ratios about agree are kept.
void VDKGetConstrainedRect(VOSSIZE aspect, VOSRECT& rect);

// floor(v + 0.5): halves go towards positive infinity (2.5 -> 3, -2.5 -> -2).
// Where the single-precision sum v + 0.5 would itself round up onto the next
// whole number (0.49999997, odd values from 2^23 on) the answer is the
// nearest whole number instead. NaN and infinities come back unchanged.
float VDKRoundFloat(float v);
