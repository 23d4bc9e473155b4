// Images: pixels in a data provider, described by their component size,
// pixel size, row length, colour space and bitmap information.
#pragma once

#include "CoreGraphics/CGColorSpace.h"
#include "CoreGraphics/CGDataProvider.h"

struct CGImage;
using CGImageRef = CGImage*;

CFTypeID CGImageGetTypeID();

// Where the alpha channel sits and whether colour is premultiplied by it.
using CGImageAlphaInfo = uint32_t;
inline constexpr CGImageAlphaInfo kCGImageAlphaNone = 0;                // RGB, opaque
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedLast = 1;   // RGBA, colour premultiplied
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedFirst = 2;  // ARGB, colour premultiplied
inline constexpr CGImageAlphaInfo kCGImageAlphaLast = 3;                // RGBA
inline constexpr CGImageAlphaInfo kCGImageAlphaFirst = 4;               // ARGB
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipLast = 5;        // RGBX, the X byte ignored
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipFirst = 6;       // XRGB, the X byte ignored
inline constexpr CGImageAlphaInfo kCGImageAlphaOnly = 7;                // alpha alone, no colour space

// The alpha info (low bits) combined with a byte order. The default order
// is big-endian: components lie in memory in the order the alpha info
// names. 32Little reverses each 32-bit pixel (ARGB becomes the bytes
// B, G, R, A: a native 0xAARRGGBB word on this machine); 16Little stores
// each 16-bit component low byte first.
using CGBitmapInfo = uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapFloatComponents = 0x100;  // not supported: refused
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 0x1000;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 0x2000;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 0x3000;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 0x4000;

using CGColorRenderingIntent = int32_t;
inline constexpr CGColorRenderingIntent kCGRenderingIntentDefault = 0;

// A new image of width x height pixels whose rows of bytesPerRow bytes lie
// in the provider, top row first (the image keeps the provider). Accepted:
// 8 or 16 bits per component; RGB (with `space`) with 3 or 4 components per
// pixel as the alpha info says, or alpha only (1 component, any space).
// Null for anything else, for a zero size, for sizes that overflow, for rows
// shorter than their pixels, or for a provider with fewer bytes than the
// rows need. `decode` must be null; interpolation and intent are accepted
// and ignored.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent);
// As CFRetain and CFRelease (null is ignored).
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);

// The image's properties as created; 0 (or null) for a null image. The
// provider and colour space are lent.
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
CGDataProviderRef CGImageGetDataProvider(CGImageRef image);
