// The Mac plain types and result codes that the platform equivalents share,
// spelled as the Mac headers spell them so that code written against those
// headers compiles here unchanged.
#pragma once

#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;

using Boolean = unsigned char;
using OSErr = int;  // 16-bit codes, widened
using OSStatus = std::int32_t;
using OSType = std::uint32_t;
using FourCharCode = std::uint32_t;
using ResType = std::uint32_t;
using ItemCount = unsigned long;
using ByteCount = unsigned long;
using OptionBits = std::uint32_t;

using UniChar = std::uint16_t;  // one UTF-16 unit
using UniCharCount = unsigned long;
using TextEncoding = std::uint32_t;
inline constexpr TextEncoding kTextEncodingUnknown = 0xFFFF;

enum : OSErr {
  noErr = 0,
  ioErr = -36,        // any cause without a closer code
  bdNamErr = -37,     // name empty, too long, not UTF-16, or with a '/'
  tmfoErr = -42,      // too many open files
  fnfErr = -43,       // no object of that name
  vLckdErr = -46,     // read-only volume
  fBsyErr = -47,      // folder not empty, or object busy
  dupFNErr = -48,     // an object of that name is in the way
  paramErr = -50,     // null result reference or unusable argument
  memFullErr = -108,  // out of memory
  procNotFound = -600,  // no such process
  notAFileErr = -1302,  // a folder where a file was expected
  diffVolErr = -1303,   // object and folder on different volumes
  errFSNotAFolder = -1407,
  afpAccessDenied = -5000,  // no permission (or an immutable object)
};
