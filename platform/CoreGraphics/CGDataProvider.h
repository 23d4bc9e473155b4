// Data providers: the bytes behind an image or a PDF document.
//
// A provider made over caller memory lends it until the provider goes: its
// release callback then runs once, with the info pointer, the data and the
// size given at creation. Every image or document made from a provider keeps
// it (and so the memory) alive until the last of them is released.
#pragma once

#include "CoreFoundation/CFData.h"
#include "CoreGraphics/CGGeometry.h"

struct CGDataProvider;
using CGDataProviderRef = CGDataProvider*;

CFTypeID CGDataProviderGetTypeID();

using CGDataProviderReleaseDataCallback = void (*)(void* info, const void* data, size_t size);

// A provider over `size` bytes at `data` (not copied); `releaseData`, when
// given, runs when the provider is destroyed. Null for null data.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
// The largest file CGDataProviderCreateWithFilename reads: the whole file is
// held in memory for the provider's life, and a name can stand for a file
// of any size (a sparse one costs nothing to make). 1 GiB is far above any
// image or PDF document this layer is given.
inline constexpr size_t kCGDataProviderLargestFile = size_t{1} << 30;

// A provider over the whole contents of the file at `filename` (read once,
// now); null when the file cannot be opened or read, or is no regular file
// (a FIFO, a device, a folder: refused without waiting on them) or holds
// more than kCGDataProviderLargestFile bytes.
CGDataProviderRef CGDataProviderCreateWithFilename(const char* filename);
// As CFRetain and CFRelease (null is ignored).
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);
// A new data object with a copy of the provider's bytes (the caller releases
// it); null for a null provider.
CFDataRef CGDataProviderCopyData(CGDataProviderRef provider);
