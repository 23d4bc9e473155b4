// Drawing contexts on bitmaps.
//
// Coordinates are the platform's: origin at the bottom left of the bitmap,
// y upwards, one unit per pixel until the transform is changed; the first
// row of the bitmap's memory is the top of the picture, so an image drawn
// into (0, 0, width, height) lands upright.
#pragma once

#include "CoreGraphics/CGImage.h"

struct CGContext;
using CGContextRef = CGContext*;

CFTypeID CGContextGetTypeID();

// A context drawing into width x height pixels of bytesPerRow bytes at
// `data` (caller memory, which must outlive the context; null lets the
// context allocate zero-filled memory of its own, with bytesPerRow 0
// meaning as short as possible). Accepted layouts, 8 bits per component:
//   - RGB (`space` given), 32 bits per pixel, alpha info PremultipliedFirst,
//     PremultipliedLast, NoneSkipFirst or NoneSkipLast, in the default
//     (big-endian) or the 32Little byte order. 32Little | PremultipliedFirst
//     (0x2002) is a native 0xAARRGGBB word, premultiplied.
//   - Alpha only (kCGImageAlphaOnly, `space` null): one byte per pixel;
//     drawing keeps the alpha and throws the colour away.
// Skipped bytes carry no meaning. Null for any other layout, a zero
// size, rows too short for their pixels, or sizes that overflow.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
// As CFRetain and CFRelease (null is ignored).
CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);

void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);

// Pushes and pops the transform and clip; a restore without a matching save
// does nothing.
void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);

// The transform from user space to the context's base space (identity at
// first). Each change applies before the current transform: after
// CGContextScaleCTM(c, 2, 2) and CGContextTranslateCTM(c, 10, 0) the user
// point (0, 0) lands at (20, 0). A transform that cannot be inverted is
// ignored (nothing could be drawn through it).
CGAffineTransform CGContextGetCTM(CGContextRef context);
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextRotateCTM(CGContextRef context, CGFloat angle);  // radians, anticlockwise

// Pages mean nothing to a bitmap context: accepted and ignored.
void CGContextBeginPage(CGContextRef context, const CGRect* mediaBox);
void CGContextEndPage(CGContextRef context);

// Sets the colour for CGContextFillRect (components 0 to 1, not premultiplied).
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextFillRect(CGContextRef context, CGRect rect);

// Draws the whole image scaled into `rect` (its top row at the rectangle's
// top), composited over what is there. The edges stay sharp: pixels outside
// the image are not faded in.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
