#include "runtime/local/LocalUnicode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>  // part of every x86-64 processor
#endif

namespace vos_local {

namespace {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kSurrogateFirst = 0xD800;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kSurrogateLast = 0xDFFF;

constexpr bool IsSurrogate(uint32_t c) { return c >= kSurrogateFirst && c <= kSurrogateLast; }
constexpr bool IsHighSurrogate(uint32_t c) { return c >= kSurrogateFirst && c < kLowSurrogateFirst; }
constexpr bool IsLowSurrogate(uint32_t c) { return c >= kLowSurrogateFirst && c <= kSurrogateLast; }

// A wide character as a Unicode scalar value; anything else becomes U+FFFD.
constexpr uint32_t ScalarOf(VOSCHAR ch) {
  const auto c = static_cast<uint32_t>(ch);
  return (c > kMaxCodePoint || IsSurrogate(c)) ? kReplacementCharacter : c;
}

// Runs `walk` (which feeds every output unit to the sink it is given) as
// the counting pass when there is no destination, as the writing pass
// otherwise. Two separate sinks keep the per-unit loop free of a test.
template <class Unit, class Walk>
long TwoPass(Unit* destination, Walk walk) {
  long count = 0;
  if (!destination) {
    walk([&count](uint32_t) { ++count; });
    return count;
  }
  walk([&](uint32_t unit) { destination[count++] = static_cast<Unit>(unit); });
  destination[count] = 0;
  return count;
}

template <class Sink>
void PutUTF8(Sink& put, uint32_t c) {
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

// True when bytes[at] exists and lies in low..high.
inline bool ContinuesWith(const VOSCHAR8* bytes, size_t size, size_t at, uint8_t low,
                          uint8_t high) {
  return at < size && bytes[at] >= low && bytes[at] <= high;
}

// Decodes the multi-byte sequence starting at bytes[i] (a byte of 0x80 or
// more) and advances i past what it consumed: the whole sequence, or the
// maximal ill-formed prefix of one, which yields U+FFFD. The second byte's
// range excludes over-long forms (after E0, F0), surrogates (after ED) and
// values above U+10FFFF (after F4); later bytes are always 80..BF.
inline uint32_t DecodeSequence(const VOSCHAR8* bytes, size_t size, size_t& i) {
  const uint32_t lead = bytes[i];
  size_t length = 0;
  uint8_t secondLow = 0x80;
  uint8_t secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    ++i;  // a continuation byte, C0, C1 or F5..FF: starts nothing
    return kReplacementCharacter;
  }
  if (!ContinuesWith(bytes, size, i + 1, secondLow, secondHigh)) {
    i += 1;
    return kReplacementCharacter;
  }
  uint32_t c = ((lead & (0x7F >> length)) << 6) | (bytes[i + 1] & 0x3F);
  for (size_t k = 2; k < length; ++k) {
    if (!ContinuesWith(bytes, size, i + k, 0x80, 0xBF)) {
      i += k;
      return kReplacementCharacter;
    }
    c = (c << 6) | (bytes[i + k] & 0x3F);
  }
  i += length;
  return c;
}

constexpr size_t kBlockBytes = 16;

// How many of the sixteen bytes at `at` are ASCII before the first that is
// not (16 when all are).
inline size_t LeadingASCII(const VOSCHAR8* at) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
#else
  unsigned high = 0;
  for (size_t k = 0; k < kBlockBytes; ++k) high |= static_cast<unsigned>(at[k] >> 7) << k;
#endif
  return high == 0 ? kBlockBytes : static_cast<size_t>(std::countr_zero(high));
}

// Decodes bytes[0..size) into a sink that takes one character (Put), a run
// of ASCII bytes (PutASCII) and a block of sixteen ASCII bytes
// (PutASCIIBlock). Runs of ASCII are found sixteen bytes at a time.
template <class Sink>
void DecodeUTF8Into(const VOSCHAR8* bytes, size_t size, Sink& sink) {
  size_t i = 0;
  while (i < size) {
    if (size - i >= kBlockBytes) {
      const size_t ascii = LeadingASCII(bytes + i);
      if (ascii == kBlockBytes) {
        sink.PutASCIIBlock(bytes + i);
        i += kBlockBytes;
        continue;
      }
      sink.PutASCII(bytes + i, ascii);
      i += ascii;  // bytes[i] is now 0x80 or more
    } else if (bytes[i] < 0x80) {
      sink.Put(bytes[i++]);
      continue;
    }
    sink.Put(DecodeSequence(bytes, size, i));
  }
}

// The counting pass.
struct CountingSink {
  void Put(uint32_t) { ++count; }
  void PutASCII(const VOSCHAR8*, size_t n) { count += n; }
  void PutASCIIBlock(const VOSCHAR8*) { count += kBlockBytes; }
  size_t count = 0;
};

// The writing pass: the caller's room holds every character it is given.
struct WritingSink {
  void Put(uint32_t c) { *next++ = static_cast<VOSCHAR>(c); }
  void PutASCII(const VOSCHAR8* bytes, size_t n) {
    for (size_t k = 0; k < n; ++k) next[k] = bytes[k];
    next += n;
  }
  void PutASCIIBlock(const VOSCHAR8* bytes) {
#if defined(__SSE2__)
    // Each byte widened to a 32-bit character: zero-extended twice.
    const __m128i zero = _mm_setzero_si128();
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i low = _mm_unpacklo_epi8(block, zero);
    const __m128i high = _mm_unpackhi_epi8(block, zero);
    auto* out = reinterpret_cast<__m128i*>(next);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
    next += kBlockBytes;
#else
    PutASCII(bytes, kBlockBytes);
#endif
  }
  VOSCHAR* next;
};

// Appends to a std::wstring.
struct AppendingSink {
  void Put(uint32_t c) { text.push_back(static_cast<VOSCHAR>(c)); }
  void PutASCII(const VOSCHAR8* bytes, size_t n) { text.append(bytes, bytes + n); }
  void PutASCIIBlock(const VOSCHAR8* bytes) { PutASCII(bytes, kBlockBytes); }
  std::wstring& text;
};

constexpr size_t kBlockUnits = 8;

// How many of the eight 16-bit units at `at` come before the first
// surrogate (8 when there is none).
inline size_t LeadingNonSurrogates(const VOSCHAR16* at) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i surrogates = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xF800))),
                                             _mm_set1_epi16(static_cast<short>(0xD800)));
  const auto found = static_cast<unsigned>(_mm_movemask_epi8(surrogates));  // two bits per unit
  return found == 0 ? kBlockUnits : static_cast<size_t>(std::countr_zero(found)) / 2;
