// The free lists behind small runtime objects: blocks of every size class
// and at its edges, reuse, and strings made, released and made again on
// several threads at once, each releasing strings another thread made.
// In the sanitizer build, a block left on a list when its thread ends is
// reported as a leak at exit.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/VOSSmallBlocks.h"
#include "tests/runtime/RuntimeTesting.h"

namespace {

using vos_impl::SmallBlocks;

TEST(SmallBlocks, EveryByteOfABlockIsUsableAndABlockGivenBackIsReused) {
  const std::size_t sizes[] = {1, 15, 16, 17, 31, 48, 100, 255, 256, 257, 1000};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* first = static_cast<unsigned char*>(SmallBlocks::Take(size));
    std::memset(first, 0xA5, size);
    auto* second = static_cast<unsigned char*>(SmallBlocks::Take(size));
    std::memset(second, 0x5A, size);
    EXPECT_NE(first, second);
    EXPECT_EQ(first[size - 1], 0xA5) << "blocks overlap";
    SmallBlocks::Give(first, size);
    auto* again = static_cast<unsigned char*>(SmallBlocks::Take(size));
    if (size <= SmallBlocks::kLargest) {
      EXPECT_EQ(again, first) << "the block given back comes first";
    }
    std::memset(again, 0x3C, size);
    SmallBlocks::Give(again, size);
    SmallBlocks::Give(second, size);
  }
}

using SmallBlocksTest = RuntimeTest;

std::wstring TextNumber(int thread, int n) {
  // Lengths from 0 to 99 characters: inline texts of every class, and texts
  // with a buffer of their own.
  std::wstring text(static_cast<std::size_t>(n % 100), static_cast<wchar_t>(L'a' + thread));
  if (!text.empty()) text.back() = static_cast<wchar_t>(L'0' + n % 10);
  return text;
}

// Each thread makes strings, then releases the ones its neighbour made and
// makes new ones in the blocks freed so, checking every text.
TEST_F(SmallBlocksTest, StringsMadeAndReleasedOnSeveralThreads) {
  constexpr int kThreads = 4;
  constexpr int kStrings = 20000;
  const long before = VOSLiveObjectCount();
  std::vector<std::vector<VOSPtr<VOSString>>> made(kThreads);
  const auto makeAll = [this](int thread, std::vector<VOSPtr<VOSString>>& strings) {
    for (int n = 0; n < kStrings; ++n) {
      strings.push_back(MakeString(TextNumber(thread, n).c_str()));
    }
  };
  const auto runOnAll = [](auto&& work) {
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) threads.emplace_back(work, thread);
    for (std::thread& thread : threads) thread.join();
  };
  runOnAll([&](int thread) { makeAll(thread, made[thread]); });
  std::vector<std::vector<VOSPtr<VOSString>>> remade(kThreads);
  std::vector<int> wrong(kThreads, 0);
  runOnAll([&](int thread) {
    made[(thread + 1) % kThreads].clear();
    makeAll(thread, remade[thread]);
    for (int n = 0; n < kStrings; ++n) {
      wrong[thread] += TextOf(remade[thread][n].get()) != TextNumber(thread, n);
    }
  });
  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(wrong[thread], 0) << "thread " << thread;
  }
  EXPECT_EQ(VOSLiveObjectCount(), before + kThreads * kStrings) << "the live-object count is exact";
  remade.clear();
}

}  // namespace
