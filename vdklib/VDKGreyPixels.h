// Kit-internal: the grey conversion of VDKCreateGrayscaleBitmap over a
// buffer of pixel words, in place.
#pragma once

#include <cstddef>

#include "runtime/VOSTypes.h"

// Every word 0xAARRGGBB becomes 0xAAYYYYYY with
// Y = trunc((R x 0.299 + G x 0.587) + B x 0.114) in double precision, in
// that order, for every one of the 2^24 colours exactly; the alpha byte is
// kept. Runs four pixels per step on processors with AVX2 (the same double
// operations in the same order, so the same results), one otherwise.
void VDKGreyPixels(VOSCOLOR* pixels, size_t count);

// The formula for one pixel, one operation after another.
VOSCOLOR VDKGreyPixel(VOSCOLOR pixel);
