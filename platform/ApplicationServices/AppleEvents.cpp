/*
 * Stores descriptor data on the heap and turns a quit event into a SIGTERM. AECreateDesc wraps the
 * bytes of a process ID, AECreateAppleEvent copies that address into the event, and AESend reads
 * the copy, so the address may be disposed of before sending. The caller owns what was created
 * until AEDisposeDesc.
 */
#include "ApplicationServices/AppleEvents.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

// A descriptor's data; for an event also what it is and whom it is for.
struct OpaqueAEDataStorageType {
  std::vector<UInt8> bytes;
  AEEventClass eventClass = 0;
  AEEventID eventID = 0;
  DescType targetType = 0;
  std::vector<UInt8> target;
};

namespace {

bool IsQuitRequest(const OpaqueAEDataStorageType& event) {
  return event.eventClass == kCoreEventClass && event.eventID == kAEQuitApplication;
}

OSErr SendQuit(const OpaqueAEDataStorageType& event) {
  pid_t pid = 0;
  // The exact size matters because the copy below reads sizeof pid bytes from the target.
  if (event.targetType != typeKernelProcessID || event.target.size() != sizeof pid) return errAEEventNotHandled;
  std::memcpy(&pid, event.target.data(), sizeof pid);
  // 0 and negative IDs would signal whole process groups.
  if (pid <= 0) return procNotFound;
  if (kill(pid, SIGTERM) == 0) return noErr;
  return errno == EPERM ? OSErr{errAEEventNotPermitted} : OSErr{procNotFound};
}

}  // namespace

void AEInitializeDesc(AEDesc* desc) {
  if (desc) *desc = {typeNull, nullptr};
}

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, long dataSize, AEDesc* result) {
  if (!result) return paramErr;
  // Old contents are overwritten, not freed, so a descriptor in use must be disposed of first.
  AEInitializeDesc(result);
  if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
  auto* storage = new (std::nothrow) OpaqueAEDataStorageType;
  if (!storage) return memFullErr;
  const auto* bytes = static_cast<const UInt8*>(dataPtr);
  // With size 0 a null pointer is accepted and gives an empty range.
  storage->bytes.assign(bytes, bytes + dataSize);
  *result = {typeCode, storage};
  return noErr;
}

OSErr AEDisposeDesc(AEDesc* desc) {
  if (!desc) return paramErr;
  // Plain copies of a descriptor share this data, so only one of them may be disposed of.
  delete desc->dataHandle;
  AEInitializeDesc(desc);
  return noErr;
}

OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
                         AEReturnID, AETransactionID, AppleEvent* result) {
  if (!result) return paramErr;
  AEInitializeDesc(result);
  if (!target) return paramErr;
  auto* storage = new (std::nothrow) OpaqueAEDataStorageType;
  if (!storage) return memFullErr;
  storage->eventClass = theAEEventClass;
  storage->eventID = theAEEventID;
  storage->targetType = target->descriptorType;
  // A null descriptor passes here as target; AESend later rejects it with errAEEventNotHandled.
  if (target->dataHandle) storage->target = target->dataHandle->bytes;
  *result = {typeAppleEvent, storage};
  return noErr;
}

OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode, AESendPriority, long, AEIdleUPP,
             AEFilterUPP) {
  AEInitializeDesc(reply);
  if (!event || event->descriptorType != typeAppleEvent || !event->dataHandle) return paramErr;
  if (!IsQuitRequest(*event->dataHandle)) return errAEEventNotHandled;
  return SendQuit(*event->dataHandle);
}
