// The census of the suite's running applications, and their termination.
//
// A process counts as one of the suite's applications only when both tests
// pass: its executable path contains the application's name (a case-
// insensitive substring test), and the bundle identifier of the ".app" folder
// nearest around its executable contains "com.kavro" (case-insensitive). A
// process whose executable or identifier cannot be read never matches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The name test of the census: whether `fragment` stands anywhere in `text`,
// in any letter case.
bool ContainsIgnoringCase(const char* text, const char* fragment);

// Lists the application bundles of `folder`: its sub-folders (not links, not
// files) whose names contain ".app" in any letter case, anywhere in the name.
// Names that also contain "vedarudo.app" come last, in the order the folder is
// read; all others come first, in the reverse of that order. Reading B.app,
// vedarudo.app, A.app gives A.app, B.app, vedarudo.app. *list is replaced; it
// is empty when the folder cannot be read.
void GetApplications(const char* folder, std::vector<std::string>* list);

// Whether any running process passes both tests for `name`.
bool IsApplicationRunning(const char* name);

// Sends SIGKILL to every running process that passes both tests for `name`,
// printing "kill -9 PID" on standard output before each. Whether the signal
// arrived is not checked. Always returns 0.
int KillApplicationRunning(const char* name);

// For each name in order: prints "Killing NAME" and kills its processes.
void KillApplications(const std::vector<std::string>& list);

// Blocks the calling thread for `milliseconds`, measured against an absolute
// deadline on the monotonic clock.
void _Sleep(uint32_t milliseconds);
