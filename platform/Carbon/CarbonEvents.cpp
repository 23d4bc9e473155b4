#include "Carbon/CarbonEvents.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "CoreFoundation/CFRuntime.h"

CFTypeID CarbonEventGetTypeID();

struct OpaqueEventRef final : CFRuntimeBase {
  OpaqueEventRef(OSType eventClass, EventKind eventKind, EventTime eventTime)
      : CFRuntimeBase(CarbonEventGetTypeID()), classID(eventClass), kind(eventKind), when(eventTime) {}
  const OSType classID;
  const EventKind kind;
  const EventTime when;
  std::mutex lock;  // guards the parameters
  std::map<EventParamName, std::pair<EventParamType, std::vector<UInt8>>> parameters;
};

struct OpaqueEventHandlerRef {
  EventHandlerUPP handler;
  std::vector<EventTypeSpec> types;
  void* userData;
  bool removed = false;  // guarded by the queue's lock
};

namespace {

OpaqueEventRef* EventOf(EventRef event) { return CFRuntimeCastMutable<OpaqueEventRef>(event, CarbonEventGetTypeID()); }

// The main queue and the installed handlers. Posting may come from any
// thread; delivery runs on the thread that runs GLib's default context.
class MainQueue {
 public:
  static MainQueue& Instance() {
    static MainQueue* const queue = new MainQueue;  // lives as long as the process
    return *queue;
  }

  void Post(EventRef event) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back(RetainEvent(event));
    if (deliveryScheduled_) return;
    deliveryScheduled_ = true;
    // One idle source delivers everything queued, in order, at the loop's
    // next turn: never during this call, even on the loop's own thread.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &MainQueue::DeliverPending, this, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
  }

  OSStatus Install(EventHandlerUPP handler, std::vector<EventTypeSpec> types, void* userData, EventHandlerRef* out) {
    std::shared_ptr<OpaqueEventHandlerRef> installed(new (std::nothrow)
                                                          OpaqueEventHandlerRef{handler, std::move(types), userData});
    if (!installed) return memFullErr;
    std::lock_guard<std::mutex> guard(lock_);
    handlers_.push_back(installed);
    if (out) *out = installed.get();
    return noErr;
  }

  // Once this returns, the handler is not running and will not run: a
  // removal from another thread waits for a call of it under way to end.
  // One from the thread that is calling it (the handler itself, or one it
  // calls) cannot wait for itself, and returns at once.
  OSStatus Remove(EventHandlerRef handler) {
    std::unique_lock<std::mutex> guard(lock_);
    const auto found = std::find_if(handlers_.begin(), handlers_.end(),
                                    [&](const auto& installed) { return installed.get() == handler; });
    if (found == handlers_.end()) return paramErr;
    (*found)->removed = true;  // a dispatch under way holds it and skips it
    handlers_.erase(found);
    callEnded_.wait(guard, [&] { return !CalledElsewhere(handler); });
    return noErr;
  }

 private:
  // Runs on the thread that runs the default context. The queue lock is
  // never held across a handler, which may post again.
  static gboolean DeliverPending(gpointer data) {
    auto* queue = static_cast<MainQueue*>(data);
    for (;;) {
      EventRef event = nullptr;
      {
        std::lock_guard<std::mutex> guard(queue->lock_);
        if (queue->pending_.empty()) {
          queue->deliveryScheduled_ = false;
          return G_SOURCE_REMOVE;
        }
        event = queue->pending_.front();
        queue->pending_.pop_front();
      }
      queue->Dispatch(event);
      ReleaseEvent(event);
    }
  }

