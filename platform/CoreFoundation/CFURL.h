// URLs, parsed and escaped as RFC 3986 says.
//
// A URL holds its text (every byte a URL cannot hold percent-escaped) and,
// for a relative one, the base URL it is relative to. File-system paths
// become "file://" URLs: their bytes are escaped one by one as upper-case
// %XX except A-Z a-z 0-9 - . _ ~ ! $ & ' ( ) * + , = : @ and "/"; a relative
// path becomes a URL relative to the current folder.
#pragma once

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFString.h"

struct CFURLObject;
using CFURLRef = const CFURLObject*;

using CFURLPathStyle = CFIndex;
enum : CFURLPathStyle {
  kCFURLPOSIXPathStyle = 0,  // the only style this layer knows
};

CFTypeID CFURLGetTypeID();

// The file URL of `filePath` (a directory when isDirectory, which adds a
// missing trailing "/"; otherwise trailing slashes go, "/" staying "/").
// Null for an empty path or another style.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);
// The same from the path's bytes (taken as they are).
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory);
// The URL whose text is `length` bytes in `encoding` (UTF-16 included), with
// what a URL cannot hold (non-ASCII characters as their UTF-8 bytes, spaces,
// control characters, " < > \ ^ ` { | } and a "%" not followed by two hex
// digits) percent-escaped. Text without a scheme is a relative URL, relative
// to baseURL when one is given. Null when the text is no URL even then.
CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL);

// The URL's text, lent.
CFStringRef CFURLGetString(CFURLRef url);
// The base URL of a relative URL, lent; null for an absolute one.
CFURLRef CFURLGetBaseURL(CFURLRef url);
// The URL resolved against its base (the URL itself, retained, when it has
// none).
CFURLRef CFURLCopyAbsoluteURL(CFURLRef url);
// The path, still escaped, with its trailing "/" ("/dir/a%20b/"); the empty
// string for a URL without a path.
CFStringRef CFURLCopyPath(CFURLRef url);
// Whether the path ends with "/".
Boolean CFURLHasDirectoryPath(CFURLRef url);
// The path unescaped, without a trailing "/" ("/" staying "/"), not resolved
// against the base; null when it does not unescape to UTF-8.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);
// The path's bytes unescaped (resolved against the base when asked), without
// a trailing "/", and a terminating zero; false when it does not fit in
// maxBufLen bytes or the URL has no path.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);

// The string with every %XX escape (either case) replaced by its byte,
// except those that decode to a character of charactersToLeaveEscaped
// (only ASCII characters there count). Null when an escape is bad ("%zz",
// "%4", a trailing "%") or the bytes are no UTF-8; a copy of the string
// when charactersToLeaveEscaped is null.
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped);