#else
  size_t k = 0;
  while (k < kBlockUnits && !IsSurrogate(at[k])) ++k;
  return k;
#endif
}

// Eight units without a surrogate, each widened to a character.
inline void WidenBlock(const VOSCHAR16* units, VOSCHAR* out) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  const __m128i zero = _mm_setzero_si128();
  auto* wide = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(wide, _mm_unpacklo_epi16(block, zero));
  _mm_storeu_si128(wide + 1, _mm_unpackhi_epi16(block, zero));
#else
  for (size_t k = 0; k < kBlockUnits; ++k) out[k] = units[k];
#endif
}

// Host-order UTF-16 of known length `size`, whose unit at `size` is the
// terminator. Blocks of eight units without a surrogate are taken at once;
// a block with a surrogate gives the units before it at once, then the
// surrogate (or the pair) one character at a time. Returns the characters made
// (written to `out` unless it is null).
size_t DecodeNativeUTF16Into(const VOSCHAR16* units, size_t size, VOSCHAR* out) {
  size_t made = 0;
  size_t i = 0;
  while (i < size) {
    if (size - i >= kBlockUnits) {
      const size_t plain = LeadingNonSurrogates(units + i);
      if (plain == kBlockUnits) {
        if (out) WidenBlock(units + i, out + made);
        made += kBlockUnits;
        i += kBlockUnits;
        continue;
      }
      if (out) std::copy(units + i, units + i + plain, out + made);
      made += plain;
      i += plain;  // units[i] is now a surrogate
    }
    const uint32_t c = units[i];
    uint32_t decoded = IsSurrogate(c) ? kReplacementCharacter : c;
    // units[i + 1] is at most the terminator, which pairs with nothing.
    if (IsHighSurrogate(c) && IsLowSurrogate(units[i + 1])) {
      decoded = 0x10000 + ((c - kSurrogateFirst) << 10) + (units[i + 1] - kLowSurrogateFirst);
      ++i;
    }
    if (out) out[made] = static_cast<VOSCHAR>(decoded);
    ++made;
    ++i;
  }
  return made;
}

long DecodeNativeUTF16(VOSCHAR* destination, const VOSCHAR16* units) {
  // Measuring first lets the loop read whole blocks without passing the
  // terminator.
  size_t size = 0;
  while (units[size] != 0) ++size;
  const size_t made = DecodeNativeUTF16Into(units, size, destination);
  if (destination) destination[made] = 0;
  return static_cast<long>(made);
}

}  // namespace

