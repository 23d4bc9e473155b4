// Thread services: the thread factory, the thread manager, threads, locks
// and the thread exchange.
#pragma once

#include "runtime/VOSInterface.h"

// A thread known to the runtime.
class VOSThread : public VOSInterface {
 public:
  // The operating system's identifier of the thread.
  virtual uint64_t GetIdentifier() const = 0;
};

// A lock. This runtime's locks are recursive mutexes: the thread holding
// one may lock it again and must unlock it as many times.
class VOSThreadSync : public VOSInterface {
 public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// The runtime's exchange point between threads; the kit only holds it.
class VOSThreadExchange : public VOSInterface {};

class VOSThreadFactory : public VOSInterface {
 public:
  virtual bool CreateThreadExchange(VOSThreadExchange** result) = 0;
  // A new, unlocked lock.
  virtual bool CreateThreadSync(VOSThreadSync** result) = 0;
};

class VOSThreadManager : public VOSInterface {
 public:
  // Suspends the calling thread for at least the given time.
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Gives up the processor; a non-zero flag also sleeps for 1 ms so that
  // lower-priority threads get a turn.
  virtual void Yield(unsigned char flag) = 0;
  // The calling thread (a new reference, the caller's).
  virtual bool GetCurrentThread(VOSThread** result) = 0;
};
