// Text files, stream copy and identifier byte order.
//
// Text files are read and written whole through the runtime's file streams
// (g_oIOFactory); the environment must be set up (VDKSetupEnvironment).
//
// Writing (VDKSaveTextFile) picks one of three encodings; the narrow flag is
// tested first, so it wins over the UTF-8 flag:
//   narrow      the current locale's multibyte encoding, no mark
//   utf8        UTF-8, no mark
//   neither     the mark U+FEFF, then UTF-16, both in the host's byte order
// Saving "abc" on a little-endian host writes FF FE 61 00 62 00 63 00 with
// both flags clear and 61 62 63 with the UTF-8 flag; an empty text in UTF-16
// writes the mark alone. A failed write leaves the file as far as it got.
//
// Reading (VDKLoadTextFile) looks at the first two bytes: FF FE is UTF-16
// little-endian, FE FF UTF-16 big-endian (the mark is not part of the text);
// anything else is UTF-8, decoded from the first byte on, so a UTF-8 mark
// stays in the text as U+FEFF. A file shorter than two bytes that is not
// empty is UTF-8; an empty file fails to load.
#pragma once

#include <cstdint>

#include "runtime/VOSIO.h"
#include "runtime/VOSTypes.h"
#include "vdklib/core/VDKString.h"

// Receives the progress of VDKCopyIO. Never deleted through this interface.
class VDKCopyIOCallback {
 public:
  // bytesWritten: all bytes written to the destination so far.
  virtual void OnProgress(std::uint32_t bytesWritten) = 0;

 protected:
  ~VDKCopyIOCallback() = default;
};

// Writes text to the file at path (created or emptied), encoded as the flags
// say (see above). Null text is written as the empty text. False when the
// file cannot be opened, a write fails, or (narrow) a character has no form
// in the current locale; in that last case the file is left empty rather
// than holding a shortened text.
bool VDKSaveTextFile(const VOSCHAR* path, const VOSCHAR* text, unsigned char utf8,
                     unsigned char narrow);

// Loads the whole file at path into text, detecting the encoding by its first
// two bytes. isUTF8 (may be null) receives 1 for UTF-8 and 0 for UTF-16.
// False, with text unchanged, when the file cannot be opened, is empty, or
// cannot be read in full (a read fails before the end of the data, or a UTF-8
// file's size is unknown, over 4 GiB, or its read comes up short): a partial
// text never passes for the file's contents.
// The loaded runtime string takes the place of the one text held, so a large
// file is never copied from one string into another.
bool VDKLoadTextFile(const VOSCHAR* path, VDKString& text, unsigned char* isUTF8);

// The whole stream, from position 0, decoded from UTF-8 in one read; empty
// when its size is 0 or unknown, or the read comes up short. Decoding stops at
// a zero byte. stream must not be null.
VDKString LoadUTF8TextFile(VOSIO* stream);

// The rest of the stream from its current position, decoded from UTF-16 in
// chunks of 4096 units (littleEndian: non-zero little-endian, 0 big-endian).
// A surrogate pair that straddles two chunks still decodes to its one
// character; an unpaired surrogate becomes U+FFFD. Each chunk is decoded up
// to its first zero unit: a zero unit drops the rest of its chunk, not the
// rest of the file. stream must not be null.
VDKString VDKLoadUTF16TextFile(VOSIO* stream, unsigned long littleEndian);

// Copies source, from its position to its end, to destination in chunks of
// 8192 bytes. After each successful write, callback (may be null) gets the
// total written. cancel (may be null) is tested before each read: when it is
// non-zero the copy stops and returns false, keeping what was written.
// True when the source's end was reached. When a read fails before the end,
// or a write fails or comes up short, destination is set back to the position
// it had on entry (its content is not restored) and the result is false.
bool VDKCopyIO(VOSIO* source, VOSIO* destination, unsigned char* cancel,
               VDKCopyIOCallback* callback);

// Identifier byte order for storage: the 32-bit and the two 16-bit fields are
// converted (through g_oSystem); the last eight bytes are copied unchanged.
// On a little-endian host the little-endian conversions return the
// identifier as it is, and the big-endian ones reverse the bytes of each of
// the three fields.
VOSGUID VDKLittleEndianToNative(const VOSGUID& guid);
VOSGUID VDKBigEndianToNative(const VOSGUID& guid);
VOSGUID VDKNativeToLittleEndian(const VOSGUID& guid);
VOSGUID VDKNativeToBigEndian(const VOSGUID& guid);
