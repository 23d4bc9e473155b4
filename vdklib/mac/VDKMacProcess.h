// Process and application control: finding applications by bundle
// identifier, asking one to quit, the calling program's Dock presence, and
// posting a command to the program's own event loop.
//
// Bundle identifiers are compared exactly (CFStringCompare without options:
// case and every character count). Processes are walked in the platform's
// process order and the first match wins. Results describe the moment of
// the call; failures show only in the result.
#pragma once

#include <sys/types.h>

#include <Carbon/Carbon.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

// Finds a process whose bundle identifier equals bundleIdentifier, passing
// over `exclude`; on success psn receives it.
bool GetProcessSerialNumber(CFStringRef bundleIdentifier, ProcessSerialNumber& psn, ProcessSerialNumber exclude);
bool GetProcessSerialNumber(CFStringRef bundleIdentifier, ProcessSerialNumber& psn);

// The process ID of the Finder ("com.apple.finder"), or 0.
pid_t GetFinderPID();

// Whether an application with the named bundle identifier runs.
bool isNumbersRunning();     // "com.apple.iWork.Numbers"
bool isPagesRunning();       // "com.apple.iWork.Pages"
bool isKeynoteRunning();     // "com.apple.iWork.Keynote"
bool isPowerPointRunning();  // "com.microsoft.PowerPoint"
bool isExcelRunning();       // "com.microsoft.Excel"
bool isWordRunning();        // "com.microsoft.Word"
bool isKeyboardRunning();    // "com.apple.KeyboardViewerServer"
bool isTarnRunning();        // "com.kavro.tarn"
bool isBrisaRunning();       // "com.kavro.brisa"

// Whether the calling process shows in the Dock: false exactly when its
// information says "LSUIElement" is true; true without information.
bool HasDockPresence();

// Sends the quit request to the first application with the identifier;
// true when it was sent. Does not wait for the application to quit.
bool QuitAppRunning(CFStringRef bundleIdentifier);

// Whether a process with that ID exists (getsid succeeds); false for 0
// without any system call.
bool IsAppRunning(pid_t pid);

// Posts the command (an HICommand of class kEventClassCommand, kind
// kEventCommandProcess) to the main event queue; always true. The host's
// handler receives it later, when the host runs its event loop.
bool SendCarbonCommand(uint32_t command);
