// Streams and the IO factory.
#pragma once

#include "runtime/VOSInterface.h"

// Open modes are bit sets: bit 0 read, bit 1 write, bit 2 create the file
// (mode 0644 before the umask) and cut it to empty; bit 3, with bit 2, makes
// the file new: the open fails when anything (a symbolic link included)
// already is at the path, so nothing there is ever emptied or followed.
inline constexpr uint32_t VOS_IO_MODE_READ = 1;         // existing file, read only
inline constexpr uint32_t VOS_IO_MODE_WRITE_TEXT = 6;   // write only, created or emptied
inline constexpr uint32_t VOS_IO_MODE_READ_WRITE = 7;   // read and write, created or emptied
inline constexpr uint32_t VOS_IO_MODE_READ_WRITE_NEW = 15;  // read and write, a new file

// Stream states as GetState reports them.
inline constexpr uint32_t VOS_IO_STATE_CLOSED = 0;  // not open
inline constexpr uint32_t VOS_IO_STATE_READY = 1;   // open, last operation succeeded
inline constexpr uint32_t VOS_IO_STATE_ERROR = 2;   // the last operation failed
inline constexpr uint32_t VOS_IO_STATE_END = 3;     // a read found the end of the data

class VOSIO : public VOSInterface {
 public:
  // Opens the file at the path (wide text, written to the file system as
  // UTF-8) in one of the modes above. A stream that is open is closed first.
  // Only a regular file opens; anything else at the path (a FIFO, a device,
  // a folder) is refused without being opened, and so is a path with a
  // character that has no UTF-8 form.
  virtual bool Open(const VOSCHAR* path, uint32_t mode) = 0;
  virtual void Close() = 0;
  // Reads up to `count` whole elements of `elementSize` bytes; *done (if
  // given) receives the number of elements read. True when at least one
  // element was read; false when nothing more can be read (state
  // VOS_IO_STATE_END at the end of the data, VOS_IO_STATE_ERROR otherwise).
  // A trailing part of an element is left unread.
  virtual bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) = 0;
  // Writes up to `count` elements; *done (if given) receives the number of
  // whole elements written. True when at least one was written (or count is
  // 0); false when none could be.
  virtual bool Write(const void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) = 0;
  // The position in bytes from the start (0 when not open).
  virtual void GetPosition(uint32_t* position) = 0;
  virtual void SetPosition(uint32_t position) = 0;
  // The size in bytes; false when not open or the size cannot be had (or
  // does not fit 32 bits).
  virtual bool GetSize(uint32_t* size) = 0;
  virtual uint32_t GetState() = 0;
};

class VOSIOFactory : public VOSInterface {
 public:
  // A new file stream, not yet open. Releasing its last reference closes it.
  virtual bool CreateIO(VOSIO** result) = 0;
  // A stream over `source` (which it keeps a reference to) that converts
  // byte order: with littleEndian 1 the source holds little-endian data,
  // with 0 big-endian. Reads of 2- and 4-byte elements deliver host order;
  // writes of them store the source's order. Other element sizes and every
  // other operation pass through unchanged.
  virtual bool CreateEndianIO(VOSIO* source, uint32_t littleEndian, VOSIO** result) = 0;

  // The two operations below came later; a factory without them (a test's
  // stand-in) answers false and hands out nothing.

  // A new, empty stream over bytes in memory, ready for reading and writing
  // from position 0; it grows as it is written (up to 4 GiB less one byte)
  // and a write of some bytes past its end fills the gap with zeros (as a
  // file, a write of nothing there leaves the size). It has no file: Open
  // fails and changes nothing, Close empties it.
  virtual bool CreateMemoryIO(VOSIO** result) {
    if (result) *result = nullptr;
    return false;
  }

  // Gives the file at `path` (wide text, UTF-8 on disk) the bytes of
  // `contents`, all of them from its start to its end whatever its position,
  // in the way that keeps the most of what the file was. `contents` is read
  // in full before anything on disk changes, so a stream that fails to read
  // changes nothing.
  //
  // - A symbolic link at the path is followed to the file it finally names
  //   (resolved once, before anything is written; a loop, or more than 40
  //   links, fails): that file gets the bytes, the links stay as they are.
  // - No file there (or a dangling link): a new one is made (mode 0644
  //   before the umask) beside and renamed into place, never over a file
  //   that came to the name meanwhile (that one is then replaced as below).
  //   Atomic.
  // - A regular file with one name, whose mode, owner and group the new
  //   file can be given (root may give any owner and group, other users
  //   their own groups): the bytes go to a new file beside it, which gets
  //   those attributes, is synced and renamed over it; then the folder is
  //   synced (best effort: the file's own bytes are synced already). Atomic:
  //   a reader, and a crash, see the old file whole or the new one whole. A
  //   failure leaves the old file as it was and no new file behind. A
  //   running program's file is replaced so too.
  // - Otherwise (the file has other names, an owner or group this process
  //   cannot give, or a folder it cannot create in): the file is written in
  //   place, keeping its node, its names, mode, owner and group: opened
  //   without creating, truncated, written, synced. NOT atomic: a failure
  //   while writing (a full disk) leaves the file damaged, and a reader may
  //   see it part written. This is the only path that can damage.
  // - A file this process may not write is refused, untouched, even where
  //   its folder would let a new file take its place; so is anything but a
  //   regular file at the end of the links (a folder, a FIFO, a device),
  //   which is never opened; and so is a path with a character that has no
  //   UTF-8 form (a lone surrogate, a value above U+10FFFF), which would
  //   name another file.
  // True when every byte of the file is on disk and synced. On failure
  // nothing is reported but false; no temporary file is left on any path.
  virtual bool ReplaceFileContents(const VOSCHAR* path, VOSIO* contents) {
    (void)path;
    (void)contents;
    return false;
  }
};
