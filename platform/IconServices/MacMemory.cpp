/*
 * Implements handles as small heap records whose first member points at a separately allocated
 * data block. Resizing moves only the data, so a Handle stays valid while a pointer taken from it
 * may not. Creating and resizing record their outcome for MemError; GetHandleSize and
 * DisposeHandle leave it as it was.
 */
#include "IconServices/MacMemory.h"

#include <cstdlib>
#include <new>

namespace {

// A handle is the address of `data`, the block's first member.
struct Block {
  char* data;
  Size size;
};

thread_local OSErr g_lastError = noErr;

Block* BlockOf(Handle handle) { return reinterpret_cast<Block*>(handle); }

Handle Allocate(Size size, bool clear) {
  // The code for the next possible failure is set in advance, so each early return leaves the
  // right one.
  g_lastError = paramErr;
  if (size < 0) return nullptr;
  g_lastError = memFullErr;
  auto* block = new (std::nothrow) Block{nullptr, size};
  if (!block) return nullptr;
  // At least one byte, so that every block has an address.
  const auto bytes = static_cast<size_t>(size > 0 ? size : 1);
  block->data = static_cast<char*>(clear ? std::calloc(1, bytes) : std::malloc(bytes));
  if (!block->data) {
    delete block;
    return nullptr;
  }
  g_lastError = noErr;
  return &block->data;
}

}  // namespace

Handle NewHandle(Size size) { return Allocate(size, false); }
Handle NewHandleClear(Size size) { return Allocate(size, true); }

void DisposeHandle(Handle handle) {
  if (!handle) return;
  Block* block = BlockOf(handle);
  std::free(block->data);
  delete block;
}

Size GetHandleSize(Handle handle) { return handle ? BlockOf(handle)->size : 0; }

void SetHandleSize(Handle handle, Size newSize) {
  if (!handle || newSize < 0) {
    g_lastError = paramErr;
    return;
  }
  Block* block = BlockOf(handle);
  // On failure realloc keeps the old block, so data and size change only after it succeeds.
  void* grown = std::realloc(block->data, static_cast<size_t>(newSize > 0 ? newSize : 1));
  if (!grown) {
    g_lastError = memFullErr;
    return;
  }
  block->data = static_cast<char*>(grown);
  block->size = newSize;
  g_lastError = noErr;
}

OSErr MemError() { return g_lastError; }
