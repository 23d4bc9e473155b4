// Relocatable memory blocks (handles): a handle points at the block's
// address, which moves when the block is resized.
#pragma once

#include <MacTypes.h>

using Ptr = char*;
using Handle = Ptr*;
using Size = long;

// A new block of `size` bytes (contents undefined, or zero for
// NewHandleClear); null for a negative size or when out of memory.
Handle NewHandle(Size size);
Handle NewHandleClear(Size size);
// Null is ignored.
void DisposeHandle(Handle handle);
// The block's size in bytes; 0 for null.
Size GetHandleSize(Handle handle);
// Resizes the block, keeping its first bytes (new bytes are undefined);
// MemError tells whether it worked.
void SetHandleSize(Handle handle, Size newSize);
// The result of this thread's last handle call: noErr, memFullErr or paramErr.
OSErr MemError();
