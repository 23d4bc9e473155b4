// Colour spaces. Only the device RGB space exists; colours are not managed.
#pragma once

#include "CoreGraphics/CGGeometry.h"

struct CGColorSpace;
using CGColorSpaceRef = CGColorSpace*;

CFTypeID CGColorSpaceGetTypeID();

// A new device RGB colour space (the caller releases it); null when out of memory.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
// As CFRetain and CFRelease (null is ignored).
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
// Colour components per pixel (3 for RGB); 0 for null.
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);
