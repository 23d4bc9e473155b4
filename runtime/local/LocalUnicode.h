// The runtime's conversions between wide text and UTF-8, UTF-16 and UTF-32.
//
// Two passes: with a null destination a function returns the number of
// output units the zero-terminated source needs (without the terminator);
// with room for that many plus one it writes them and a zero unit. Malformed
// input becomes U+FFFD, one per maximal ill-formed subsequence (the
// practice Unicode recommends): an invalid lead byte, a sequence cut short,
// an over-long form, an encoded surrogate, a value above U+10FFFF, an
// unpaired UTF-16 surrogate. No unit past the source's terminator is read.
// A null source counts as empty. Ours rather than ICU's or iconv's: the
// runtime depends on no text library, and the two-pass count and the
// replacement rule above are what its callers rely on.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/VOSTypes.h"

namespace vos_local {

inline constexpr VOSCHAR kReplacementCharacter = 0xFFFD;

inline constexpr bool kHostIsLittle = std::endian::native == std::endian::little;

// The exchange between the two byte orders.
inline constexpr uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }
inline constexpr uint32_t Swap32(uint32_t v) {
  return (v << 24) | ((v << 8) & 0x00FF0000u) | ((v >> 8) & 0x0000FF00u) | (v >> 24);
}

// `swapUnits`: the UTF-16/UTF-32 side is in the opposite byte order to the
// host's.
long EncodeUTF8(VOSCHAR8* destination, const VOSCHAR* text);
long EncodeUTF16(VOSCHAR16* destination, const VOSCHAR* text, bool swapUnits);
long EncodeUTF32(VOSCHAR32* destination, const VOSCHAR* text, bool swapUnits);
long DecodeUTF8(VOSCHAR* destination, const VOSCHAR8* bytes);
long DecodeUTF16(VOSCHAR* destination, const VOSCHAR16* units, bool swapUnits);
long DecodeUTF32(VOSCHAR* destination, const VOSCHAR32* units, bool swapUnits);

// Bounded form of DecodeUTF8 for text that is not zero-terminated (file
// contents); a zero byte inside decodes as U+0000 and ends nothing.
std::wstring DecodeUTF8(std::string_view bytes);

// Convenience forms for the runtime's own use.
std::string ToUTF8(const VOSCHAR* text);

// The UTF-8 form of a text that has one: false, with *bytes empty, when a
// character is no Unicode scalar value (a lone surrogate, a value above
// U+10FFFF), which ToUTF8 would turn into U+FFFD. For file names, where a
// replaced character would name another file.
bool ToUTF8Exactly(const VOSCHAR* text, std::string* bytes);

// True when `mode` names the byte order opposite to the host's.
bool ModeSwapsUnits(uint32_t mode);

}  // namespace vos_local
