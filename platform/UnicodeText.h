// Strict conversions between UTF-16 units and UTF-8 bytes, for the platform
// equivalents that take or give text in either form. Nothing is replaced:
// ill-formed input fails the whole conversion. Ours rather than ICU's: a
// strict UTF-8 and UTF-16 exchange is a few lines, and the platform layer
// then needs no text library at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

inline bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character of a surrogate pair.
inline std::uint32_t CombineSurrogates(std::uint32_t high, std::uint32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends the 1 to 4 UTF-8 bytes of one character (at most U+10FFFF).
void AppendUTF8(std::uint32_t character, std::string* bytes);

// Appends the UTF-8 form of `length` units. False on an unpaired surrogate,
// with *bytes then holding an unspecified prefix. Zero units are characters.
bool AppendUTF8FromUTF16(const UniChar* units, std::size_t length, std::string* bytes);

// Appends the UTF-16 form of `length` bytes. False on any ill-formed
// sequence (a stray or missing continuation byte, an over-long form, a
// surrogate, a value above U+10FFFF), with *units then holding an
// unspecified prefix. Zero bytes are characters.
bool AppendUTF16FromUTF8(const char* bytes, std::size_t length, std::vector<UniChar>* units);
