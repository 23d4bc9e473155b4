// Kit-internal: the grey conversion of VDKCreateGrayscaleBitmap over a
// buffer of pixel words, in place.
#pragma once

#include <cstddef>

#include "runtime/VOSTypes.h"

// Every word 0xAARRGGBB becomes 0xAAYYYYYY with
// Y = trunc((R x 0.299 + G x 0.587) + B x 0.114) in double precision, in
// that order, for every one of the 2^24 colours exactly; the alpha byte is
// kept. On processors with AVX2 it runs eight pixels per step in whole
// numbers, falling back to the same double operations (four at a time) for
// the groups where only they can decide; one pixel per step otherwise.
void VDKGreyPixels(VOSCOLOR* pixels, size_t count);

// The formula for one pixel, one operation after another.
VOSCOLOR VDKGreyPixel(VOSCOLOR pixel);
