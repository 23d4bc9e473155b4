// Bridges between the kit's text and colours and the platform's strings,
// URLs and colours.
//
// Text goes through UTF-16: the platform side is built from or read as
// UTF-16 units in host order (kCFStringEncodingUnicode, no external
// representation), and a system service (VOSSystem) converts between
// UTF-16 and wide text, always in the byte order it reports.
//
// Ownership: every Create result belongs to the caller. Platform objects are
// released with CFRelease, wide-text arrays with delete[], runtime strings
// with Release. A null input gives a null result (or false); so does any
// refusal of the platform or the runtime, and nothing made on the way is
// left behind.
#pragma once

#include <ApplicationServices/ApplicationServices.h>
#include <CoreFoundation/CoreFoundation.h>

#include <memory>
#include <type_traits>

#include "runtime/VOSObjectFactory.h"
#include "runtime/VOSString.h"
#include "runtime/VOSSystem.h"

// Owns one platform object and releases it when it goes.
struct VDKCFReleaser {
  void operator()(CFTypeRef object) const {
    if (object) CFRelease(object);
  }
};
template <class Ref>
using VDKCFOwned = std::unique_ptr<std::remove_pointer_t<Ref>, VDKCFReleaser>;

// A new platform string of the wide text, converted by g_oSystem (or by
// `system`); null for null text or without a system service. The empty text
// gives the empty string.
CFStringRef CreateCFStringFromVOSChars(const VOSCHAR* text);
CFStringRef CreateCFStringFromVOSChars(const VOSCHAR* text, VOSSystem* system);
// A new platform string of the runtime string's characters (g_oSystem).
CFStringRef CreateCFStringFromVOSString(const VOSString* string);
// Mutable copies, without a length limit. The wide-text form goes through a
// temporary runtime string from g_oObjectFactory.
CFMutableStringRef CreateCFMutableStringFromVOSString(const VOSString* string);
CFMutableStringRef CreateCFMutableStringFromVOSChars(const VOSCHAR* text);

// Makes *out a new runtime string (objectFactory's CreateStringFromChars)
// of the platform string, converted by `system`; returns whether *out is
// non-null. *out is not cleared first; the factory clears it.
bool CreateVOSStringFromCFString(CFStringRef string, VOSString** out, VOSSystem* system,
                                 VOSObjectFactory* objectFactory);
// The same with g_oSystem and g_oObjectFactory.
bool CreateVOSStringFromCFString(CFStringRef string, VOSString** out);

// A new platform URL: a file URL (not a directory) when the text begins with
// g_oSystem's path separator, otherwise the URL the text spells, relative
// when it has no scheme.
CFURLRef CreateCFURLFromVOSChars(const VOSCHAR* text);
CFURLRef CreateCFURLFromVOSString(const VOSString* string);

// A new wide-text array (delete[]) of a file-system path's characters (its
// bytes read as UTF-8), taken through a file URL and back: escapes in the
// path are kept as written, a trailing separator stays. A character beyond
// U+FFFF is one wide character. Null for a null or empty path, or bytes that
// are no UTF-8. Works without the environment ("/" is then the separator).
VOSCHAR* CreateVOSCHARFromFileSystemPath(const char* path);

// 16-bit channels to 8 bits, floor(c * 255 / 65535); always opaque.
VOSCOLOR ConvertRGBColorToVOSCOLOR(const RGBColor& color);
// 8-bit channels to 16 bits, v * 257; alpha ignored. Undoes the conversion
// above for every 8-bit value.
RGBColor ConvertVOSCOLORToRGBColor(VOSCOLOR color);
