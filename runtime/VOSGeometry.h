// Plain geometry types shared by the runtimes and the kit: 32-bit float
// coordinates. Rectangles are two corners and are not kept normalised.
#pragma once

struct VOSPOINT {
  float x;
  float y;
};

struct VOSSIZE {
  float width;   // along x
  float height;  // along y
};

struct VOSRECT {
  float left;    // x of the first corner
  float top;     // y of the first corner
  float right;   // x of the second corner
  float bottom;  // y of the second corner
};
