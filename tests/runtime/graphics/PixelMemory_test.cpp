// The shared allocation policy for large pixel buffers and the graphics
// runtime's pool of freed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "runtime/VOSPixelMemory.h"

namespace {

using vos_pixels::PixelFill;
using vos_pixels::PixelWords;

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
  EXPECT_EQ(vos_pixels::ReservedBytes(vos_pixels::kHugePageBytes + 1), 2 * vos_pixels::kHugePageBytes);
}

TEST(PixelMemoryTest, NoWordsIsNotEmptyAndTooManyIs) {
  EXPECT_FALSE(PixelWords(0).empty()) << "empty() tells a failed allocation";
  EXPECT_TRUE(PixelWords(SIZE_MAX / 2).empty());
  EXPECT_TRUE(PixelWords(SIZE_MAX / 8).empty()) << "more than the address space";
  PixelWords moved(16, PixelFill::kZero);
  PixelWords target(std::move(moved));
  EXPECT_EQ(target.size(), 16u);
  EXPECT_TRUE(AllZero(target));
}

}  // namespace
