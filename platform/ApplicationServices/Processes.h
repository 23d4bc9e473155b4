// Process Manager equivalents over /proc.
//
// The processes are those whose executable this process may read in /proc
// (its user's processes; every process for root), kernel threads never.
// Their order, the order of GetNextProcess, is ascending process ID.
//
// A serial number is {kProcessSerialNumberMark | low 31 bits of the
// process's start time, process ID}: a serial number of a process that has
// ended does not designate a later process that reuses its ID. {0, 0} is
// kNoProcess, {0, 2} kCurrentProcess.
#pragma once

#include <sys/types.h>

#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

struct ProcessSerialNumber {
  UInt32 highLongOfPSN;
  UInt32 lowLongOfPSN;
};

enum : UInt32 {
  kNoProcess = 0,
  kSystemProcess = 1,
  kCurrentProcess = 2,
};

inline constexpr UInt32 kProcessSerialNumberMark = 0x80000000u;
inline constexpr UInt32 kProcessDictionaryIncludeAllInformationMask = 0xFFFFFFFFu;

// Advances *psn to the next process in process order; {0, 0} starts the
// walk. At the end (or when *psn names no process order position, such as
// {0, 1}) it gives procNotFound and sets *psn to {0, 0}. A process that
// ended since the previous step does not stop the walk: the next process
// after its ID follows.
OSErr GetNextProcess(ProcessSerialNumber* psn);
// Whether the two serial numbers name the same process (kCurrentProcess
// names the calling one). paramErr for a null result.
OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result);
OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// The process ID of a running process; procNotFound once it has ended.
OSStatus GetProcessPID(const ProcessSerialNumber* psn, pid_t* pid);
OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn);

// A new dictionary about a running process, null once it has ended or when
// its executable cannot be read. It holds "CFBundleExecutable" (the
// executable's path) and, when an application bundle (the nearest folder
// around the executable named *.app) holds the executable, "BundlePath" and
// what its Info.plist gives: "CFBundleIdentifier" (a string) and
// "LSUIElement" (a boolean, whether the plist wrote <true/>, <false/> or a
// string such as "1"). The information mask is accepted and not looked at.
CFDictionaryRef ProcessInformationCopyDictionary(const ProcessSerialNumber* psn, UInt32 infoToReturn);
