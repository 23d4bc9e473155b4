// The shared allocation policy for large pixel buffers and the graphics
// runtime's pool of freed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "runtime/VOSPixelMemory.h"
#include "runtime/graphics/GraphicsPixels.h"
#include "runtime/graphics/GraphicsPool.h"
#include "tests/runtime/graphics/GraphicsTesting.h"

namespace vgs_test {
namespace {

using vgs_local::PixelBuffer;
namespace pixel_pool = vgs_local::pixel_pool;

using vos_pixels::PixelFill;
using vos_pixels::PixelWords;

// Tests pixel memory at two levels: PixelWords allocations on their own, then the pool that keeps
// freed PixelBuffer blocks for later requests. A buffer gives its block back when it is freed or
// destroyed, so the pool tests let buffers go out of scope and then look at HeldBytes or compare
// data addresses to see what was kept and reused. The pool and its limit are shared state, which
// is why the fixture empties the one and restores the other around each test.
bool AllZero(const PixelWords& words) {
  return std::all_of(words.data(), words.data() + words.size(), [](VOSCOLOR w) { return w == 0; });
}

TEST(PixelMemoryTest, LargeBuffersStartOnHugePagesAndZeroOnlyWhenAsked) {
  struct Case {
    size_t words;
    bool mapped;  // whether it is its own huge-page aligned mapping
  };
  const Case cases[] = {
      {1, false},                                          // the heap
      {vos_pixels::kMappedFromBytes / 4 - 1, false},       // just below the threshold
      {vos_pixels::kMappedFromBytes / 4, true},            // from the threshold up
      {size_t{4096} * 4096 + 3, true},                     // not whole huge pages
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vos_pixels::IsMapped(c.words * 4), c.mapped) << c.words;
    PixelWords zeroed(c.words, PixelFill::kZero);
    ASSERT_FALSE(zeroed.empty()) << c.words;
    EXPECT_EQ(zeroed.size(), c.words);
    EXPECT_TRUE(AllZero(zeroed)) << c.words;
    if (c.mapped) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(zeroed.data()) % vos_pixels::kHugePageBytes, 0u) << c.words;
    }
    PixelWords undefined(c.words);
    ASSERT_FALSE(undefined.empty());
    undefined.data()[c.words - 1] = 0xFFFFFFFFu;  // writable to its last word
  }
  // Sizes are rounded up to whole huge pages, so one byte over a page reserves two.
  EXPECT_EQ(vos_pixels::ReservedBytes(vos_pixels::kHugePageBytes + 1), 2 * vos_pixels::kHugePageBytes);
}

TEST(PixelMemoryTest, NoWordsIsNotEmptyAndTooManyIs) {
  EXPECT_FALSE(PixelWords(0).empty()) << "empty() tells a failed allocation";
  // Four bytes a word would overflow size_t here, so the size has to be refused before the
  // multiplication wraps.
  EXPECT_TRUE(PixelWords(SIZE_MAX / 2).empty());
  // This byte count, about SIZE_MAX / 2, still fits size_t, so it is the allocation itself that
  // has to fail.
  EXPECT_TRUE(PixelWords(SIZE_MAX / 8).empty()) << "more than the address space";
  PixelWords moved(16, PixelFill::kZero);
  PixelWords target(std::move(moved));
  EXPECT_EQ(target.size(), 16u);
  EXPECT_TRUE(AllZero(target));
}

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kFourMiBWords = 4 * kMiB / 4;

// Runs with a graphics runtime alive (the fixture's root and factory), an
// empty pool, and gives the pool its default limit back at the end.
class PixelPoolTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Blocks left by an earlier test would otherwise count in HeldBytes and could be handed out
    // here.
    pixel_pool::Empty();
  }
  void TearDown() override {
    VGSSetPixelPoolLimit(VGS_DEFAULT_PIXEL_POOL_BYTES);
    GraphicsTest::TearDown();
  }
  // The buffer is destroyed on return, which offers its block to the pool. The returned address is
  // good for comparing only, not for reading.
  static uint32_t* Freed(size_t words, PixelFill fill = PixelFill::kNone) {
    PixelBuffer buffer;
    EXPECT_TRUE(buffer.Allocate(words, fill));
    return buffer.data();
  }
};

