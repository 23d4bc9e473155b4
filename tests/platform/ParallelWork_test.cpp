#include "platform/ParallelWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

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
