// Rounded shapes and buttons.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/geometry/VDKGeometry.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"

// A closed polygon of 600 points (four corner arcs of 150) around `rect`
// with corners of radius |radius|, cut to half the shorter side; made by
// g_oGeometryFactory. Clears *shape first; true when it holds the shape.
bool CreateRoundedRectPolygon(VDKRect rect, float radius, VOSPolygonShape** shape);

// A button bitmap: the rounded body (radius) filled with fillTop, or with a
// vertical gradient from fillTop to fillBottom (one line per pixel row), the
// text centred on it in textColour (font, fontSize, `style` as the runtime's
// VGS_TEXT_STYLE_* bits), then a 2-pixel outline. The bitmap is the measured
// text plus 2 + radius + margin on each axis. Clears *result first; true
// when it holds the new bitmap, which belongs to the caller. False when a
// context, the body or the bitmap cannot be made.
bool VDKCreateRoundedButtonImage(float radius, VOSSIZE margin, const VOSCHAR* text,
                                 const VOSCHAR* font, float fontSize, unsigned long style,
                                 VOSCOLOR fillTop, VOSCOLOR fillBottom, VOSCOLOR outline,
                                 VOSCOLOR textColour, VGSBitmapImage** result);
