// Immutable byte buffers.
#pragma once

#include "CoreFoundation/CFBase.h"

struct CFDataObject;
using CFDataRef = const CFDataObject*;

CFTypeID CFDataGetTypeID();
// A copy of `length` bytes.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
// The bytes, lent for the life of the object; null for empty data.
const UInt8* CFDataGetBytePtr(CFDataRef data);
// Copies the bytes of `range`; the part outside the data is not written.
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
