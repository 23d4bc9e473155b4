// Carbon event equivalents over GLib's default main context, the event loop
// of Linux desktop programs.
//
// An event posted to the main queue is delivered later, in posting order
// (whatever its priority), when the host runs GLib's default main context
// (g_main_loop_run on a loop of the default context, or
// g_main_context_iteration(nullptr, ...)), on the thread that runs it. It
// goes to the handlers the host installed for its class and kind, the most
// recently installed first, until one answers other than
// eventNotHandledErr (handlers receive a null EventHandlerCallRef: there is
// no CallNextEventHandler; answering eventNotHandledErr passes the event on).
// A handler removed while an event is delivered (by another handler, so that
// its owner may free its user data at once) is not called for it any more.
// Once RemoveEventHandler returns, the handler is neither running nor will
// run, so its user data may be freed: a removal from another thread waits
// for a call of it under way to end (so a handler must never wait for a
// thread that removes it); one from the delivering thread itself (inside
// the handler) returns at once.
// A host installs its command handler with:
//
//   static OSStatus OnCommand(EventHandlerCallRef, EventRef event, void* host) {
//     HICommand command;
//     GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
//                       sizeof command, nullptr, &command);
//     ... command.commandID ...
//     return noErr;
//   }
//   const EventTypeSpec commands = {kEventClassCommand, kEventCommandProcess};
//   InstallApplicationEventHandler(NewEventHandlerUPP(OnCommand), 1, &commands, host, &handlerRef);
//
// Events are reference-counted platform objects (CFRetain and CFRelease
// work on them too); the queue holds its own reference until delivery.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

#include "ApplicationServices/FourCharCodes.h"

using EventTime = double;  // seconds on the monotonic clock
using EventAttributes = UInt32;
using EventPriority = SInt16;
using EventParamName = OSType;
using EventParamType = OSType;
using EventKind = UInt32;

struct OpaqueEventRef;
using EventRef = OpaqueEventRef*;
struct OpaqueEventQueueRef;
using EventQueueRef = OpaqueEventQueueRef*;
struct OpaqueEventTargetRef;
using EventTargetRef = OpaqueEventTargetRef*;
struct OpaqueEventHandlerRef;
using EventHandlerRef = OpaqueEventHandlerRef*;
struct OpaqueEventHandlerCallRef;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;

inline constexpr OSType kEventClassCommand = MakeFourCharCode("cmds");
inline constexpr EventKind kEventCommandProcess = 1;
inline constexpr EventParamName kEventParamDirectObject = MakeFourCharCode("----");
inline constexpr EventParamType typeHICommand = MakeFourCharCode("hcmd");

enum : EventAttributes { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 };
enum : EventPriority { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };
enum : OSStatus {
  eventParameterNotFoundErr = -9870,
  eventNotHandledErr = -9874,
  eventInternalErr = -9868,
};

struct OpaqueMenuRef;
using MenuRef = OpaqueMenuRef*;
using MenuItemIndex = UInt16;

#pragma pack(push, 2)
struct HICommand {
  UInt32 attributes;
  UInt32 commandID;
  struct {
    MenuRef menuRef;
    MenuItemIndex menuItemIndex;
  } menu;
};
#pragma pack(pop)

struct EventTypeSpec {
  OSType eventClass;
  EventKind eventKind;
};

using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
using EventHandlerUPP = EventHandlerProcPtr;
inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr handler) { return handler; }
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}

EventTime GetCurrentEventTime();

// A new event (one reference, the caller's).
OSStatus CreateEvent(CFAllocatorRef allocator, OSType inClassID, EventKind kind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
OSType GetEventClass(EventRef event);
EventKind GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
// Sets a parameter: a copy of inSize bytes of type inType.
OSStatus SetEventParameter(EventRef event, EventParamName inName, EventParamType inType, ByteCount inSize,
                           const void* inDataPtr);
// Reads a parameter of the desired type into at most inBufferSize bytes.
// eventParameterNotFoundErr when the event has none of that name and type.
OSStatus GetEventParameter(EventRef event, EventParamName inName, EventParamType inDesiredType,
                           EventParamType* outActualType, ByteCount inBufferSize, ByteCount* outActualSize,
                           void* outData);

// The queue whose events GLib's default main context delivers.
EventQueueRef GetMainEventQueue();
// Queues the event for later delivery (the queue takes its own reference).
OSStatus PostEventToQueue(EventQueueRef inQueue, EventRef inEvent, EventPriority inPriority);

EventTargetRef GetApplicationEventTarget();
OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, ItemCount inNumTypes,
                             const EventTypeSpec* inList, void* inUserData, EventHandlerRef* outRef);
#define InstallApplicationEventHandler(handler, numTypes, list, userData, outRef) \
  InstallEventHandler(GetApplicationEventTarget(), (handler), (numTypes), (list), (userData), (outRef))
OSStatus RemoveEventHandler(EventHandlerRef inHandlerRef);
