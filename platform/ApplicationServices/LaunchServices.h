// LaunchServices' application launch over fork and exec.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

#include "ApplicationServices/AppleEvents.h"
#include "ApplicationServices/Processes.h"
#include "platform/FileRef.h"

using LSLaunchFlags = OptionBits;
enum : LSLaunchFlags {
  kLSLaunchDefaults = 0x00000001,
  kLSLaunchDontSwitch = 0x00000200,
  kLSLaunchAsync = 0x00010000,
  kLSLaunchNewInstance = 0x00080000,
};

enum : OSStatus {
  kLSApplicationNotFoundErr = -10814,
  kLSLaunchInProgressErr = -10818,
  kLSNoExecutableErr = -10827,
};

struct LSApplicationParameters {
  CFIndex version;  // 0
  LSLaunchFlags flags;
  const FSRef* application;
  void* asyncLaunchRefCon;
  CFDictionaryRef environment;
  CFArrayRef argv;
  AppleEvent* initialEvent;
};

// Starts the application bundle's executable, BUNDLE/Contents/MacOS/ and
// the Info.plist's "CFBundleExecutable" (the bundle's name without ".app"
// when the plist names none), as a process of its own: in a session of its
// own, with this process's environment and standard input, output and error
// but none of its other descriptors, with no signal blocked or ignored, not
// a child of this process (no one has to wait for it). argv (may be null) is a CFArray of CFStrings, the
// arguments after the program's name. Returns once the executable runs, or
// with the reason it could not start: paramErr for missing parameters and
// for an environment or initial event (not supported),
// kLSApplicationNotFoundErr, kLSNoExecutableErr, or the File Manager code
// of the exec failure. *outPSN (may be null) receives the serial number.
// "Bring to front" has no meaning here: kLSLaunchDontSwitch is ignored, and
// so is kLSLaunchAsync (a launch always returns as soon as the executable
// runs).
OSStatus LSOpenApplication(const LSApplicationParameters* appParams, ProcessSerialNumber* outPSN);
