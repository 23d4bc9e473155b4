// Composite bitmaps of an image and a caption, and formatted text.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/core/VDKString.h"
#include "vdklib/geometry/VDKGeometry.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"

// One caption line of a composite bitmap.
struct VGS_GRAPHICS_TEXT_INFO {
  VDKString text;  // the line, without its line feed
  VOSSIZE size;    // measured width and height
  VOSRECT rect;    // where the line is drawn; all 0 until laid out
};

// Caption positions and options of VDKCreateCompositeBitmap's flags: the
// lowest of the bits 1, 2 and 4 decides the position (3 acts as 1); with
// none of them the caption goes right of the image.
inline constexpr unsigned long kVDKCaptionLeft = 0x1;
inline constexpr unsigned long kVDKCaptionBelow = 0x2;
inline constexpr unsigned long kVDKCaptionAbove = 0x4;
inline constexpr unsigned long kVDKCaptionSpread = 0x10;  // lines spread over the height
// Width and height both this: the bitmap takes the size it needs.
inline constexpr unsigned long kVDKAutomaticSize = 0xFFFFFFFF;

// The image (may be null) and the caption's lines (split at line feeds; a
// null or empty caption has none) laid out side by side or one above the
// other, 5 pixels from the edges and apart, in a bitmap of the given size
// (an image too large for it is scaled down to fit) or, with both sides
// kVDKAutomaticSize, of the size they need. Rendered in a new context: with
// system flags 0 the caption becomes a black mask (alpha 255 minus the
// rendered grey; its colour is not kept) over a transparent bitmap, with
// flags exactly 0x100000 it is drawn smoothed in textColour. A given width
// or height below 10 leaves no room inside the margins: false, and nothing
// is made. When the image would need a scaled copy that cannot be made, the
// caption is rendered without it. Clears *result first; true when it holds
// the new bitmap, which belongs to the caller.
bool VDKCreateCompositeBitmap(const VGSBitmapImage* image, const VOSCHAR* caption,
                              const VOSCHAR* font, float fontSize, VOSCOLOR textColour,
                              unsigned long flags, unsigned long width, unsigned long height,
                              VGSBitmapImage** result);

// Draws the text into `rect` of the context in the kit's default font
// (VDKGetDefaultFont), bold, centred, in opaque dark grey 0xFF212121, with
// `flags` handed to DrawText. A fontSize of exactly 0 picks the largest
// whole size up to 72 whose next size no longer fits the rectangle's height
// (0 when size 1 does not fit). Smoothing is on while drawing and restored
// afterwards. Nothing for a null or empty text, or when no measuring
// context can be made for the size search.
void VDKDrawFormattedText(VGSGraphics* graphics, float fontSize, unsigned long flags,
                          const VOSCHAR* text, VDKRect rect);
