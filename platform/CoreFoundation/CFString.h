// Strings, held as UTF-16 units.
//
// Encodings: UTF-8, kCFStringEncodingUnicode (UTF-16, host order unless an
// external representation says otherwise), ASCII and ISO Latin-1. Text that
// is not valid in its encoding is refused (null), never repaired.
#pragma once

#include "CoreFoundation/CFBase.h"

using CFStringEncoding = UInt32;
enum : CFStringEncoding {
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF8 = 0x08000100,
};

using CFStringCompareFlags = CFOptionFlags;

CFTypeID CFStringGetTypeID();

// A string constant of the program: made once per text, never destroyed.
CFStringRef CFStringMakeConstantString(const char* text);
#define CFSTR(text) CFStringMakeConstantString("" text "")

// numBytes bytes in `encoding`. As an external representation, UTF-16 may
// start with a byte-order mark (read and dropped; without one the units are
// big-endian) and UTF-8 with its mark (dropped). Otherwise UTF-16 units are
// in host order and a leading U+FEFF is a character. An odd UTF-16 byte
// count is refused.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
// The zero-terminated text in `encoding`.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* characters, CFIndex count);
CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef string);
// A mutable string; maxLength 0 means no limit, otherwise appends that
// would pass maxLength units are refused.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef allocator, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef allocator, CFIndex maxLength, CFStringRef string);
void CFStringAppend(CFMutableStringRef string, CFStringRef appended);

// The length in UTF-16 units (a character beyond U+FFFF counts 2).
CFIndex CFStringGetLength(CFStringRef string);
// The unit at `index`; 0 outside the string.
UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index);
// Copies the units of `range`; the part of the range outside the string is
// not written.
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);

// The most bytes `length` units can need in `encoding`: 2 per unit for
// UTF-16, 3 for UTF-8, 1 for ASCII and Latin-1; kCFNotFound on overflow.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Converts the units of `range` into `buffer` (or only measures when buffer
// is null), stopping before the first character that does not fit in
// maxBufLen bytes or has no form in the encoding (such a character becomes
// lossByte when it is not 0). An external UTF-16 representation starts with
// a host-order byte-order mark. Returns the number of units converted (a
// surrogate pair counts 2); *usedBufLen (may be null) the bytes written or
// needed.
CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen);
// The whole string and a terminating zero byte in bufferSize bytes; false
// when it does not fit or does not convert.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// Orders two strings unit by unit (a prefix first). This layer compares
// literally and case-sensitively; no option is supported, so `options`
// must be 0 (other values compare as 0).
CFComparisonResult CFStringCompare(CFStringRef first, CFStringRef second, CFStringCompareFlags options);
