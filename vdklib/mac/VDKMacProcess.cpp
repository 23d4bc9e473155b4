/*
 * Finds running applications by walking the Process Manager's list and comparing bundle
 * identifiers, and sends Apple Events and Carbon events. The yes-or-no queries, the Finder lookup
 * and the quit request all go through the same walk, which yields a process serial number; the
 * latter two then turn it into a process ID. Nothing is cached between calls, so each query walks
 * the list again and its answer can be out of date as soon as it returns. Small owner types
 * release descriptors, events and dictionaries on every return path.
 */
#include "vdklib/mac/VDKMacProcess.h"

#include <unistd.h>

#include <memory>

#include "vdklib/mac/VDKMacCoreFoundation.h"

namespace {

// An Apple Event descriptor, disposed of when it goes.
class ScopedAEDesc {
 public:
  // Starts as a null descriptor, so disposal is valid even when an early return comes before the
  // descriptor is filled.
  ScopedAEDesc() { AEInitializeDesc(&desc_); }
  ScopedAEDesc(const ScopedAEDesc&) = delete;
  ScopedAEDesc& operator=(const ScopedAEDesc&) = delete;
  ~ScopedAEDesc() { AEDisposeDesc(&desc_); }
  AEDesc* get() { return &desc_; }

 private:
  AEDesc desc_;
};

struct EventReleaser {
  void operator()(EventRef event) const { ReleaseEvent(event); }
};
using OwnedEvent = std::unique_ptr<std::remove_pointer_t<EventRef>, EventReleaser>;

bool IsRunning(CFStringRef bundleIdentifier) {
  ProcessSerialNumber psn;
  return GetProcessSerialNumber(bundleIdentifier, psn);
}

bool HasBundleIdentifier(CFDictionaryRef information, CFStringRef bundleIdentifier) {
  const void* value = nullptr;
  // The type is checked before the cast because a property list may hold any kind of value under
  // this key.
  return CFDictionaryGetValueIfPresent(information, CFSTR("CFBundleIdentifier"), &value) &&
         CFGetTypeID(value) == CFStringGetTypeID() &&
         CFStringCompare(static_cast<CFStringRef>(value), bundleIdentifier, 0) == kCFCompareEqualTo;
}

}  // namespace

bool GetProcessSerialNumber(CFStringRef bundleIdentifier, ProcessSerialNumber& psn, ProcessSerialNumber exclude) {
  if (!bundleIdentifier) return false;
  // kNoProcess makes the first GetNextProcess call return the head of the list; after that, walk
  // is both the cursor and the candidate.
  ProcessSerialNumber walk = {0, kNoProcess};
  while (GetNextProcess(&walk) == noErr) {
    Boolean same = false;
    // A failed comparison ends the whole search, whereas a process without information is merely
    // passed over. psn is written only on a match.
    if (SameProcess(&walk, &exclude, &same) != noErr) return false;
    if (same) continue;
    const VDKCFOwned<CFDictionaryRef> information(
        ProcessInformationCopyDictionary(&walk, kProcessDictionaryIncludeAllInformationMask));
    if (!information) continue;
    if (HasBundleIdentifier(information.get(), bundleIdentifier)) {
      psn = walk;
      return true;
    }
  }
  return false;
}

bool GetProcessSerialNumber(CFStringRef bundleIdentifier, ProcessSerialNumber& psn) {
  // No walked process has the serial number kNoProcess, so nothing is excluded.
  return GetProcessSerialNumber(bundleIdentifier, psn, ProcessSerialNumber{0, kNoProcess});
}

pid_t GetFinderPID() {
  ProcessSerialNumber psn;
  pid_t pid = 0;
  if (GetProcessSerialNumber(CFSTR("com.apple.finder"), psn) && GetProcessPID(&psn, &pid) == noErr) return pid;
  return 0;
}

bool isNumbersRunning() { return IsRunning(CFSTR("com.apple.iWork.Numbers")); }
bool isPagesRunning() { return IsRunning(CFSTR("com.apple.iWork.Pages")); }
bool isKeynoteRunning() { return IsRunning(CFSTR("com.apple.iWork.Keynote")); }
bool isPowerPointRunning() { return IsRunning(CFSTR("com.microsoft.PowerPoint")); }
bool isExcelRunning() { return IsRunning(CFSTR("com.microsoft.Excel")); }
bool isWordRunning() { return IsRunning(CFSTR("com.microsoft.Word")); }
bool isKeyboardRunning() { return IsRunning(CFSTR("com.apple.KeyboardViewerServer")); }
bool isTarnRunning() { return IsRunning(CFSTR("com.kavro.tarn")); }
bool isBrisaRunning() { return IsRunning(CFSTR("com.kavro.brisa")); }

bool HasDockPresence() {
  ProcessSerialNumber psn = {0, kNoProcess};
  GetCurrentProcess(&psn);
  const VDKCFOwned<CFDictionaryRef> information(
      ProcessInformationCopyDictionary(&psn, kProcessDictionaryIncludeAllInformationMask));
  if (!information) return true;
  const void* element = nullptr;
  // Compares by identity with the shared boolean object; a missing key or a value of another type
  // counts as being in the Dock.
  return !(CFDictionaryGetValueIfPresent(information.get(), CFSTR("LSUIElement"), &element) &&
           element == kCFBooleanTrue);
}

bool QuitAppRunning(CFStringRef bundleIdentifier) {
  ProcessSerialNumber psn;
  if (!GetProcessSerialNumber(bundleIdentifier, psn)) return false;
  pid_t pid = 0;
  if (GetProcessPID(&psn, &pid) != noErr) return false;
  ScopedAEDesc address, event, reply;
  // Addresses the event by process ID, so it reaches the process just found and not another with
  // the same identifier.
  if (AECreateDesc(typeKernelProcessID, &pid, sizeof pid, address.get()) != noErr) return false;
  if (AECreateAppleEvent(kCoreEventClass, kAEQuitApplication, address.get(), kAutoGenerateReturnID,
                         kAnyTransactionID, event.get()) != noErr) {
    return false;
  }
  // With kAENoReply the call returns once the event is sent, and reply stays a null descriptor.
  return AESend(event.get(), reply.get(), kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr) == noErr;
}

// getsid(0) would report on the calling process and succeed, hence the separate test for 0.
bool IsAppRunning(pid_t pid) { return pid != 0 && getsid(pid) != -1; }

bool SendCarbonCommand(uint32_t command) {
  EventRef created = nullptr;
  CreateEvent(kCFAllocatorDefault, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(),
              kEventAttributeUserEvent, &created);
  const OwnedEvent event(created);
  HICommand record{};
  record.commandID = command;
  SetEventParameter(event.get(), kEventParamDirectObject, typeHICommand, sizeof record, &record);
  // The queue retains the event, so releasing our reference on return does not destroy it before
  // it is handled.
  PostEventToQueue(GetMainEventQueue(), event.get(), kEventPriorityStandard);
  return true;
}
