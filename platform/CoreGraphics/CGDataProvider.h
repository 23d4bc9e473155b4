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
// A provider over the whole contents of the file at `filename` (read once,
// now); null when the file cannot be read.
CGDataProviderRef CGDataProviderCreateWithFilename(const char* filename);
// As CFRetain and CFRelease (null is ignored).
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);
// A new data object with a copy of the provider's bytes (the caller releases
// it); null for a null provider.
CFDataRef CGDataProviderCopyData(CGDataProviderRef provider);
