// Thread services: the thread factory, the thread manager, threads and
// recursive locks.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "runtime/VOSThreads.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

namespace {

// Holds just a number taken at creation; it neither controls the thread nor keeps it running.
class LocalThread final : public RefCounted<VOSThread> {
 public:
  explicit LocalThread(uint64_t identifier) : identifier_(identifier) {}
  uint64_t GetIdentifier() const override { return identifier_; }

 private:
  const uint64_t identifier_;
};

class LocalThreadSync final : public RefCounted<VOSThreadSync> {
 public:
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }

 private:
  // The owning thread may lock again without blocking, but must call Unlock once for each Lock
  // before another thread can enter.
  std::recursive_mutex mutex_;
};

class LocalThreadExchange final : public RefCounted<VOSThreadExchange> {};

class LocalThreadFactory final : public RefCounted<VOSThreadFactory, &VOS_THREAD_FACTORY_GUID> {
 public:
  bool CreateThreadExchange(VOSThreadExchange** result) override {
    return HandOut<VOSThreadExchange>(new LocalThreadExchange(), result);
  }
  bool CreateThreadSync(VOSThreadSync** result) override {
    return HandOut<VOSThreadSync>(new LocalThreadSync(), result);
  }
};

class LocalThreadManager final : public RefCounted<VOSThreadManager, &VOS_THREAD_MANAGER_GUID> {
 public:
  void Sleep(uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  void Yield(unsigned char flag) override {
    // A nonzero flag gives up the processor for at least a millisecond, whereas sched_yield may
    // return at once when no other thread is ready to run.
    if (flag)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      sched_yield();
  }
  bool GetCurrentThread(VOSThread** result) override {
    // Each call makes a new object, so two calls on one thread give different objects with equal
    // identifiers: compare identifiers, not pointers. The kernel may reuse a number after its
    // thread ends.
    return HandOut<VOSThread>(new LocalThread(static_cast<uint64_t>(::gettid())), result);
  }
};

}  // namespace

VOSInterface* NewThreadFactory() { return new LocalThreadFactory(); }
VOSInterface* NewThreadManager() { return new LocalThreadManager(); }

}  // namespace vos_local
