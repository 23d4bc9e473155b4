// Spreading independent pieces of work over a few threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Calls work(i) for every i in [0, count), on up to `maxThreads` threads (the
// calling thread among them, and never more than the machine has cores), and
// returns when every call has returned. Calls for different indices may run
// at the same time. When no further thread can be started, the ones running
// share the rest.
void ForEachIndexInParallel(std::size_t count, std::size_t maxThreads,
                            const std::function<void(std::size_t)>& work);

// Destroys the values handed to it on a few background threads, so that a
// costly destruction (closing the last descriptor of a replaced file, when
// the file system frees its blocks and waits for the device to discard them)
// does not hold up the caller, and several such waits overlap. At most
// `limit` values wait at a time: Hand blocks while that many do. The
// destructor returns once every value handed over is destroyed. Without
// threads (none could be started) Hand destroys the value itself.
template <class T>
class BackgroundDisposal {
 public:
  BackgroundDisposal(std::size_t threads, std::size_t limit) : limit_(std::max<std::size_t>(1, limit)) {
    for (std::size_t i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { Drain(); });
      } catch (const std::system_error&) {
        break;  // the ones started do the work
      } catch (...) {
        // The threads started are joined as the members go: let them end.
        Close();
        throw;
      }
    }
  }
  ~BackgroundDisposal() {
    Close();
    threads_.clear();  // joins, after the queue is empty
  }
  BackgroundDisposal(const BackgroundDisposal&) = delete;
  BackgroundDisposal& operator=(const BackgroundDisposal&) = delete;

  void Hand(T&& value) {
    if (threads_.empty()) {
      const T gone = std::move(value);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return pending_.size() < limit_; });
    pending_.push_back(std::move(value));
    lock.unlock();
    waiting_.notify_one();
  }

 private:
  // Tells the threads to end once the queue is empty.
  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    waiting_.notify_all();
  }
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      waiting_.wait(lock, [this] { return closing_ || !pending_.empty(); });
      if (pending_.empty()) return;  // closing, nothing left
      {
        const T value = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        room_.notify_one();
      }  // destroyed here, outside the lock
      lock.lock();
    }
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable waiting_, room_;
  std::deque<T> pending_;
  bool closing_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};
