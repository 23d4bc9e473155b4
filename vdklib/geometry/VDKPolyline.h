// Polyline reduction (Ramer-Douglas-Peucker) in 32-bit float coordinates.
// The reduction allocates its working memory for the call.
#pragma once

#include <cstdint>

#include "runtime/VOSGeometry.h"

// Thins out `count` points into `result` (room for `count` points): keeps
// both ends and every point farther than `tolerance` from the simplified
// line, in input order. Returns the number of points written.
//  - count < 2: returns count, result is not written.
//  - tolerance < 0 is taken as 0 (every point off the line stays); a NaN
//    tolerance keeps only the ends.
//  - Returns 0 (nothing written) when points or result is null, or when the
//    working memory (count bytes plus count / 2 index pairs) is not available.
// The work is iterative: no input shape makes it deeper on the call stack.
// Time is O(count * log count) on typical input, O(count^2) at worst.
uint32_t VDKReducePolyline(float tolerance, const VOSPOINT* points, uint32_t count, VOSPOINT* result);

// The reduction step: sets keep[i] = 1 for each index strictly between
// `first` and `last` that the reduction keeps (first and last themselves are
// not marked). The result is that of a depth-first descent, the part before
// each kept point before the part after it; since each range splits at its
// own farthest point whenever it is examined, the ranges are examined in
// another order (short ones many at a time). Among equally distant points
// the lowest index is kept first. Negative tolerance is taken as 0. Returns
// false, with keep unchanged, only when its working memory cannot be
// allocated. Reads only points[first] to points[last].
bool ReduceDouglasPeucker(float tolerance, const VOSPOINT* points, uint32_t first, uint32_t last,
                          unsigned char* keep);