TEST_F(PixelPoolTest, AFreedBlockIsHandedBackForTheSameOrASimilarSize) {
  constexpr size_t kTenMiBWords = 10 * kMiB / 4;
  PixelBuffer first;
  ASSERT_TRUE(first.Allocate(kTenMiBWords, PixelFill::kNone));
  uint32_t* const block = first.data();
  // Leaves a pattern in the block that the request for zeros at the end of the test has to clear.
  std::fill(block, block + kTenMiBWords, 0xDEADBEEFu);
  first.Free();
  EXPECT_EQ(pixel_pool::HeldBytes(), 10 * kMiB);

  struct Case {
    const char* what;
    size_t words;
    bool reused;
  };
  // A 10 MiB block leaves 2 MiB spare for an 8 MiB request, a quarter of what was asked, but 4 MiB
  // spare for a 6 MiB request, two thirds of it.
  const Case cases[] = {
      {"the same size", kTenMiBWords, true},
      {"a few words less, the same huge pages", kTenMiBWords - 100, true},
      {"8 MiB: a quarter more is still taken", 8 * kMiB / 4, true},
      {"6 MiB: too much would be wasted", 6 * kMiB / 4, false},
      {"more than the block holds", kTenMiBWords + 1, false},
      {"below the mapping threshold: the heap", 1024, false},
  };
  // Each buffer is freed at the end of its round, so a reused block is back in the pool before the
  // next case asks.
  for (const Case& c : cases) {
    PixelBuffer again;
    ASSERT_TRUE(again.Allocate(c.words, PixelFill::kNone));
    EXPECT_EQ(again.data() == block, c.reused) << c.what;
  }
  // Asked for zeros, a reused block is cleared.
  PixelBuffer zeroed;
  ASSERT_TRUE(zeroed.Allocate(kTenMiBWords, PixelFill::kZero));
  // An assertion, because the block may be read below only if this buffer now owns it.
  ASSERT_EQ(zeroed.data(), block);
  EXPECT_TRUE(std::all_of(block, block + kTenMiBWords, [](uint32_t w) { return w == 0; }));
}

TEST_F(PixelPoolTest, WhatStartsTransparentStaysSoOnReusedBlocks) {
  // Returns a 10 MiB block full of non-zero words to the pool. The contexts and bitmaps below need
  // 2048 x 1280 x 4 bytes, exactly 10 MiB, so they are candidates for that very block.
  const auto dirty = [] {
    PixelBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(10 * kMiB / 4, PixelFill::kNone));
    std::fill(buffer.data(), buffer.data() + buffer.size(), 0xDEADBEEFu);
  };
  const auto transparent = [](const Pixels& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](VOSCOLOR p) { return p == 0; });
  };
  dirty();
  EXPECT_TRUE(transparent(PixelsOf(Context(2048, 1280).get()))) << "a new context";
  // The context above has cleared the block, so it must be soiled again before the bitmap is
  // tried.
  dirty();
  VOSPtr<VGSBitmapImage> blank;
  ASSERT_TRUE(factory_->CreateBitmapImage(2048, 1280, nullptr, blank.put()));
  EXPECT_TRUE(transparent(PixelsOf(blank.get()))) << "a bitmap made without pixels";
}

