// URLs, parsed as RFC 3986 says and resolved as the framework does.
//
// A URL holds its text (every byte a URL cannot hold percent-escaped) and,
// for a relative one, the base URL it is relative to. File-system paths
// become "file://" URLs: their bytes are escaped one by one as upper-case
// %XX except A-Z a-z 0-9 - . _ ~ ! $ & ' ( ) * + , = : @ and "/"; a relative
// path becomes a URL relative to the current folder.
//
// Where the framework parts from RFC 3986:
// - A URL whose scheme is not followed by "/" ("mailto:a@b", "news:x",
//   "http:g") is opaque: a resource specifier, no path.
// - An IPv6 host may carry a zone ("http://[fe80::1%25en0]/", RFC 6874).
// - Resolution is RFC 1808's: against "http://a/b/c/d;p?q", "../../../g"
//   gives "http://a/../g" and "/./g" gives "http://a/./g".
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
// to baseURL when one is given; text with one ("g:h", "http:g") is absolute
// and keeps no base. Null when the text is no URL even then.
CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL);

// The URL's text, lent.
CFStringRef CFURLGetString(CFURLRef url);
// The base URL of a relative URL, lent; null for an absolute one.
CFURLRef CFURLGetBaseURL(CFURLRef url);
// The URL resolved against its base (the URL itself, retained, when it has
// none). "." and ".." segments go only from a relative path merged with the
// base's folder, and a ".." above the root stays; a reference with a host
// or a path from the root is taken as written. A merged path that starts
// with "//" under a base without a host gets "/." in front, so that it
// does not read back as a host ("file:/a/b" and "..//x/y" give
// "file:/.//x/y").
CFURLRef CFURLCopyAbsoluteURL(CFURLRef url);
// The path, still escaped, with its trailing "/" ("/dir/a%20b/"); the empty
// string for a URL without a path or an opaque one.
CFStringRef CFURLCopyPath(CFURLRef url);
// Whether the path ends with "/".
Boolean CFURLHasDirectoryPath(CFURLRef url);
// The path unescaped, then one trailing "/" cut ("/" staying "/",
// "file://///" giving "//"), not resolved against the base; the empty
// string for an opaque URL. Null when it does not unescape to UTF-8 or
// holds an escaped zero byte ("%00"), which no file name can hold.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);
// The path's bytes unescaped (resolved against the base when asked), one
// trailing "/" cut, and a terminating zero. False when they do not fit in
// maxBufLen bytes, when the path is empty (an opaque URL's, or
// "file://host": the framework hands back the empty name, which names no
// file) and when it holds an escaped zero byte, which would cut the C
// string short of the name the URL shows ("passwd%00.png").
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);

// The string with every %XX escape (either case) replaced by its byte,
// except those that decode to a character of charactersToLeaveEscaped
// (only ASCII characters there count). Null when an escape is bad ("%zz",
// "%4", a trailing "%") or the bytes are no UTF-8; a copy of the string
// when charactersToLeaveEscaped is null.
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped);
