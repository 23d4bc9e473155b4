// For runtime implementations only (the kit never uses it): the heap blocks
// of small runtime objects, kept on a free list per thread for reuse.
//
// Runtime objects come and go by the million: a text split into tokens makes
// a string for each and drops them all with the array. Given millions of
// small blocks back at once, the C library's allocator merges them as soon
// as a large block is asked for or given back, and splits them again for the
// next objects; most of the time of such a split went there. A block kept
// here is handed out again as it is.
//
// Every block is a block of the global heap of its class's size, so any
// thread may give back a block any other thread took, to its own list. Each
// thread's list holds at most kMostKeptBytes; when the thread ends, its
// blocks go back to the heap (so that nothing is left over for a leak check
// at exit), and blocks given back after that go straight there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VOS_SMALL_BLOCKS_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define VOS_SMALL_BLOCKS_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define VOS_SMALL_BLOCKS_POISON(block, size) static_cast<void>(0)
#define VOS_SMALL_BLOCKS_UNPOISON(block, size) static_cast<void>(0)
#endif

namespace vos_impl {

class SmallBlocks {
 public:
  // Blocks of up to kLargest bytes, in classes of kGranule bytes; larger ones
  // come from the heap and go back to it.
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kLargest = 256;
  static constexpr std::size_t kMostKeptBytes = std::size_t{64} << 20;

  // A block of at least `size` bytes, aligned as ::operator new aligns.
  static void* Take(std::size_t size) {
    if (size > kLargest || size == 0) return ::operator new(size);
    const std::size_t sizeClass = ClassOf(size);
    Cache& cache = t_cache;
    FreeBlock* block = cache.heads[sizeClass];
    if (block == nullptr) return ::operator new(BytesOf(sizeClass));
    VOS_SMALL_BLOCKS_UNPOISON(block, BytesOf(sizeClass));
    cache.heads[sizeClass] = block->next;
    cache.keptBytes -= BytesOf(sizeClass);
    block->~FreeBlock();
    return block;
  }

  // Takes back a block from Take(size), with the same size.
  static void Give(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size > kLargest || size == 0) {
      ::operator delete(block);
      return;
    }
    const std::size_t sizeClass = ClassOf(size);
    Cache& cache = t_cache;
    if (cache.keptBytes + BytesOf(sizeClass) > kMostKeptBytes || !cache.IsOpen()) {
      ::operator delete(block);
      return;
    }
    cache.heads[sizeClass] = new (block) FreeBlock{cache.heads[sizeClass]};
    cache.keptBytes += BytesOf(sizeClass);
    VOS_SMALL_BLOCKS_POISON(block, BytesOf(sizeClass));
  }

 private:
  static constexpr std::size_t kClasses = kLargest / kGranule;

  struct FreeBlock {
    FreeBlock* next;
  };

  // Trivially destructible, so that it stays usable, empty and closed, while
  // objects are released after the thread's own clean-up has run.
  struct Cache {
    FreeBlock* heads[kClasses];
    std::size_t keptBytes;
    bool flushRegistered;
    bool closed;

    // Whether blocks may be kept; the first time, arranges for them to go
    // back to the heap when the thread ends.
    bool IsOpen() {
      if (!flushRegistered) RegisterFlush();
      return !closed;
    }

    void GiveAllBack() noexcept {
      closed = true;
      for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
        while (FreeBlock* block = heads[sizeClass]) {
          VOS_SMALL_BLOCKS_UNPOISON(block, BytesOf(sizeClass));
          heads[sizeClass] = block->next;
          ::operator delete(block);
        }
      }
      keptBytes = 0;
    }
  };

  struct Flush {
    ~Flush() { t_cache.GiveAllBack(); }
  };

  static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGranule; }
  static std::size_t BytesOf(std::size_t sizeClass) { return (sizeClass + 1) * kGranule; }

  static bool RegisterFlush() {
    t_cache.flushRegistered = true;
    static_cast<void>(&t_flush);  // the first use registers its destructor
    return true;
  }

  static inline thread_local constinit Cache t_cache{};
  static inline thread_local Flush t_flush;
  // The main thread's arrangement is made at start: at exit its thread's
  // clean-up runs before static destructors, which may release objects, so
  // one made only then would never run and leave the blocks behind.
  static inline const bool s_mainThreadFlushRegistered = RegisterFlush();
};

}  // namespace vos_impl

#undef VOS_SMALL_BLOCKS_POISON
#undef VOS_SMALL_BLOCKS_UNPOISON
