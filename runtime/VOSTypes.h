// Plain types shared by the runtimes and the kit.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/VOSGeometry.h"

// The runtime's character: the platform's 32-bit wide character, one UTF-32
// unit per character. Texts are zero-terminated.
typedef wchar_t VOSCHAR;
static_assert(sizeof(VOSCHAR) == 4, "VOSCHAR must be a 32-bit unit");

// Code units of the other encodings the system service converts.
typedef unsigned char VOSCHAR8;  // UTF-8 byte
typedef uint16_t VOSCHAR16;      // UTF-16 unit
typedef uint32_t VOSCHAR32;      // UTF-32 unit

// A colour word 0xAARRGGBB: alpha in bits 24-31 (0xFF opaque), red 16-23,
// green 8-15, blue 0-7. Bitmap buffers are width x height such words, rows
// top to bottom with no gap: pixel (x, y) is buffer[y * width + x].
typedef uint32_t VOSCOLOR;

// Identifier of a runtime interface: a 32-bit field, two 16-bit fields and
// eight bytes, the integers in host order. Written in text form as
// XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, whose last two groups are the eight
// bytes in order. Two identifiers are equal when all 16 bytes are.
struct VOSGUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(VOSGUID) == 16, "VOSGUID must be 16 bytes");

inline bool operator==(const VOSGUID& a, const VOSGUID& b) noexcept {
  return std::memcmp(&a, &b, sizeof(VOSGUID)) == 0;
}
inline bool operator!=(const VOSGUID& a, const VOSGUID& b) noexcept { return !(a == b); }

// A four-number version. Which number of a version text lands in which field
// is the kit's parsing rule (VDKCreateVersion), not this record's.
struct VOSVERSION {
  uint32_t field1;
  uint32_t field2;
  uint32_t field3;
  uint32_t field4;
};

// Byte orders as VOSSystem::GetByteOrder names them and as the mode of the
// UTF-16/UTF-32 conversions takes them. VOS_BYTE_ORDER_NATIVE (all bits set)
// always means the host's order.
inline constexpr uint32_t VOS_BYTE_ORDER_LITTLE_ENDIAN = 1234;
inline constexpr uint32_t VOS_BYTE_ORDER_BIG_ENDIAN = 4321;
inline constexpr uint32_t VOS_BYTE_ORDER_NATIVE = 0xFFFFFFFFu;