  void Dispatch(EventRef event) {
    // Handlers called in turn, newest first. The list is taken at the start,
    // so that one may install another while it runs; each is looked at again
    // just before its call, so that one removed meanwhile (its user data
    // perhaps freed by whoever removed it) is never called.
    std::vector<std::shared_ptr<OpaqueEventHandlerRef>> candidates;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
        if (Wants(**it, event)) candidates.push_back(*it);
      }
    }
    for (const auto& candidate : candidates) {
      if (Call(*candidate, event) != eventNotHandledErr) return;
    }
  }

  // Calls the handler unless it was removed meanwhile, noting the call
  // under way for the time it runs, so that a removal elsewhere waits.
  OSStatus Call(OpaqueEventHandlerRef& handler, EventRef event) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (handler.removed) return eventNotHandledErr;
      calls_.push_back({&handler, std::this_thread::get_id()});
    }
    const OSStatus status = handler.handler(nullptr, event, handler.userData);
    {
      std::lock_guard<std::mutex> guard(lock_);
      calls_.erase(std::find_if(calls_.begin(), calls_.end(),
                                [&](const CallUnderWay& call) { return call.handler == &handler; }));
    }
    callEnded_.notify_all();
    return status;
  }

  // Whether a call of the handler is under way on another thread than this
  // one. Called with the lock held.
  bool CalledElsewhere(const OpaqueEventHandlerRef* handler) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const CallUnderWay& call) {
      return call.handler == handler && call.thread != std::this_thread::get_id();
    });
  }

  static bool Wants(const OpaqueEventHandlerRef& handler, EventRef event) {
    return std::any_of(handler.types.begin(), handler.types.end(), [&](const EventTypeSpec& type) {
      return type.eventClass == GetEventClass(event) && type.eventKind == GetEventKind(event);
    });
  }

  MainQueue() = default;

  std::mutex lock_;
  std::deque<EventRef> pending_;
  bool deliveryScheduled_ = false;
  // Shared with the dispatch under way, which may outlive a removal.
  std::vector<std::shared_ptr<OpaqueEventHandlerRef>> handlers_;
  // The handler calls running now, innermost last (a handler may run the
  // loop again), and the thread of each.
  struct CallUnderWay {
    const OpaqueEventHandlerRef* handler;
    std::thread::id thread;
  };
  std::vector<CallUnderWay> calls_;
  std::condition_variable callEnded_;
};

}  // namespace

CFTypeID CarbonEventGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

EventTime GetCurrentEventTime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

OSStatus CreateEvent(CFAllocatorRef, OSType inClassID, EventKind kind, EventTime when, EventAttributes,
                     EventRef* outEvent) {
  if (!outEvent) return paramErr;
  *outEvent = new (std::nothrow) OpaqueEventRef(inClassID, kind, when);
  return *outEvent ? noErr : memFullErr;
}

EventRef RetainEvent(EventRef event) {
  CFRetain(event);
  return event;
}

void ReleaseEvent(EventRef event) { CFRelease(event); }

OSType GetEventClass(EventRef event) {
  const OpaqueEventRef* object = EventOf(event);
  return object ? object->classID : 0;
}

EventKind GetEventKind(EventRef event) {
  const OpaqueEventRef* object = EventOf(event);
  return object ? object->kind : 0;
}

EventTime GetEventTime(EventRef event) {
  const OpaqueEventRef* object = EventOf(event);
  return object ? object->when : 0;
}

OSStatus SetEventParameter(EventRef event, EventParamName inName, EventParamType inType, ByteCount inSize,
                           const void* inDataPtr) {
  OpaqueEventRef* object = EventOf(event);
  if (!object || (inSize > 0 && !inDataPtr)) return paramErr;
  const auto* bytes = static_cast<const UInt8*>(inDataPtr);
  std::lock_guard<std::mutex> guard(object->lock);
  object->parameters[inName] = {inType, std::vector<UInt8>(bytes, bytes + inSize)};
  return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName inName, EventParamType inDesiredType,
                           EventParamType* outActualType, ByteCount inBufferSize, ByteCount* outActualSize,
                           void* outData) {
  OpaqueEventRef* object = EventOf(event);
  if (!object) return paramErr;
  std::lock_guard<std::mutex> guard(object->lock);
  const auto found = object->parameters.find(inName);
  if (found == object->parameters.end() || found->second.first != inDesiredType) return eventParameterNotFoundErr;
  const std::vector<UInt8>& bytes = found->second.second;
  if (outActualType) *outActualType = found->second.first;
  if (outActualSize) *outActualSize = bytes.size();
  if (outData) std::memcpy(outData, bytes.data(), std::min<size_t>(bytes.size(), inBufferSize));
  return noErr;
}

EventQueueRef GetMainEventQueue() {
  static char mainQueueTag;  // the one queue, named by an address of its own
  return reinterpret_cast<EventQueueRef>(&mainQueueTag);
}

OSStatus PostEventToQueue(EventQueueRef inQueue, EventRef inEvent, EventPriority) {
  if (inQueue != GetMainEventQueue() || !EventOf(inEvent)) return paramErr;
  MainQueue::Instance().Post(inEvent);
  return noErr;
}

EventTargetRef GetApplicationEventTarget() {
  static char applicationTargetTag;
  return reinterpret_cast<EventTargetRef>(&applicationTargetTag);
}

OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, ItemCount inNumTypes,
                             const EventTypeSpec* inList, void* inUserData, EventHandlerRef* outRef) {
  if (outRef) *outRef = nullptr;
  if (inTarget != GetApplicationEventTarget() || !inHandler || (inNumTypes > 0 && !inList)) return paramErr;
  return MainQueue::Instance().Install(inHandler, std::vector<EventTypeSpec>(inList, inList + inNumTypes),
                                       inUserData, outRef);
}

OSStatus RemoveEventHandler(EventHandlerRef inHandlerRef) { return MainQueue::Instance().Remove(inHandlerRef); }
