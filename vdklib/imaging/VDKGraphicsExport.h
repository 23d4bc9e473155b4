// Export of an image file as C source text.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"

// Decodes the file at `path` as the type of the extension "png" (whatever
// its own extension) and emits, through g_oDebug's Trace (source
// "vdklib/VDKGraphics", function "VDKCreateImageStructFromFile",
// attributes 0, 2, 0, 0), one piece per call:
//
//   #define icon_WIDTH 2
//   #define icon_HEIGHT 2
//
//   VOSCOLOR icon_DATA[] =
//   {   0xff000000, 0xffffffff,
//     0x00000000, 0xff0000ff };
//
// (and an empty last line): each row one line of eight-digit lower-case
// words, 2 x w x h + 2 x h + 5 calls in all. C has no empty array, so an
// image with no rows or no columns emits its two defines and the array
// "{ 0 };" (a one-word placeholder outside its width x height of 0): the
// two defines, the array line, "{ ", "0 };", a line feed and the last line
// feed, seven calls. Nothing at all when the file cannot be opened or
// decoded.
void VDKCreateImageStructFromFile(const VOSCHAR* path, const VOSCHAR* name);
