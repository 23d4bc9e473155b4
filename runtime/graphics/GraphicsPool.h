// Freed large pixel buffers kept warm for reuse, so that a program making
// and dropping bitmaps of similar sizes (a page viewer, a thumbnailer, the
// kit's grey and sized copies) reuses memory it has touched instead of
// faulting in fresh pages. Bounded in bytes (VGSSetPixelPoolLimit), shared by
// every thread, and emptied when the graphics runtime's last object goes, so
// that a host that has released everything holds nothing.
#pragma once

#include <cstddef>

namespace vgs_local {

// The process-wide pool. Blocks are mappings of whole huge pages
// (vos_pixels::IsMapped sizes), handed in and out with their reserved size.
namespace pixel_pool {

// At most this many blocks are kept, whatever the byte limit.
inline constexpr size_t kMostBlocks = 64;

// A kept block of at least `reserved` bytes and at most a quarter more, the
// smallest there is; its size in *taken. Null when none fits.
void* Take(size_t reserved, size_t* taken);
// Keeps the block (evicting the oldest ones to stay within the limit) or,
// when it cannot be kept, unmaps it.
void Give(void* block, size_t reserved);
// The byte limit; lowering it unmaps what is above it at once.
void SetLimit(size_t bytes);
size_t Limit();
// The bytes the pool holds now.
size_t HeldBytes();
// Unmaps every kept block.
void Empty();

}  // namespace pixel_pool

// A base of every object of the graphics runtime: counts them, and empties
// the pool when the last one goes (after its own buffers were given back,
// as a base is destroyed after the members).
class PoolUser {
 protected:
  PoolUser() noexcept;
  ~PoolUser();
};

// Whether any object of the graphics runtime is alive: buffers given back
// while none is are unmapped at once.
bool AnyPoolUserAlive();

}  // namespace vgs_local
