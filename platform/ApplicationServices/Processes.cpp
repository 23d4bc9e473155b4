/*
 * Turns process IDs into serial numbers and back, reading /proc anew on each call and keeping
 * nothing between calls. MakeSerialNumber is the one place that builds a number from an ID, and
 * Resolve the one that makes a caller's number concrete. RunningProcessOf joins the two to tell
 * whether the named process still runs, which the ID lookup and the information dictionary depend
 * on. The walk and the comparison use Resolve alone, so they also accept numbers of ended
 * processes.
 */
#include "ApplicationServices/Processes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CoreFoundation/CFRuntime.h"
#include "platform/ProcessTable.h"
#include "platform/PropertyList.h"

namespace {

// The start time of a process (clock ticks after boot, from /proc/PID/stat),
// which tells a process from a later one with the same ID.
bool ReadStartTime(pid_t pid, unsigned long long* start) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  // The "e" opens the descriptor close-on-exec, so a program started meanwhile by another thread
  // does not inherit it.
  std::FILE* file = std::fopen(path, "re");
  if (!file) return false;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return false;
  // The command name in parentheses may hold anything: fields follow its
  // last ')'. The start time is field 22, the 20th after it.
  const char* fields = std::strrchr(line, ')');
  if (!fields) return false;
  unsigned long long value = 0;
  // The starred conversions are skipped and not counted, so complete success is 1: one for the
  // state letter and 18 numbers pass before the start time is stored.
  if (std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                  &value) != 1) {
    return false;
  }
  *start = value;
  return true;
}

// Whether the process may be listed: running, and its executable readable.
bool IsListed(pid_t pid) {
  std::string executable;
  return ReadProcessExecutablePath(pid, &executable);
}

// The mask keeps the start time out of the mark's bit, so the high word is never 0 and cannot
// collide with {0, 0} or {0, 2}. Process 1234 started at tick 5000 (0x1388) gives {0x80001388,
// 1234}. On failure *psn is untouched.
bool MakeSerialNumber(pid_t pid, ProcessSerialNumber* psn) {
  unsigned long long start = 0;
  if (pid <= 0 || !ReadStartTime(pid, &start)) return false;
  *psn = {kProcessSerialNumberMark | static_cast<UInt32>(start & 0x7FFFFFFFu), static_cast<UInt32>(pid)};
  return true;
}

// The serial number with kCurrentProcess made concrete; false for {0, 0},
// {0, 1} and other numbers that name no process.
bool Resolve(const ProcessSerialNumber& psn, ProcessSerialNumber* resolved) {
  if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess) return MakeSerialNumber(getpid(), resolved);
  // Checks only the form, not whether the process runs.
  if ((psn.highLongOfPSN & kProcessSerialNumberMark) == 0 || psn.lowLongOfPSN == 0) return false;
  *resolved = psn;
  return true;
}

// The process ID of a serial number whose process still runs.
bool RunningProcessOf(const ProcessSerialNumber* psn, pid_t* pid) {
  ProcessSerialNumber resolved{}, now{};
  if (!psn || !Resolve(*psn, &resolved)) return false;
  const auto id = static_cast<pid_t>(resolved.lowLongOfPSN);
  // Builds the number afresh from the ID and compares start times. If 1234 now belongs to a
  // process started at tick 9000, its high word is 0x80002328, and the old 0x80001388 is refused.
  if (!MakeSerialNumber(id, &now) || now.highLongOfPSN != resolved.highLongOfPSN) return false;
  *pid = id;
  return true;
}

void SetString(CFMutableDictionaryRef dictionary, const char* key, const std::string& value) {
  const CFOwned<CFStringRef> string(CFStringCreateWithBytes(kCFAllocatorDefault,
                                                           reinterpret_cast<const UInt8*>(value.data()),
                                                           static_cast<CFIndex>(value.size()), kCFStringEncodingUTF8,
                                                           false));
  // A value that yields no string leaves its key out. The dictionary's callbacks retain the
  // string, so the local reference can go.
  if (string) CFDictionarySetValue(dictionary, CFStringMakeConstantString(key), string.get());
}

}  // namespace

