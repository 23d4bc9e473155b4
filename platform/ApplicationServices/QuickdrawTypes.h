// The platform's colour record.
#pragma once

#include <MacTypes.h>

// Three 16-bit intensities, 0 to 65535.
struct RGBColor {
  unsigned short red;
  unsigned short green;
  unsigned short blue;
};
