// Reading a whole file whose name a user or a document gave.
//
// Such a name may stand for anything: a FIFO, whose plain open waits for a
// writer for ever; a device such as /dev/zero, which never ends; a folder;
// or a file far larger than the memory it would be read into. The reader
// first takes a bare reference to the name (which opens nothing: opening a
// device may have effects of its own), asks that reference (not the name,
// which may change in between) what it is, opens regular files only and
// only through it, refuses one above the caller's bound before reading
// anything, and reads through that one descriptor.
#pragma once

#include <cstddef>
#include <string>

enum class GuardedFileLink {
  kFollow,  // a symbolic link at the name leads to its file, as for a document a user picked
  kRefuse,  // a symbolic link at the name is refused, as for a file inside a folder others may write
};

// Reads the regular file at `path` into *contents (cleared first). False,
// with *contents empty, when it cannot be opened, is no regular file, holds
// more than `largestBytes` bytes or cannot be read. A file that grows while
// it is read is read only up to the size it had when opened; one that
// shrinks gives what it still holds.
bool ReadGuardedFile(const char* path, size_t largestBytes, GuardedFileLink link, std::string* contents);