TEST_F(PixelPoolTest, TheLimitHoldsAndZeroTurnsKeepingOff) {
  VGSSetPixelPoolLimit(12 * kMiB);
  {
    // All five buffers are alive together, so they are five separate blocks, 20 MiB in all, when
    // the scope ends; allocated one after another they could share one block.
    std::vector<PixelBuffer> buffers(5);
    for (PixelBuffer& b : buffers) ASSERT_TRUE(b.Allocate(kFourMiBWords, PixelFill::kNone));
  }
  EXPECT_EQ(pixel_pool::HeldBytes(), 12 * kMiB) << "three of five 4 MiB blocks kept";
  Freed(16 * kMiB / 4);
  EXPECT_LE(pixel_pool::HeldBytes(), 12 * kMiB) << "a block above the limit is not kept";

  VGSSetPixelPoolLimit(6 * kMiB);
  // Only one whole 4 MiB block fits under 6 MiB, so two of the three are given back.
  EXPECT_EQ(pixel_pool::HeldBytes(), 4 * kMiB) << "lowering the limit gives back at once";
  VGSSetPixelPoolLimit(0);
  EXPECT_EQ(pixel_pool::HeldBytes(), 0u);
  Freed(kFourMiBWords);
  EXPECT_EQ(pixel_pool::HeldBytes(), 0u) << "0 keeps nothing";
}

TEST_F(PixelPoolTest, ReleasingTheRuntimesLastObjectEmptiesThePool) {
  // Bitmaps made and dropped through the factory leave warm blocks behind.
  for (int i = 0; i < 3; ++i) {
    VOSPtr<VGSGraphics> graphics = Context(2048, 1024);
    ASSERT_TRUE(graphics->FillRect({0, 0, 2048, 1024}, 0xFF336699));
    EXPECT_EQ(PixelsOf(graphics.get())[5], 0xFF336699u);
  }
  EXPECT_GT(pixel_pool::HeldBytes(), 0u);
  // The pool lives as long as any runtime object does, so dropping the factory alone must not
  // empty it.
  factory_.reset();
  EXPECT_GT(pixel_pool::HeldBytes(), 0u) << "the services registered with the root remain";
  streams_.reset();
  root_.reset();
  EXPECT_EQ(pixel_pool::HeldBytes(), 0u);
  EXPECT_FALSE(vgs_local::AnyPoolUserAlive());
  Freed(kFourMiBWords);
  EXPECT_EQ(pixel_pool::HeldBytes(), 0u) << "nothing is kept while no object is alive";
}

TEST_F(PixelPoolTest, ThreadsShareThePoolWithoutHandingOneBlockTwice) {
  VGSSetPixelPoolLimit(24 * kMiB);
  constexpr int kThreads = 4, kRounds = 150;
  std::vector<std::thread> threads;
  std::vector<int> damaged(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &damaged] {
      std::mt19937 random(t);
      for (int round = 0; round < kRounds; ++round) {
        PixelBuffer buffer;
        // Between 2 and 6 MiB plus up to 999 words, so requests often differ slightly in size and
        // can still compete for the same blocks.
        const size_t words = (2 + random() % 5) * kMiB / 4 + random() % 1000;
        if (!buffer.Allocate(words, PixelFill::kNone)) continue;
        // Unique to thread and round: thread 3 in round 7 writes 0x30007. A second owner of the
        // block would overwrite it with another value.
        const uint32_t mark = uint32_t(t) << 16 | uint32_t(round);
        // A step of 1021 words is 4084 bytes, just under a 4 KiB page, so the marks spread over
        // the whole block cheaply.
        for (size_t i = 0; i < words; i += 1021) buffer.data()[i] = mark;
        std::this_thread::yield();
        // Each thread counts in its own element, so no lock is needed, and the main thread reads
        // the counts only after joining.
        for (size_t i = 0; i < words; i += 1021) damaged[t] += buffer.data()[i] != mark;
        // Rounds 0 and 100 set 8 MiB and round 50 sets 24 MiB, so the limit moves while other
        // threads allocate and free.
        if (round % 50 == 0) VGSSetPixelPoolLimit(round % 100 ? 24 * kMiB : 8 * kMiB);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "thread " << t;
  // Which thread set the limit last depends on timing, so the check asks for the current one.
  EXPECT_LE(pixel_pool::HeldBytes(), pixel_pool::Limit());
}

}  // namespace
}  // namespace vgs_test
