// The quit request's refusals, and the delivery of Carbon events through
// GLib's default main context.
#include <Carbon/Carbon.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sends a quit request to the process ID; AESend's result.
OSErr SendQuitTo(pid_t pid, AEEventID id = kAEQuitApplication) {
  AEDesc address, event;
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(AECreateDesc(typeKernelProcessID, &pid, sizeof pid, &address), noErr);
  EXPECT_EQ(AECreateAppleEvent(kCoreEventClass, id, &address, kAutoGenerateReturnID, kAnyTransactionID, &event), noErr);
  AppleEvent reply;
  const OSErr sent = AESend(&event, &reply, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
  EXPECT_EQ(reply.descriptorType, typeNull) << "no reply is ever made";
  AEDisposeDesc(&event);
  AEDisposeDesc(&address);
  // Disposing must also reset the descriptor to its null state, not just free its data.
  EXPECT_EQ(address.descriptorType, typeNull);
  EXPECT_EQ(address.dataHandle, nullptr);
  return sent;
}

TEST(AppleEvents, TheQuitRequestIsSigtermAndARefusedSignalIsAFailedSend) {
  const pid_t child = fork();
  if (child == 0) {
    // The child never exits by itself, so its end can only come from a signal.
    for (;;) pause();
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(SendQuitTo(child), noErr);
  int status = 0;
  // Reaping matters for the next check: an ended but unreaped child still has its process ID, and
  // a signal to it would still succeed.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

  EXPECT_EQ(SendQuitTo(child), procNotFound) << "the process is gone";
  // To kill(), 0 means the caller's process group and -1 every process it may signal, so both must
  // be refused before any signal is sent.
  EXPECT_EQ(SendQuitTo(0), procNotFound) << "never the whole process group";
  EXPECT_EQ(SendQuitTo(-1), procNotFound) << "never every process";
  // Aimed at the test itself: if any event but the quit request were turned into SIGTERM, this run
  // would end here.
  EXPECT_EQ(SendQuitTo(getpid(), MakeFourCharCode("odoc")), errAEEventNotHandled);
  EXPECT_EQ(CFLiveObjectCount(), 0);
}

// What one installed Record handler works with. The answer steers the delivery: noErr ends it,
// eventNotHandledErr passes the event on to the next older handler.
struct Delivery {
  std::vector<std::string>* log;
  const char* name;
  OSStatus answer;
};

// Logs the handler's name and the posted number, such as "older:1", so that the log shows both who
// ran and for which event.
OSStatus Record(EventHandlerCallRef, EventRef event, void* data) {
  auto* delivery = static_cast<Delivery*>(data);
  UInt32 value = 0;
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof value, nullptr, &value);
  delivery->log->push_back(std::string(delivery->name) + ":" + std::to_string(value));
  return delivery->answer;
}

void Post(UInt32 value) {
  EventRef event = nullptr;
  ASSERT_EQ(CreateEvent(kCFAllocatorDefault, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(),
                        kEventAttributeUserEvent, &event),
            noErr);
  ASSERT_EQ(SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof value, &value), noErr);
  ASSERT_EQ(PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard), noErr);
  // Gives up only the reference from CreateEvent; the queued event stays alive until it is
  // delivered.
  ReleaseEvent(event);
}

// Posts a follow-up from inside a handler: it must come after the event
// being handled, never during it.
OSStatus PostFollowUp(EventHandlerCallRef, EventRef event, void* data) {
  auto* log = static_cast<std::vector<std::string>*>(data);
  UInt32 value = 0;
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof value, nullptr, &value);
  // Only event 1 posts a follow-up, so 100 does not post another. Posting comes before the log
  // entry on purpose: a delivery made at once would put "declining:100" ahead of "posted after 1".
  if (value == 1) Post(100);
  log->push_back("posted after " + std::to_string(value));
  return eventNotHandledErr;
}

// Three handlers see each command, newest first: declining and PostFollowUp pass it on, and older
// takes it. Event 100 is posted while 1 is handled, when 2 is already queued, so it comes last.
TEST(CarbonEvents, HandlersRunNewestFirstLaterAndInPostingOrder) {
  std::vector<std::string> log;
  const EventTypeSpec commands = {kEventClassCommand, kEventCommandProcess};
  // An event kind that is never posted; its handler must leave no trace in the log.
  const EventTypeSpec other = {kEventClassCommand, 2};
  Delivery older{&log, "older", noErr}, declining{&log, "declining", eventNotHandledErr}, unrelated{&log, "other", noErr};
  EventHandlerRef handlers[4] = {};
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(Record), 1, &commands, &older, &handlers[0]), noErr);
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(Record), 1, &other, &unrelated, &handlers[1]), noErr);
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(PostFollowUp), 1, &commands, &log, &handlers[2]), noErr);
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(Record), 1, &commands, &declining, &handlers[3]), noErr);

  Post(1);
  Post(2);
  // Posting only queues: nothing may run before the main context is iterated.
  EXPECT_TRUE(log.empty());
  // Iterates without blocking until nothing is ready, which also delivers the event posted during
  // the loop.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(log, (std::vector<std::string>{"declining:1", "posted after 1", "older:1", "declining:2",
                                            "posted after 2", "older:2", "declining:100", "posted after 100",
                                            "older:100"}));
  for (EventHandlerRef handler : handlers) EXPECT_EQ(RemoveEventHandler(handler), noErr);
  EXPECT_EQ(RemoveEventHandler(handlers[0]), paramErr) << "already removed";
  log.clear();
  // With no handler left the event reaches nobody, but it must still be released, as the count
  // below checks.
  Post(3);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(CFLiveObjectCount(), 0) << "every delivered event was released";
}

