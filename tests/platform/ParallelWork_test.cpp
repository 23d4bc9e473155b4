#include "platform/ParallelWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

TEST(ParallelWork, CallsEveryIndexExactlyOnceBeforeReturning) {
  const std::size_t counts[] = {0, 1, 5, 1000};
  const std::size_t threadLimits[] = {0, 1, 3, 64};  // 0 still runs on the calling thread
  for (std::size_t count : counts) {
    for (std::size_t limit : threadLimits) {
      SCOPED_TRACE(testing::Message() << count << " calls on up to " << limit << " threads");
      auto calls = std::make_unique<std::atomic<int>[]>(count);
      ForEachIndexInParallel(count, limit, [&](std::size_t i) { calls[i].fetch_add(1); });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "index " << i;
    }
  }
}

TEST(ParallelWork, SharesTheWorkWhenThereIsEnoughOfIt) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: nothing to share";
  // Each call waits until a second thread has taken a call too, so a run on
  // the calling thread alone would never finish its first call.
  std::atomic<int> running{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  ForEachIndexInParallel(16, 2, [&](std::size_t i) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    running.fetch_add(1);
    if (i < 2) {
      while (running.load() < 2) std::this_thread::yield();
    }
  });
  EXPECT_EQ(threads.size(), 2u) << "the limit, and no fewer";
}

}  // namespace

namespace {

// Notes the thread that destroys it, into a shared record.
class DestructionRecord {
 public:
  struct Log {
    std::mutex mutex;
    std::multiset<std::thread::id> threads;
  };
  explicit DestructionRecord(Log* log) : log_(log) {}
  DestructionRecord(DestructionRecord&& other) noexcept : log_(std::exchange(other.log_, nullptr)) {}
  DestructionRecord& operator=(DestructionRecord&&) = delete;
  ~DestructionRecord() {
    if (!log_) return;  // moved from
    const std::lock_guard<std::mutex> lock(log_->mutex);
    log_->threads.insert(std::this_thread::get_id());
  }

 private:
  Log* log_;
};

TEST(BackgroundDisposal, DestroysEveryValueOffTheCallersThreadBeforeItGoes) {
  struct Case {
    std::size_t threads, limit, values;
  };
  for (const Case c : {Case{1, 1, 50}, Case{4, 3, 500}, Case{2, 1000, 10}}) {
    SCOPED_TRACE(testing::Message() << c.values << " values, " << c.threads << " threads, limit " << c.limit);
    DestructionRecord::Log log;
    {
      BackgroundDisposal<DestructionRecord> disposal(c.threads, c.limit);
      for (std::size_t i = 0; i < c.values; ++i) disposal.Hand(DestructionRecord(&log));
    }
    EXPECT_EQ(log.threads.size(), c.values);
    EXPECT_EQ(log.threads.count(std::this_thread::get_id()), 0u);
  }
}

TEST(BackgroundDisposal, WithoutThreadsTheCallerDestroysAtOnce) {
  DestructionRecord::Log log;
  BackgroundDisposal<DestructionRecord> disposal(0, 4);
  disposal.Hand(DestructionRecord(&log));
  EXPECT_EQ(log.threads.count(std::this_thread::get_id()), 1u);
}

// Hand waits while `limit` values are pending: a destruction that cannot end
// yet keeps the second value from being taken while the first is pending.
TEST(BackgroundDisposal, HandWaitsWhileTheLimitIsReached) {
  std::atomic<bool> release{false};
  std::atomic<int> destroyed{0};
  struct Blocking {
    std::atomic<bool>* release;
    std::atomic<int>* destroyed;
    Blocking(std::atomic<bool>* r, std::atomic<int>* d) : release(r), destroyed(d) {}
    Blocking(Blocking&& other) noexcept
        : release(std::exchange(other.release, nullptr)), destroyed(other.destroyed) {}
    ~Blocking() {
      if (!release) return;
      while (!release->load()) std::this_thread::yield();
      destroyed->fetch_add(1);
    }
  };
  std::atomic<int> handed{0};
  {
    BackgroundDisposal<Blocking> disposal(1, 1);
    std::thread caller([&] {
      for (int i = 0; i < 3; ++i) {
        disposal.Hand(Blocking(&release, &destroyed));
        handed.fetch_add(1);
      }
    });
    // The thread takes the first and blocks in it; the second waits in the
    // queue; the third Hand must wait for room, however long it is given.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (handed.load() < 2 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(handed.load(), 2);
    EXPECT_EQ(destroyed.load(), 0);
    release = true;
    caller.join();
  }
  EXPECT_EQ(destroyed.load(), 3);
}

}  // namespace
