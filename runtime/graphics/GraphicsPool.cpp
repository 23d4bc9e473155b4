#include "runtime/graphics/GraphicsPool.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <mutex>

#include "runtime/VGSLocalGraphics.h"

namespace vgs_local {

namespace {

struct Block {
  void* memory;
  size_t bytes;
};

// Immortal: constant-initialised and trivially destructible, so that objects
// released by static destructors at exit can still give their buffers back.
struct Pool {
  std::mutex lock;
  std::array<Block, pixel_pool::kMostBlocks> blocks{};  // oldest first
  size_t count = 0;
  size_t held = 0;
};
constinit Pool g_pool;
constinit std::atomic<size_t> g_limit{VGS_DEFAULT_PIXEL_POOL_BYTES};
constinit std::atomic<long> g_poolUsers{0};

// Blocks taken out under the lock, unmapped after it (munmap is slow).
struct Evicted {
  std::array<Block, pixel_pool::kMostBlocks + 1> blocks{};
  size_t count = 0;
  ~Evicted() {
    for (size_t i = 0; i < count; ++i) munmap(blocks[i].memory, blocks[i].bytes);
  }
};

// Removes blocks, oldest first, until one more of `bytes` fits both the
// byte limit and the block count (with `bytes` 0 and no block to come:
// until the held bytes fit the limit). Under the lock.
void EvictFor(size_t bytes, size_t limit, Evicted& evicted) {
  const size_t incoming = bytes ? 1 : 0;
  size_t drop = 0;
  const auto fits = [&] {
    return g_pool.held <= limit && limit - g_pool.held >= bytes &&
           g_pool.count - drop + incoming <= g_pool.blocks.size();
  };
  while (drop < g_pool.count && !fits()) {
    g_pool.held -= g_pool.blocks[drop].bytes;
    evicted.blocks[evicted.count++] = g_pool.blocks[drop++];
  }
  for (size_t i = drop; i < g_pool.count; ++i) g_pool.blocks[i - drop] = g_pool.blocks[i];
  g_pool.count -= drop;
}

}  // namespace

namespace pixel_pool {

void* Take(size_t reserved, size_t* taken) {
  std::lock_guard<std::mutex> hold(g_pool.lock);
  size_t best = g_pool.count;
  for (size_t i = 0; i < g_pool.count; ++i) {
    const size_t bytes = g_pool.blocks[i].bytes;
    if (bytes >= reserved && bytes - reserved <= reserved / 4 &&
        (best == g_pool.count || bytes < g_pool.blocks[best].bytes))
      best = i;
  }
  if (best == g_pool.count) return nullptr;
  const Block block = g_pool.blocks[best];
  for (size_t i = best + 1; i < g_pool.count; ++i) g_pool.blocks[i - 1] = g_pool.blocks[i];
  --g_pool.count;
  g_pool.held -= block.bytes;
  *taken = block.bytes;
  return block.memory;
}

void Give(void* block, size_t reserved) {
  Evicted evicted;
  const size_t limit = g_limit.load(std::memory_order_relaxed);
  if (reserved > limit || !AnyPoolUserAlive()) {
    evicted.blocks[evicted.count++] = Block{block, reserved};
    return;
  }
  std::lock_guard<std::mutex> hold(g_pool.lock);
  EvictFor(reserved, limit, evicted);
  g_pool.blocks[g_pool.count++] = Block{block, reserved};
  g_pool.held += reserved;
}

void SetLimit(size_t bytes) {
  g_limit.store(bytes, std::memory_order_relaxed);
  Evicted evicted;
  std::lock_guard<std::mutex> hold(g_pool.lock);
  EvictFor(0, bytes, evicted);
}

size_t Limit() { return g_limit.load(std::memory_order_relaxed); }

size_t HeldBytes() {
  std::lock_guard<std::mutex> hold(g_pool.lock);
  return g_pool.held;
}

void Empty() {
  Evicted evicted;
  std::lock_guard<std::mutex> hold(g_pool.lock);
  for (size_t i = 0; i < g_pool.count; ++i) evicted.blocks[evicted.count++] = g_pool.blocks[i];
  g_pool.count = 0;
  g_pool.held = 0;
}

}  // namespace pixel_pool

PoolUser::PoolUser() noexcept { g_poolUsers.fetch_add(1, std::memory_order_relaxed); }

PoolUser::~PoolUser() {
  if (g_poolUsers.fetch_sub(1, std::memory_order_acq_rel) == 1) pixel_pool::Empty();
}

bool AnyPoolUserAlive() { return g_poolUsers.load(std::memory_order_acquire) > 0; }

}  // namespace vgs_local

void VGSSetPixelPoolLimit(size_t bytes) { vgs_local::pixel_pool::SetLimit(bytes); }
