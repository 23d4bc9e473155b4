// Kit-internal: a heap buffer of pixel words that faults little. A large
// buffer is 2 MiB-aligned and advised for transparent huge pages, so that
// its first touch costs one fault per 2 MiB instead of one per 4 KiB page
// (for 64 MiB that is most of the cost of converting it).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "runtime/VOSTypes.h"

class VDKPixelBuffer {
 public:
  // Room for `count` words, not initialised; empty() when it cannot be had.
  explicit VDKPixelBuffer(size_t count) : count_(count) {
    if (count > SIZE_MAX / sizeof(VOSCOLOR) - kHugePage) return;
    const size_t bytes = count * sizeof(VOSCOLOR);
    if (bytes < kHugePage) {
      words_.reset(static_cast<VOSCOLOR*>(std::malloc(bytes ? bytes : 1)));
      return;
    }
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    words_.reset(static_cast<VOSCOLOR*>(std::aligned_alloc(kHugePage, rounded)));
    if (words_) ::madvise(words_.get(), rounded, MADV_HUGEPAGE);  // advice only: may be refused
  }

  bool empty() const { return !words_; }
  VOSCOLOR* data() const { return words_.get(); }
  size_t size() const { return count_; }

 private:
  static constexpr size_t kHugePage = size_t{2} << 20;
  struct Free {
    void operator()(VOSCOLOR* words) const { std::free(words); }
  };
  std::unique_ptr<VOSCOLOR, Free> words_;
  size_t count_;
};
