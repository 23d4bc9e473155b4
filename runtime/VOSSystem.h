// The system service and the file-system object it makes.
#pragma once

#include "runtime/VOSString.h"

// Answers questions about paths. Paths are wide text with '/' separators.
class VOSFileSystem : public VOSInterface {
 public:
  // The extension of the path's last component, without its dot: "png" for
  // "/a/b/icon.png", "gz" for "x.tar.gz". A component without a dot, one
  // whose only dot is its first character (".profile") or that ends in a dot
  // has no extension: false and *extension null. The string is new, one
  // reference, the caller's.
  virtual bool GetExtension(const VOSCHAR* path, VOSString** extension) = 0;
  // Gives the file at `from` the path `to` in one step (rename(2)): a file
  // already at `to` is replaced, and a reader sees either the old file or
  // the new one, never a mix. Both paths must lie on the same file system.
  // False, and nothing changed, when it cannot be done.
  virtual bool Rename(const VOSCHAR* from, const VOSCHAR* to) = 0;
  // Removes the file (or symbolic link) at the path; never a folder. False
  // when there is nothing to remove or it cannot be removed.
  virtual bool Remove(const VOSCHAR* path) = 0;
};

// Bit 20 of VOSSystem::GetFlags: the runtime serves a native desktop host,
// which keeps the process locale as it is and draws text smoothed.
inline constexpr uint32_t VOS_SYSTEM_FLAG_NATIVE_HOST = 0x100000;

// Two-pass conversions: called with a null destination they return the
// number of output units the whole zero-terminated source needs, without the
// terminator; called with room for that many units plus one they write the
// text and a zero unit and return the same count. Malformed input (a bad or
// cut UTF-8 sequence, an over-long form, an unpaired surrogate, a value above
// U+10FFFF) becomes U+FFFD, one per maximal ill-formed subsequence; nothing
// is read past the source's terminator. A null source counts as empty.
//
// `mode` is the byte order of the UTF-16/UTF-32 side: VOS_BYTE_ORDER_NATIVE
// (all bits set, -1), the value GetByteOrder returns, and any other value
// than the two named orders mean the host's order;
// VOS_BYTE_ORDER_LITTLE_ENDIAN and VOS_BYTE_ORDER_BIG_ENDIAN name theirs.
class VOSSystem : public VOSInterface {
 public:
  virtual bool CreateFileSystem(VOSFileSystem** result) = 0;
  // The host's byte order, one of the VOS_BYTE_ORDER_* values.
  virtual uint32_t GetByteOrder() = 0;
  virtual VOSCHAR GetPathSeparator() = 0;
  // The flags the host configured the runtime with. Bit 20 (0x100000,
  // VOS_SYSTEM_FLAG_NATIVE_HOST) set: the host keeps the process locale as
  // it is.
  virtual uint32_t GetFlags() = 0;
  virtual uint32_t LittleEndianToNative32(uint32_t value) = 0;
  virtual uint16_t LittleEndianToNative16(uint16_t value) = 0;
  virtual uint32_t NativeToLittleEndian32(uint32_t value) = 0;
  virtual uint16_t NativeToLittleEndian16(uint16_t value) = 0;
  virtual uint32_t BigEndianToNative32(uint32_t value) = 0;
  virtual uint16_t BigEndianToNative16(uint16_t value) = 0;
  // Wide text to UTF-8 bytes.
  virtual long ConvertToUTF8(VOSCHAR8* destination, const VOSCHAR* text) = 0;
  // Wide text to UTF-16 units (astral characters become surrogate pairs).
  virtual long ConvertToUTF16(VOSCHAR16* destination, const VOSCHAR* text, uint32_t mode) = 0;
  // Wide text to UTF-32 units (the kit never calls it).
  virtual long ConvertToUTF32(VOSCHAR32* destination, const VOSCHAR* text, uint32_t mode) = 0;
  // UTF-8 bytes to wide text.
  virtual long ConvertFromUTF8(VOSCHAR* destination, const VOSCHAR8* bytes) = 0;
  // UTF-16 units to wide text (surrogate pairs become one character).
  virtual long ConvertFromUTF16(VOSCHAR* destination, const VOSCHAR16* units, uint32_t mode) = 0;
  // UTF-32 units to wide text.
  virtual long ConvertFromUTF32(VOSCHAR* destination, const VOSCHAR32* units, uint32_t mode) = 0;
};
