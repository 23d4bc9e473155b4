// Kit-internal helpers shared by the imaging units.
#pragma once

#include <cstdint>

#include "runtime/VOSRuntime.h"

// A float size truncated toward zero to whole pixels: a negative or
// not-a-number size gives 0, one past 32 bits the largest 32-bit value
// (which the runtime refuses), so no conversion is ever undefined.
uint32_t VDKTruncateToPixels(float size);

// A new width x height context from g_oGraphicsFactory, or null.
VOSPtr<VGSGraphics> VDKCreateGraphics(uint32_t width, uint32_t height);

// Copies the context's bitmap (which stays the context's) into *result;
// true when *result holds the copy, a new bitmap of the caller's.
bool VDKCopyContextBitmap(VGSGraphics* graphics, VGSBitmapImage** result);
