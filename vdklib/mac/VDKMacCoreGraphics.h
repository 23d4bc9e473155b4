// Bridges between the kit's bitmaps and the platform's images, PDF pages and
// icons.
//
// Kit bitmaps hold VOSCOLOR words 0xAARRGGBB, rows top to bottom with no gap
// (runtime/VGSGraphics.h). Platform images and pages are drawn into such
// words through a context of kCGBitmapByteOrder32Little |
// kCGImageAlphaPremultipliedFirst (0x2002), so the kit receives them
// premultiplied: a half-transparent red arrives as 0x80800000. Kit bitmaps
// become platform images of kCGBitmapByteOrder32Little | kCGImageAlphaFirst
// (0x2004): the words are handed over as they are, not premultiplied. No
// conversion between the two is made, so a semi-transparent bitmap that goes
// to the platform and back comes back premultiplied.
//
// Sizes whose byte count (4 x width x height) does not fit 32 bits are
// refused. Kit bitmaps come from g_oGraphicsFactory: without it every
// conversion to the kit fails.
//
// Ownership: a returned platform image belongs to the caller (CGImageRelease),
// an icon reference too (ReleaseIconRef); a returned or stored kit bitmap
// carries one reference, the caller's. Failures give null or false.
#pragma once

#include <CoreGraphics/CoreGraphics.h>
#include <IconServices/Icons.h>

#include <cstdint>

#include "runtime/VGSGraphics.h"

// A new kit bitmap of the image's size holding the image drawn into it.
VGSBitmapImage* CreateBitmapImageFromCGImage(CGImageRef image);

// A new platform image holding a copy of the bitmap's pixels (sharing no
// memory with it); null for a null or empty bitmap.
CGImageRef CreateCGImageFromBitmapImage(const VGSBitmapImage* bitmap);

// Copies the image's pixels into `buffer`, which has room for
// width x height x 4 bytes, rows of 4 x width bytes. An image of 8-bit
// components and 32-bit pixels is copied byte for byte in its own
// component order (in one piece when its rows have no padding, row by row
// without the padding otherwise, never more than the buffer holds); any
// other image is drawn into the cleared buffer as premultiplied native
// 0xAARRGGBB words. False without pixels to copy.
bool CopyCGImageBytes(CGImageRef image, unsigned char* buffer);

// Renders the page at twice its size in points into a new kit bitmap stored
// in *result (null on failure); returns whether there is one. The page is
// turned clockwise by its own /Rotate plus `rotation` (90, 180, 270, -90,
// -180 or -270; any other value adds nothing) and fills the bitmap turned
// so: for a total turn of 90 or 270 degrees the bitmap is twice the media
// box's height wide and twice its width high, otherwise twice its width
// wide and twice its height high. A page of no size, or one whose bitmap
// the graphics runtime could not hold (VGS_MAX_BITMAP_SIDE,
// VGS_MAX_BITMAP_PIXELS), gives false before anything is allocated.
bool CreateBitmapImageFromCGPDFPage(CGPDFPageRef page, int32_t rotation, VGSImage** result);

// A 16 x 16 icon of the image ('is32' colour and 's8mk' mask), whatever
// `size` says; null on failure.
IconRef CreateIconRefFromCGImage(CGImageRef image, uint32_t size);

// The release callback of the data providers made here: frees `data`.
void ReleaseBitmapData(void* info, const void* data, size_t size);
