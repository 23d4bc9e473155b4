#include "platform/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Below this many calls per thread, starting a thread costs more than it saves.
constexpr std::size_t kMinimumCallsPerThread = 4;

std::size_t ThreadsFor(std::size_t count, std::size_t maxThreads) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t useful = std::max<std::size_t>(1, count / kMinimumCallsPerThread);
  return std::max<std::size_t>(1, std::min({maxThreads, cores, useful}));
}

}  // namespace

void ForEachIndexInParallel(std::size_t count, std::size_t maxThreads,
                            const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::jthread> helpers;
  const std::size_t threads = ThreadsFor(count, maxThreads);
  for (std::size_t started = 1; started < threads; ++started) {
    try {
      helpers.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // out of threads: the ones started finish the work
    }
  }
  drain();
}  // the helpers join here