// Removes another handler from inside a handler, as an owner does that frees
// the removed handler's data at once; then passes the event on.
struct Removal {
  std::vector<std::string>* log;
  // Filled in when the victim is installed, which has to happen before the event is delivered.
  EventHandlerRef victim;
  Delivery* victimData;
};

OSStatus RemoveAnother(EventHandlerCallRef, EventRef, void* data) {
  auto* removal = static_cast<Removal*>(data);
  removal->log->push_back(RemoveEventHandler(removal->victim) == noErr ? "removed" : "not removed");
  // If the victim still ran, Record would log "freed:5" after "removed".
  removal->victimData->name = "freed";  // what a call after the removal would see
  // Passing the event on is what gives the removed handler its chance to be called wrongly.
  return eventNotHandledErr;
}

TEST(CarbonEvents, AHandlerRemovedDuringADeliveryIsNotCalledAfterItsRemoval) {
  std::vector<std::string> log;
  const EventTypeSpec commands = {kEventClassCommand, kEventCommandProcess};
  Delivery older{&log, "older", noErr};
  Removal removal{&log, nullptr, &older};
  EventHandlerRef remover = nullptr;
  // Installed first, so that the newer remover runs before it.
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(Record), 1, &commands, &older, &removal.victim), noErr);
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(RemoveAnother), 1, &commands, &removal, &remover),
            noErr);
  Post(5);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(log, std::vector<std::string>{"removed"}) << "the removed handler ran after its removal returned";
  EXPECT_EQ(RemoveEventHandler(remover), noErr);
  EXPECT_EQ(RemoveEventHandler(removal.victim), paramErr) << "already removed";
  EXPECT_EQ(CFLiveObjectCount(), 0);
}

// A handler whose call another thread watches: it says when it has begun,
// waits a little (so that a removal that did not wait would come back
// first), and notes its end.
struct WatchedCall {
  // Guards both flags, which the handler sets on the main thread and the remover reads on its own.
  std::mutex lock;
  std::condition_variable changed;
  bool begun = false;
  bool ended = false;
};

// Holds the lock only while setting a flag, never during the sleep, so that the remover can wake
// and start its removal while the call is still under way.
OSStatus RunWatched(EventHandlerCallRef, EventRef, void* data) {
  auto* call = static_cast<WatchedCall*>(data);
  {
    std::lock_guard<std::mutex> guard(call->lock);
    call->begun = true;
  }
  call->changed.notify_all();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard<std::mutex> guard(call->lock);
  call->ended = true;
  return noErr;
}

TEST(CarbonEvents, ARemovalFromAnotherThreadReturnsOnlyAfterTheCallUnderWayEnds) {
  const EventTypeSpec commands = {kEventClassCommand, kEventCommandProcess};
  WatchedCall call;
  EventHandlerRef handler = nullptr;
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(RunWatched), 1, &commands, &call, &handler), noErr);
  bool endedWhenRemoved = false;
  OSStatus removed = paramErr;
  std::thread remover([&] {
    {
      std::unique_lock<std::mutex> guard(call.lock);
      // The condition also covers a call that began before this wait, whose notification would
      // otherwise be missed.
      call.changed.wait(guard, [&] { return call.begun; });
    }
    // The lock is already released here: the handler needs it to note its end, so a removal that
    // waits for the handler while holding it would never return.
    removed = RemoveEventHandler(handler);
    std::lock_guard<std::mutex> guard(call.lock);
    endedWhenRemoved = call.ended;  // what the owner would see before freeing the data
  });
  Post(7);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // Joining comes before the results are read, since removed and endedWhenRemoved are plain
  // variables written by the other thread.
  remover.join();
  EXPECT_EQ(removed, noErr);
  EXPECT_TRUE(endedWhenRemoved) << "the removal returned while the handler still ran";
  EXPECT_EQ(CFLiveObjectCount(), 0);
}

}  // namespace
