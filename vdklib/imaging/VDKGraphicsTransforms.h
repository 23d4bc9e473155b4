// Image transforms: sized, aspect-fitted and grey copies of an image, and
// fitted drawing. Each creating operation clears *result first and returns
// whether it holds a new bitmap, which belongs to the caller. None changes
// its input. They need g_oGraphicsFactory.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"

// A copy of the image drawn, smoothed, over the rectangle 0, 0, size.width,
// size.height into a new bitmap of the size's sides truncated to whole
// pixels: 10.7 x 5.2 makes a 10 x 5 bitmap. A negative or not-a-number side
// counts as 0 pixels, a side past 32 bits as the most there are (which the
// runtime refuses).
bool VDKCreateSizedImage(const VGSBitmapImage* image, VOSSIZE size, VGSBitmapImage** result);

// A sized copy scaled uniformly (single precision) to fit into `size`,
// never enlarged: 400 x 100 into 200 x 200 gives 200 x 50, into 1000 x 1000
// a same-size copy. False for an image with no rows or columns.
bool VDKCreateAspectRatioImage(const VGSBitmapImage* image, VOSSIZE size, VGSBitmapImage** result);

// A grey copy with the same size and alpha: every pixel's red, green and
// blue become trunc((R x 0.299 + G x 0.587) + B x 0.114), evaluated in
// double precision in that order (so 128, 128, 128 gives 127: the sum comes
// out just below 128). False for an image with no rows or columns.
bool VDKCreateGrayscaleBitmap(const VGSBitmapImage* image, VGSBitmapImage** result);

// Draws the image into `rect` of the context, scaled uniformly to fit,
// never enlarged, centred: a 100 x 50 image in 0, 0, 300, 300 goes to 100,
// 125, 200, 175. The image is measured against the normalised rectangle and
// placed from the left and top as passed. Nothing for a null image or one
// with no rows or columns. `graphics` must not be null.
void VDKDrawAspectRatioImage(const VGSBitmapImage* image, VOSRECT rect, VGSGraphics* graphics);