bool ModeSwapsUnits(uint32_t mode) {
  if (mode == VOS_BYTE_ORDER_LITTLE_ENDIAN) return !kHostIsLittle;
  if (mode == VOS_BYTE_ORDER_BIG_ENDIAN) return kHostIsLittle;
  return false;  // VOS_BYTE_ORDER_NATIVE and every other value: the host's order
}

long EncodeUTF8(VOSCHAR8* destination, const VOSCHAR* text) {
  return TwoPass(destination, [text](auto put) {
    for (const VOSCHAR* p = text; p && *p; ++p) PutUTF8(put, ScalarOf(*p));
  });
}

long EncodeUTF16(VOSCHAR16* destination, const VOSCHAR* text, bool swapUnits) {
  return TwoPass(destination, [text, swapUnits](auto put) {
    auto unit = [&](uint32_t u) { put(swapUnits ? Swap16(static_cast<uint16_t>(u)) : u); };
    for (const VOSCHAR* p = text; p && *p; ++p) {
      const uint32_t c = ScalarOf(*p);
      if (c < 0x10000) {
        unit(c);
      } else {
        unit(kSurrogateFirst + ((c - 0x10000) >> 10));
        unit(kLowSurrogateFirst + ((c - 0x10000) & 0x3FF));
      }
    }
  });
}

long EncodeUTF32(VOSCHAR32* destination, const VOSCHAR* text, bool swapUnits) {
  return TwoPass(destination, [text, swapUnits](auto put) {
    for (const VOSCHAR* p = text; p && *p; ++p) {
      const uint32_t c = ScalarOf(*p);
      put(swapUnits ? Swap32(c) : c);
    }
  });
}

long DecodeUTF8(VOSCHAR* destination, const VOSCHAR8* bytes) {
  // Measuring first lets the loop read whole blocks without passing the
  // terminator.
  const size_t size = bytes ? std::strlen(reinterpret_cast<const char*>(bytes)) : 0;
  if (!destination) {
    CountingSink counter;
    DecodeUTF8Into(bytes, size, counter);
    return static_cast<long>(counter.count);
  }
  WritingSink writer{destination};
  DecodeUTF8Into(bytes, size, writer);
  *writer.next = 0;
  return static_cast<long>(writer.next - destination);
}

std::wstring DecodeUTF8(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  AppendingSink appender{text};
  DecodeUTF8Into(reinterpret_cast<const VOSCHAR8*>(bytes.data()), bytes.size(), appender);
  return text;
}

long DecodeUTF16(VOSCHAR* destination, const VOSCHAR16* units, bool swapUnits) {
  if (!swapUnits && units) return DecodeNativeUTF16(destination, units);
  return TwoPass(destination, [units, swapUnits](auto put) {
    if (!units) return;
    auto unitAt = [&](size_t i) -> uint32_t { return swapUnits ? Swap16(units[i]) : units[i]; };
    for (size_t i = 0; unitAt(i) != 0; ++i) {
      const uint32_t c = unitAt(i);
      // unitAt(i + 1) is safe: unit i is not the terminator.
      if (IsHighSurrogate(c) && IsLowSurrogate(unitAt(i + 1))) {
        put(0x10000 + ((c - kSurrogateFirst) << 10) + (unitAt(i + 1) - kLowSurrogateFirst));
        ++i;
      } else {
        put(IsSurrogate(c) ? kReplacementCharacter : c);
      }
    }
  });
}

long DecodeUTF32(VOSCHAR* destination, const VOSCHAR32* units, bool swapUnits) {
  return TwoPass(destination, [units, swapUnits](auto put) {
    for (const VOSCHAR32* p = units; p && *p; ++p) {
      const uint32_t c = swapUnits ? Swap32(*p) : *p;
      put((c > kMaxCodePoint || IsSurrogate(c)) ? kReplacementCharacter : c);
    }
  });
}

std::string ToUTF8(const VOSCHAR* text) {
  std::string bytes(static_cast<size_t>(EncodeUTF8(nullptr, text)), '\0');
  // The string's own terminator gives the writing pass its extra unit.
  EncodeUTF8(reinterpret_cast<VOSCHAR8*>(bytes.data()), text);
  return bytes;
}

bool ToUTF8Exactly(const VOSCHAR* text, std::string* bytes) {
  bytes->clear();
  for (const VOSCHAR* p = text; p && *p; ++p) {
    if (ScalarOf(*p) != static_cast<uint32_t>(*p)) return false;
  }
  *bytes = ToUTF8(text);
  return true;
}

}  // namespace vos_local
