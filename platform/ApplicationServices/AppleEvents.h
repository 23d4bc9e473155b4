// Apple Event equivalents: descriptors, and the one event this system
// sends, the quit request, delivered as SIGTERM.
#pragma once

#include <MacTypes.h>

#include "ApplicationServices/FourCharCodes.h"

using DescType = FourCharCode;
using AEEventClass = FourCharCode;
using AEEventID = FourCharCode;
using AEReturnID = SInt16;
using AETransactionID = SInt32;
using AESendMode = SInt32;
using AESendPriority = SInt16;

struct OpaqueAEDataStorageType;
using AEDataStorage = OpaqueAEDataStorageType*;

// A descriptor: a type and the data it owns. Every descriptor starts as the
// null descriptor and is given back with AEDisposeDesc.
struct AEDesc {
  DescType descriptorType;
  AEDataStorage dataHandle;
};
using AEAddressDesc = AEDesc;
using AppleEvent = AEDesc;

inline constexpr DescType typeNull = MakeFourCharCode("null");
inline constexpr DescType typeAppleEvent = MakeFourCharCode("aevt");
inline constexpr DescType typeKernelProcessID = MakeFourCharCode("kpid");
inline constexpr AEEventClass kCoreEventClass = MakeFourCharCode("aevt");
inline constexpr AEEventID kAEQuitApplication = MakeFourCharCode("quit");

enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };
enum : AESendMode { kAENoReply = 1, kAEQueueReply = 2, kAEWaitReply = 3 };
enum : AESendPriority { kAENormalPriority = 0, kAEHighPriority = 1 };
enum : long { kAEDefaultTimeout = -1, kNoTimeOut = -2 };

enum : OSErr {
  errAECoercionFail = -1700,
  errAEEventNotHandled = -1708,
  errAEEventNotPermitted = -10004,
};

using AEIdleUPP = Boolean (*)(void* event, long* sleepTime, void* mouseRegion);
using AEFilterUPP = Boolean (*)(void* event, long returnID, long transactionID, const AEAddressDesc* sender);

void AEInitializeDesc(AEDesc* desc);
// A descriptor of `type` holding a copy of dataSize bytes.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, long dataSize, AEDesc* result);
// Frees the descriptor's data and makes it the null descriptor again.
OSErr AEDisposeDesc(AEDesc* desc);
// A new event for the target; the target is copied.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
                         AEReturnID returnID, AETransactionID transactionID, AppleEvent* result);
// Sends an event. Only the quit request to a process-ID address is known:
// it sends SIGTERM, the polite quit of Linux programs, to that process
// (never to a process ID of 0 or below), and does not wait. A refused
// signal fails the send: procNotFound for a process that does not exist,
// errAEEventNotPermitted for one this process may not signal. Any other
// event gives errAEEventNotHandled. No reply is ever made: *reply (may be
// null) becomes the null descriptor. The mode, priority, time-out and
// procedures are accepted and not looked at.
OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode, AESendPriority sendPriority,
             long timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP filterProc);
