// Bundles: the program's main bundle and application bundles by folder.
//
// A program whose executable lies in NAME.app/Contents/MacOS/ has that
// application bundle as its main bundle; any other program has the folder
// that holds its executable. Found through /proc/self/exe.
#pragma once

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFURL.h"

struct CFBundleObject;
using CFBundleRef = CFBundleObject*;

CFTypeID CFBundleGetTypeID();
// The main bundle, lent and never destroyed; null when the executable
// cannot be read.
CFBundleRef CFBundleGetMainBundle();
// A new bundle of the folder at a file URL; null when there is no folder.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// The bundle's folder as a directory URL.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// The executable of an application bundle: BUNDLE/Contents/MacOS/ and the
// "CFBundleExecutable" of BUNDLE/Contents/Info.plist, or the bundle's name
// without ".app" when the plist names none. Null when that is no plain
// file name or no file is there.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