OSErr GetNextProcess(ProcessSerialNumber* psn) {
  if (!psn) return paramErr;
  const bool start = psn->highLongOfPSN == 0 && psn->lowLongOfPSN == kNoProcess;
  ProcessSerialNumber current{};
  std::vector<pid_t> pids;
  if ((!start && !Resolve(*psn, &current)) || !ReadProcessTable(&pids)) {
    *psn = {0, kNoProcess};
    return procNotFound;
  }
  // upper_bound below searches by halves and needs ascending IDs.
  std::sort(pids.begin(), pids.end());
  const auto after = static_cast<pid_t>(start ? 0 : current.lowLongOfPSN);
  // Finds the first ID above the previous one, which need not be present: after 20, the list {10,
  // 40} gives 40.
  for (auto next = std::upper_bound(pids.begin(), pids.end(), after); next != pids.end(); ++next) {
    // A process that ends after the table was read fails here and is passed over.
    if (IsListed(*next) && MakeSerialNumber(*next, psn)) return noErr;
  }
  *psn = {0, kNoProcess};
  return procNotFound;
}

OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result) {
  if (!psn1 || !psn2 || !result) return paramErr;
  ProcessSerialNumber first{}, second{};
  const bool firstNamed = Resolve(*psn1, &first), secondNamed = Resolve(*psn2, &second);
  // Numbers that name no process match only word for word: {0, 0} equals {0, 0} but not {0, 1}.
  if (!firstNamed || !secondNamed) {
    *result = !firstNamed && !secondNamed && psn1->highLongOfPSN == psn2->highLongOfPSN &&
              psn1->lowLongOfPSN == psn2->lowLongOfPSN;
    return noErr;
  }
  *result = first.highLongOfPSN == second.highLongOfPSN && first.lowLongOfPSN == second.lowLongOfPSN;
  return noErr;
}

OSErr GetCurrentProcess(ProcessSerialNumber* psn) {
  if (!psn) return paramErr;
  return MakeSerialNumber(getpid(), psn) ? noErr : procNotFound;
}

OSStatus GetProcessPID(const ProcessSerialNumber* psn, pid_t* pid) {
  if (!pid) return paramErr;
  *pid = 0;
  return RunningProcessOf(psn, pid) ? noErr : procNotFound;
}

OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn) {
  if (!psn) return paramErr;
  *psn = {0, kNoProcess};
  // No listing check is made, so this can number a process that GetNextProcess leaves out.
  return MakeSerialNumber(pid, psn) ? noErr : procNotFound;
}

CFDictionaryRef ProcessInformationCopyDictionary(const ProcessSerialNumber* psn, UInt32) {
  pid_t pid = 0;
  std::string executable;
  if (!RunningProcessOf(psn, &pid) || !ReadProcessExecutablePath(pid, &executable)) return nullptr;
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (!dictionary) return nullptr;
  SetString(dictionary, "CFBundleExecutable", executable);
  std::string bundle;
  if (FindBundleOfExecutable(executable, &bundle)) {
    SetString(dictionary, "BundlePath", bundle);
    const std::string plist = InfoPropertyListOfBundle(bundle);
    std::string identifier;
    if (ReadPropertyListString(plist.c_str(), "CFBundleIdentifier", &identifier)) {
      SetString(dictionary, "CFBundleIdentifier", identifier);
    }
    bool element = false;
    // The key is set only when the plist gives a value, so a missing key differs from false.
    if (ReadPropertyListBoolean(plist.c_str(), "LSUIElement", &element)) {
      CFDictionarySetValue(dictionary, CFSTR("LSUIElement"), element ? kCFBooleanTrue : kCFBooleanFalse);
    }
  }
  // The caller owns this reference and must release it.
  return dictionary;
}
