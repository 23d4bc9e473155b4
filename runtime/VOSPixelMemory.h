// The one allocation policy for large pixel buffers, shared by the graphics
// runtime and the kit's work buffers (header-only, so that neither links
// the other for it).
//
// - A buffer of kMappedFromBytes or more is a mapping of its own, rounded
//   up to whole huge pages, starting on a 2 MiB boundary and advised for
//   transparent huge pages: its first touch faults once per 2 MiB instead
//   of once per 4 KiB page (for 64 MiB that costs more than converting it),
//   and freeing it gives the memory back to the system at once.
// - Smaller buffers come from the heap, where they are as cheap.
// - Nothing is zero-filled unless asked (PixelFill::kZero): most buffers are
//   written whole before they are read. A fresh mapping is zero already, so
//   asking costs nothing there.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/VOSTypes.h"

namespace vos_pixels {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;
// From one huge page up a buffer is mapped: below it a huge page cannot
// help, and the heap serves it as cheaply.
inline constexpr size_t kMappedFromBytes = kHugePageBytes;

enum class PixelFill : bool {
  kNone,  // contents undefined: the caller writes every byte before reading
  kZero,  // every byte 0 (transparent black)
};

inline bool IsMapped(size_t bytes) { return bytes >= kMappedFromBytes; }

// The bytes a buffer of `bytes` really takes: whole huge pages when mapped.
// 0 when that does not fit a size_t.
inline size_t ReservedBytes(size_t bytes) {
  if (!IsMapped(bytes)) return bytes;
  if (bytes > SIZE_MAX - kHugePageBytes * 2) return 0;
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// A mapping of `reserved` bytes (a multiple of kHugePageBytes) on a
// kHugePageBytes boundary, zero-filled by the kernel; null when refused.
// Maps one huge page more and gives back the ends.
inline void* MapHugePageAligned(size_t reserved) {
  const size_t padded = reserved + kHugePageBytes;
  void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + padded, wantedEnd = aligned + reserved;
  if (end > wantedEnd) ::munmap(reinterpret_cast<void*>(wantedEnd), end - wantedEnd);
  void* region = reinterpret_cast<void*>(aligned);
  ::madvise(region, reserved, MADV_HUGEPAGE);  // advice only: without it, small pages
  return region;
}

// Memory for `bytes` (at least 1 byte is taken for 0), by the policy above;
// null when it cannot be had. Give it back with FreePixelMemory and the same
// `bytes`.
inline void* AllocatePixelMemory(size_t bytes, PixelFill fill) {
  if (IsMapped(bytes)) {
    const size_t reserved = ReservedBytes(bytes);
    return reserved ? MapHugePageAligned(reserved) : nullptr;  // fresh mappings read as zero
  }
  const size_t taken = bytes ? bytes : 1;
  return fill == PixelFill::kZero ? std::calloc(taken, 1) : std::malloc(taken);
}

inline void FreePixelMemory(void* memory, size_t bytes) {
  if (!memory) return;
  if (IsMapped(bytes)) ::munmap(memory, ReservedBytes(bytes));
  else std::free(memory);
}

// An owned buffer of `count` pixel words by the policy above. empty() tells
// that the memory could not be had (a buffer of 0 words is not empty).
class PixelWords {
 public:
  explicit PixelWords(size_t count, PixelFill fill = PixelFill::kNone) : count_(count) {
    if (count <= SIZE_MAX / sizeof(VOSCOLOR))
      words_ = static_cast<VOSCOLOR*>(AllocatePixelMemory(Bytes(), fill));
  }
  PixelWords(const PixelWords&) = delete;
  PixelWords& operator=(const PixelWords&) = delete;
  PixelWords(PixelWords&& other) noexcept
      : words_(std::exchange(other.words_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  PixelWords& operator=(PixelWords&& other) noexcept {
    if (this != &other) {
      FreePixelMemory(words_, Bytes());
      words_ = std::exchange(other.words_, nullptr);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  ~PixelWords() { FreePixelMemory(words_, Bytes()); }

  bool empty() const { return !words_; }
  VOSCOLOR* data() const { return words_; }
  size_t size() const { return count_; }

 private:
  size_t Bytes() const { return count_ * sizeof(VOSCOLOR); }

  VOSCOLOR* words_ = nullptr;
  size_t count_;
};

}  // namespace vos_pixels
