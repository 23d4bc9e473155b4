// The base types and the reference counting of the platform objects.
//
// Every object made by a Create or Copy call belongs to the caller, with one
// reference, and is given back with CFRelease; a Get call lends. Counting is
// thread-safe. Null references are ignored by CFRetain and CFRelease (the
// Mac framework would crash on them).
#pragma once

#include <MacTypes.h>

using CFTypeRef = const void*;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFHashCode = unsigned long;
using CFOptionFlags = unsigned long;

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

enum : CFIndex { kCFNotFound = -1 };

using CFComparisonResult = CFIndex;
enum : CFComparisonResult {
  kCFCompareLessThan = -1,
  kCFCompareEqualTo = 0,
  kCFCompareGreaterThan = 1,
};

// Allocators are accepted for the framework's signatures; every object comes
// from the default one.
struct CFAllocatorObject;
using CFAllocatorRef = const CFAllocatorObject*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFStringObject;
using CFStringRef = const CFStringObject*;
using CFMutableStringRef = CFStringObject*;

// Adds a reference and returns `object`.
CFTypeRef CFRetain(CFTypeRef object);
// Drops a reference; the last one destroys the object.
void CFRelease(CFTypeRef object);
// The current count; constants (kCFBooleanTrue, CFSTR strings) report the
// largest CFIndex, as they are never destroyed. 0 for null.
CFIndex CFGetRetainCount(CFTypeRef object);
// Whether two objects are equal: the same object, or two of the same type
// whose values are equal (strings unit by unit, URLs by their text and base,
// data byte by byte, dictionaries and arrays by their contents). False when
// either is null.
Boolean CFEqual(CFTypeRef first, CFTypeRef second);
// A hash code that equal objects share.
CFHashCode CFHash(CFTypeRef object);
// The object's type, compared with the types' Get...TypeID functions.
CFTypeID CFGetTypeID(CFTypeRef object);

// This layer's own (no framework call): the number of objects alive now,
// constants not counted. Tests end with 0.
CFIndex CFLiveObjectCount();
