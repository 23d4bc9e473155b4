// UTF-16 and UTF-32 to UTF-8 encoders (declared in VDKEncoding.h).
//
// A counting call scans the source up to its terminator and returns the
// byte count, or 0 when the text fails. A writing call first measures the
// text (finds its terminator and whether it fails) and only then writes, so
// that a failing text, whose counting pass asked for 1 byte, gets nothing
// but the terminator. The measuring read cannot be folded into the writing
// one: what makes a text fail may stand at its very end, when the bytes
// before it would already lie past such a buffer. The writer's result is the
// number of bytes it wrote; debug builds check it against the counting pass.
//
// Two implementations: a scalar loop, and vector code for processors with
// AVX2, chosen at run time. All three passes are bound by memory on long
// plain text, so each tests a whole block for plain ASCII with one
// instruction and takes it in one step, and asks for the data a few steps
// ahead. The scans read 256-bit blocks. The writers narrow 32 ASCII units
// with 256-bit packs; other blocks go to 128-bit code (on processors that
// split 256-bit operations in two, wider vectors gain nothing for shuffles
// and cost lane-crossing moves), which encodes 8 units per step and may
// store up to 12 bytes past the bytes of a step. The writers stop 16 units
// before the end of the source so that those stores land inside the output
// still to be written (every unit yields at least one byte), and the scalar
// loop finishes the text.

#include "vdklib/text/VDKEncoding.h"

#include <immintrin.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace {

// Source units are read through these so that wide text (wchar_t) can be
// read as 32-bit units without breaking the aliasing rules.
typedef uint16_t __attribute__((__may_alias__)) Unit16;
typedef uint32_t __attribute__((__may_alias__)) Unit32;

// UTF-8 lead-byte marks indexed by the byte count of a sequence.
constexpr unsigned char kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

constexpr uint32_t kLastCodePoint = 0x10FFFF;

struct SourceScan {
  size_t units;  // units before the terminator
  size_t bytes;  // UTF-8 bytes they encode to (0 when !valid, or when only measured)
  bool valid;
};

constexpr SourceScan kFailedScan{0, 0, false};

inline bool IsHighSurrogate(uint32_t unit) { return (unit & 0xFC00) == 0xD800; }
inline bool IsLowSurrogate(uint32_t unit) { return (unit & 0xFC00) == 0xDC00; }

inline uint32_t CombineSurrogates(uint32_t high, uint32_t low) {
  return ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
}

// Byte count of a code point of at most U+10FFFF.
inline unsigned Utf8Length(uint32_t c) {
  return c <= 0x7F ? 1 : c <= 0x7FF ? 2 : c <= 0xFFFF ? 3 : 4;
}

// Writes the UTF-8 sequence of a code point of at most U+10FFFF.
inline unsigned char* PutUtf8(unsigned char* out, uint32_t c) {
  const unsigned count = Utf8Length(c);
  for (unsigned k = count - 1; k > 0; --k) {
    out[k] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<unsigned char>(c | kFirstByteMark[count]);
  return out + count;
}

// ---------------------------------------------------------------- scalar ---

SourceScan ScanUtf16Scalar(const Unit16* source) {
  size_t bytes = 0;
  size_t i = 0;
  for (uint32_t c; (c = source[i]) != 0; ++i) {
    if (IsHighSurrogate(c)) {
      const uint32_t next = source[i + 1];
      if (next == 0) return kFailedScan;
      if (IsLowSurrogate(next)) {
        bytes += 4;
        ++i;
        continue;
      }
    }
    bytes += Utf8Length(c);
  }
  return {i, bytes, true};
}

SourceScan ScanUtf32Scalar(const Unit32* source) {
  size_t bytes = 0;
  size_t i = 0;
  for (uint32_t c; (c = source[i]) != 0; ++i) {
    if (c > kLastCodePoint) return kFailedScan;
    bytes += Utf8Length(c);
  }
  return {i, bytes, true};
}

// Encodes units [i, end) of a text that scanned valid. A pair may start at
// end - 1: its low half is then read at end (at worst the terminator).
unsigned char* WriteUtf16Scalar(unsigned char* out, const Unit16* source, size_t i, size_t end) {
  while (i < end) {
    uint32_t c = source[i++];
    if (IsHighSurrogate(c) && IsLowSurrogate(source[i])) c = CombineSurrogates(c, source[i++]);
    out = PutUtf8(out, c);
  }
  return out;
}

unsigned char* WriteUtf32Scalar(unsigned char* out, const Unit32* source, size_t i, size_t end) {
  for (; i < end; ++i) out = PutUtf8(out, source[i]);
  return out;
}

// ------------------------------------------------------------------ AVX2 ---

#define VDK_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define VDK_AVX2_INLINE __attribute__((target("avx2,bmi,popcnt"), always_inline)) inline
// The scans read whole aligned 32- and 128-byte blocks, which never cross a
// page, so they may read a few bytes before the text's start and after its
// terminator (bytes they ignore). That is safe on every platform the kit runs on, but it
// is outside the text's object, so the address checker is told to look away.
#define VDK_AVX2_SCAN __attribute__((target("avx2,bmi,popcnt"), no_sanitize_address))

// A pshufb pattern that packs the wanted bytes of 16 to the front, and how
// many there are.
struct PackEntry {
  alignas(16) uint8_t shuffle[16];
  uint8_t length;
};
typedef std::array<PackEntry, 256> PackTable;

// Four 32-bit lanes holding 1 to 4 UTF-8 bytes each, from the lowest byte up.
// Indexed by the lanes' byte counts minus one, 2 bits per lane, lane 0 in
// the lowest bits.
constexpr PackTable MakeQuadPackTable() {
  PackTable table{};
  for (unsigned key = 0; key < 256; ++key) {
    PackEntry& entry = table[key];
    unsigned length = 0;
    for (unsigned lane = 0; lane < 4; ++lane) {
      const unsigned count = ((key >> (2 * lane)) & 3) + 1;
      for (unsigned b = 0; b < count; ++b) entry.shuffle[length++] = static_cast<uint8_t>(4 * lane + b);
    }
    entry.length = static_cast<uint8_t>(length);
    while (length < 16) entry.shuffle[length++] = 0x80;  // zero byte
  }
  return table;
}

constexpr PackTable kQuadPack = MakeQuadPackTable();

// Spreads a 4-bit lane mask to 2 bits per lane, so that summing the spread
// masks of "more than 1, 2, 3 bytes" gives a kQuadPack key.
constexpr uint8_t kSpread[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                 0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

VDK_AVX2_INLINE __m128i Splat16(uint16_t value) { return _mm_set1_epi16(static_cast<short>(value)); }
VDK_AVX2_INLINE __m128i Splat32(uint32_t value) { return _mm_set1_epi32(static_cast<int>(value)); }

VDK_AVX2_INLINE unsigned char* StorePacked(unsigned char* out, __m128i bytes, const PackEntry& entry) {
  const __m128i packed = _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(entry.shuffle)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
  return out + entry.length;
}

// Lanes of 16 bits that hold at most `limit` (0x7F or 0x7FF).
VDK_AVX2_INLINE __m128i AtMost16(__m128i units, uint16_t limit) {
  return _mm_cmpeq_epi16(_mm_subs_epu16(units, Splat16(limit)), _mm_setzero_si128());
}

// First two UTF-8 bytes of 8 BMP units, per 16-bit lane: the whole sequence
// of 1- and 2-byte units, the first two bytes of 3-byte ones.
VDK_AVX2_INLINE __m128i LeadingBytes(__m128i u, __m128i ascii, __m128i narrow) {
  const __m128i two = _mm_or_si128(_mm_or_si128(Splat16(0x80C0), _mm_srli_epi16(u, 6)),
                                   _mm_and_si128(_mm_slli_epi16(u, 8), Splat16(0x3F00)));
  const __m128i three = _mm_or_si128(_mm_or_si128(Splat16(0x80E0), _mm_srli_epi16(u, 12)),
                                     _mm_and_si128(_mm_slli_epi16(u, 2), Splat16(0x3F00)));
  return _mm_blendv_epi8(three, _mm_blendv_epi8(two, u, ascii), narrow);
}

// Stores 8 units whose first two bytes are `leading` (16-bit lanes); units
// that are not `ascii` or `short` (two bytes) are 3 bytes, the last being
// 0x80 | (u & 0x3F).
VDK_AVX2_INLINE unsigned char* StoreUnits8(unsigned char* out, __m128i u, __m128i leading, __m128i ascii,
                                           __m128i twoBytesAtMost) {
  const __m128i last = _mm_or_si128(_mm_and_si128(u, Splat16(0x3F)), Splat16(0x80));
  // A unit's pack key bits are 01 for 2 bytes (exactly two) and 10 for 3
  // (not at most two): interleave the two masks a byte each, then flip the
  // second.
  const __m128i exactlyTwo = _mm_xor_si128(ascii, twoBytesAtMost);
  const __m128i masks = _mm_packs_epi16(exactlyTwo, twoBytesAtMost);
  const __m128i interleaved = _mm_unpacklo_epi8(masks, _mm_srli_si128(masks, 8));
  const unsigned keys = static_cast<unsigned>(_mm_movemask_epi8(interleaved)) ^ 0xAAAA;
  out = StorePacked(out, _mm_unpacklo_epi16(leading, last), kQuadPack[keys & 0xFF]);
  return StorePacked(out, _mm_unpackhi_epi16(leading, last), kQuadPack[keys >> 8]);
}

// Encodes 8 BMP units (surrogates included, each as 3 bytes).
VDK_AVX2_INLINE unsigned char* EncodeBmpUnits8(unsigned char* out, __m128i u) {
  const __m128i ascii = AtMost16(u, 0x7F), narrow = AtMost16(u, 0x7FF);
  return StoreUnits8(out, u, LeadingBytes(u, ascii, narrow), ascii, narrow);
}

// Encodes 8 UTF-16 units given with the unit before each (`previous`) and
// after each (`next`). Each half of a pair gives two bytes of the 4-byte
// sequence of cp = 0x10000 + ((high & 0x3FF) << 10) + (low & 0x3FF): the high
// half F0 | cp >> 18 and 80 | (cp >> 12 & 3F), the low half
// 80 | (cp >> 6 & 3F) and 80 | (cp & 3F), where cp >> 10 is
// (high & 0x3FF) + 0x40 and bits 4-5 of the third byte are the high half's
// bits 0-1. Unpaired surrogates are 3 bytes.
VDK_AVX2_INLINE unsigned char* EncodeUnitsWithSurrogates8(unsigned char* out, __m128i u, __m128i previous,
                                                          __m128i next) {
  const __m128i ascii = AtMost16(u, 0x7F), narrow = AtMost16(u, 0x7FF);
  __m128i leading = LeadingBytes(u, ascii, narrow);
  const __m128i top = Splat16(0xFC00), highTag = Splat16(0xD800), lowTag = Splat16(0xDC00);
  const __m128i pairHigh = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(u, top), highTag),
                                         _mm_cmpeq_epi16(_mm_and_si128(next, top), lowTag));
  const __m128i pairLow = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(u, top), lowTag),
                                        _mm_cmpeq_epi16(_mm_and_si128(previous, top), highTag));
  const __m128i plane = _mm_add_epi16(_mm_and_si128(u, Splat16(0x3FF)), Splat16(0x40));  // cp >> 10
  const __m128i highBytes = _mm_or_si128(_mm_or_si128(Splat16(0x80F0), _mm_srli_epi16(plane, 8)),
                                         _mm_and_si128(_mm_slli_epi16(plane, 6), Splat16(0x3F00)));
  const __m128i lowBytes = _mm_or_si128(
      _mm_or_si128(Splat16(0x8080), _mm_slli_epi16(_mm_and_si128(previous, Splat16(3)), 4)),
      _mm_or_si128(_mm_and_si128(_mm_srli_epi16(u, 6), Splat16(0xF)), _mm_and_si128(_mm_slli_epi16(u, 8), Splat16(0x3F00))));
  leading = _mm_blendv_epi8(_mm_blendv_epi8(leading, highBytes, pairHigh), lowBytes, pairLow);
  const __m128i inPair = _mm_or_si128(pairHigh, pairLow);
  return StoreUnits8(out, u, leading, ascii, _mm_or_si128(narrow, inPair));
}

// UTF-8 sequences of code points, one per 32-bit lane from the lowest byte
// up; lanes the caller encodes otherwise are don't-care.
VDK_AVX2_INLINE __m128i TwoByteForm(__m128i c) {
  return _mm_or_si128(_mm_or_si128(Splat32(0x80C0), _mm_srli_epi32(c, 6)),
                      _mm_and_si128(_mm_slli_epi32(c, 8), Splat32(0x3F00)));
}

VDK_AVX2_INLINE __m128i ThreeByteForm(__m128i c) {
  const __m128i lead = _mm_or_si128(Splat32(0x8080E0), _mm_srli_epi32(c, 12));
  const __m128i middle = _mm_and_si128(_mm_slli_epi32(c, 2), Splat32(0x3F00));
  const __m128i last = _mm_and_si128(_mm_slli_epi32(c, 16), Splat32(0x3F0000));
  return _mm_or_si128(lead, _mm_or_si128(middle, last));
}

VDK_AVX2_INLINE __m128i FourByteForm(__m128i c) {
  const __m128i lead = _mm_or_si128(Splat32(0x808080F0), _mm_srli_epi32(c, 18));
  const __m128i second = _mm_and_si128(_mm_srli_epi32(c, 4), Splat32(0x3F00));
  const __m128i third = _mm_and_si128(_mm_slli_epi32(c, 10), Splat32(0x3F0000));
  const __m128i last = _mm_and_si128(_mm_slli_epi32(c, 24), Splat32(0x3F000000));
  return _mm_or_si128(_mm_or_si128(lead, second), _mm_or_si128(third, last));
}

VDK_AVX2_INLINE unsigned LaneMask(__m128i lanes) {
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes)));
}

// Encodes 4 code points (at most U+10FFFF each).
VDK_AVX2_INLINE unsigned char* EncodeCodePoints4(unsigned char* out, __m128i c) {
  const __m128i over1 = _mm_cmpgt_epi32(c, Splat32(0x7F));
  const __m128i over2 = _mm_cmpgt_epi32(c, Splat32(0x7FF));
  const __m128i over3 = _mm_cmpgt_epi32(c, Splat32(0xFFFF));
  __m128i sequences = _mm_blendv_epi8(c, TwoByteForm(c), over1);
  sequences = _mm_blendv_epi8(sequences, ThreeByteForm(c), over2);
  sequences = _mm_blendv_epi8(sequences, FourByteForm(c), over3);
  const unsigned key = kSpread[LaneMask(over1)] + kSpread[LaneMask(over2)] + kSpread[LaneMask(over3)];
  return StorePacked(out, sequences, kQuadPack[key]);
}

VDK_AVX2_INLINE __m256i Splat256(uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }

VDK_AVX2_INLINE uint32_t LaneMask256(__m256i lanes) {
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

// The scans read whole aligned blocks of 32 bytes (128 on the fast path),
// which never cross a page. They start at the block holding the text's first
// unit and ignore the lanes before it and those after the terminator.
struct FirstBlock {
  uintptr_t address;
  uint32_t byteLanes;  // byte lanes at or after the text's start
};

inline FirstBlock FirstBlockOf(const void* source) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(source);
  return {address & ~uintptr_t{31}, ~0u << (address & 31)};
}

// Clears the lanes at and after the first set bit of `terminator`.
inline uint32_t LanesBefore(uint32_t lanes, uint32_t terminator) {
  return terminator ? lanes & ((terminator & (0u - terminator)) - 1) : lanes;
}

// Asks for the 128 bytes that the loops reach a few steps later: the
// hardware's own prefetching alone leaves memory bandwidth unused. A
// prefetch never faults, so it may run past the text.
constexpr uintptr_t kPrefetchDistance = 512;

VDK_AVX2_INLINE void PrefetchAhead(uintptr_t address) {
  _mm_prefetch(reinterpret_cast<const char*>(address + kPrefetchDistance), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(address + kPrefetchDistance + 64), _MM_HINT_T0);
}

VDK_AVX2_INLINE __m256i Load32(uintptr_t address) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(address));
}

VDK_AVX2_INLINE uint32_t ByteMask(__m256i lanes) { return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)); }

// Lane-wise minimum of the 16-bit units of the four blocks at a 128-byte
// boundary.
VDK_AVX2_INLINE __m256i SuperblockMinimum16(uintptr_t address) {
  const __m256i a = Load32(address), b = Load32(address + 32), c = Load32(address + 64), d = Load32(address + 96);
  return _mm256_min_epu16(_mm256_min_epu16(a, b), _mm256_min_epu16(c, d));
}

VDK_AVX2_INLINE bool HasZero16(__m256i v) { return ByteMask(_mm256_cmpeq_epi16(v, _mm256_setzero_si256())) != 0; }
VDK_AVX2_INLINE bool HasZero32(__m256i v) { return ByteMask(_mm256_cmpeq_epi32(v, _mm256_setzero_si256())) != 0; }

// Pairs of a high and a low surrogate among the kept byte lanes of a block of
// UTF-16 units (two lanes per unit), counting a pair whose high half ended
// the previous block; `highCarry` passes the same on to the next block.
VDK_AVX2_INLINE unsigned SurrogatePairs(__m256i v, uint32_t lanes, uint32_t& highCarry) {
  const __m256i tag = _mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xFC00)));
  const uint32_t high = ByteMask(_mm256_cmpeq_epi16(tag, _mm256_set1_epi16(static_cast<short>(0xD800)))) & lanes;
  const uint32_t low = ByteMask(_mm256_cmpeq_epi16(tag, _mm256_set1_epi16(static_cast<short>(0xDC00)))) & lanes;
  const unsigned pairLanes = static_cast<unsigned>(_mm_popcnt_u32(((high << 2) | highCarry) & low));
  highCarry = high >> 30;
  return pairLanes / 2;
}

// Every unit counts 3 bytes, less one for each of "at most 0x7F" and "at
// most 0x7FF"; a pair (6 as two units) counts 4. The 16-bit counters gain at
// most 8 per step, so they are emptied every 2048 steps.
struct Utf16Tally {
  uint64_t asciiUnits = 0;  // units of all-ASCII superblocks, 1 byte each
  uint64_t units = 0;       // the other units
  int64_t adjustment = 0;  // the sum of the -1 per unit and class
  uint64_t pairs = 0;
};

VDK_AVX2_INLINE __m256i NarrowClasses(__m256i v, __m256i& upperBits) {
  const __m256i zero = _mm256_setzero_si256();
  upperBits = _mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800)));
  const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
  return _mm256_add_epi16(ascii, _mm256_cmpeq_epi16(upperBits, zero));
}

VDK_AVX2_INLINE void EmptyCounters(__m256i& counters, Utf16Tally& tally) {
  const __m256i sums = _mm256_madd_epi16(counters, _mm256_set1_epi16(1));
  const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  const __m128i quarter = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
  tally.adjustment += _mm_cvtsi128_si32(_mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 0xB1)));
  counters = _mm256_setzero_si256();
}

// Counts whole 128-byte superblocks from `address` until one holds a
// terminator; returns the address of that one.
VDK_AVX2_SCAN uintptr_t CountUtf16Superblocks(uintptr_t address, Utf16Tally& tally, uint32_t& highCarry) {
  const __m256i surrogateTag = _mm256_set1_epi16(static_cast<short>(0xD800));
  __m256i counters = _mm256_setzero_si256();
  unsigned steps = 0;
  for (;; address += 128) {
    PrefetchAhead(address);
    const __m256i a = Load32(address), b = Load32(address + 32), c = Load32(address + 64), d = Load32(address + 96);
    const __m256i minimum = _mm256_min_epu16(_mm256_min_epu16(a, b), _mm256_min_epu16(c, d));
    if (HasZero16(minimum)) break;
    // Plain ASCII, by far the commonest text, takes one test.
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (_mm256_testz_si256(any, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
      tally.asciiUnits += 64;
      highCarry = 0;
      continue;
    }
    __m256i upperA, upperB, upperC, upperD;
    const __m256i classes = _mm256_add_epi16(_mm256_add_epi16(NarrowClasses(a, upperA), NarrowClasses(b, upperB)),
                                             _mm256_add_epi16(NarrowClasses(c, upperC), NarrowClasses(d, upperD)));
    counters = _mm256_add_epi16(counters, classes);
    const __m256i surrogates =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(upperA, surrogateTag), _mm256_cmpeq_epi16(upperB, surrogateTag)),
                        _mm256_or_si256(_mm256_cmpeq_epi16(upperC, surrogateTag), _mm256_cmpeq_epi16(upperD, surrogateTag)));
    if (_mm256_testz_si256(surrogates, surrogates)) {
      highCarry = 0;
    } else {
      tally.pairs += SurrogatePairs(a, ~0u, highCarry) + SurrogatePairs(b, ~0u, highCarry);
      tally.pairs += SurrogatePairs(c, ~0u, highCarry) + SurrogatePairs(d, ~0u, highCarry);
    }
    tally.units += 64;
    if (++steps % 2048 == 0) EmptyCounters(counters, tally);
  }
  EmptyCounters(counters, tally);
  return address;
}

// Blocks outside the superblocks are counted in byte lanes (two per unit),
// so those sums are twice the true counts.
VDK_AVX2_SCAN SourceScan CountUtf16Avx2(const Unit16* source) {
  const FirstBlock first = FirstBlockOf(source);
  const __m256i zero = _mm256_setzero_si256();
  Utf16Tally tally;
  uint64_t twiceBytes = 0;
  uint32_t highCarry = 0;  // byte lanes of a high surrogate ending the last block
  uintptr_t address = first.address;
  for (uint32_t lanes = first.byteLanes;; address += 32, lanes = ~0u) {
    if (lanes == ~0u && address % 128 == 0) address = CountUtf16Superblocks(address, tally, highCarry);
    const __m256i v = Load32(address);
    const uint32_t terminator = ByteMask(_mm256_cmpeq_epi16(v, zero)) & lanes;
    lanes = LanesBefore(lanes, terminator);
    const uint32_t ascii = ByteMask(_mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero));
    const uint32_t narrow = ByteMask(_mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800))), zero));
    twiceBytes += static_cast<unsigned>(_mm_popcnt_u32(lanes) + _mm_popcnt_u32(lanes & ~ascii) +
                                        _mm_popcnt_u32(lanes & ~narrow));
    if (lanes & ~narrow) {
      twiceBytes -= 4u * SurrogatePairs(v, lanes, highCarry);  // a pair is 6 bytes as two units, 4 as one
    } else {
      highCarry = 0;
    }
    if (terminator) {
      const size_t units = (address + _tzcnt_u32(terminator) - reinterpret_cast<uintptr_t>(source)) / 2;
      if (units > 0 && IsHighSurrogate(source[units - 1])) return kFailedScan;
      const int64_t superblockBytes = static_cast<int64_t>(tally.asciiUnits + 3 * tally.units) +
                                      tally.adjustment - static_cast<int64_t>(2 * tally.pairs);
      return {units, static_cast<size_t>(twiceBytes / 2 + static_cast<uint64_t>(superblockBytes)), true};
    }
  }
}

// Skips whole 128-byte superblocks from `address` until one holds a
// terminator; returns the address of that one.
VDK_AVX2_SCAN uintptr_t SkipUtf16Superblocks(uintptr_t address) {
  for (;; address += 128) {
    PrefetchAhead(address);
    if (HasZero16(SuperblockMinimum16(address))) return address;
  }
}

// Finds the terminator only; `bytes` stays 0.
VDK_AVX2_SCAN SourceScan MeasureUtf16Avx2(const Unit16* source) {
  const FirstBlock first = FirstBlockOf(source);
  uintptr_t address = first.address;
  for (uint32_t lanes = first.byteLanes;; address += 32, lanes = ~0u) {
    if (lanes == ~0u && address % 128 == 0) address = SkipUtf16Superblocks(address);
    const uint32_t terminator = ByteMask(_mm256_cmpeq_epi16(Load32(address), _mm256_setzero_si256())) & lanes;
    if (terminator) {
      const size_t units = (address + _tzcnt_u32(terminator) - reinterpret_cast<uintptr_t>(source)) / 2;
      if (units > 0 && IsHighSurrogate(source[units - 1])) return kFailedScan;
      return {units, 0, true};
    }
  }
}

// UTF-32: lane masks have one bit per unit.
inline uint32_t FirstUnitLanes(const Unit32* source) {
  return (0xFFu << ((reinterpret_cast<uintptr_t>(source) & 31) / 4)) & 0xFF;
}

VDK_AVX2_INLINE bool AllInRange(__m256i v) {
  const __m256i capped = _mm256_min_epu32(v, Splat256(kLastCodePoint));
  return ByteMask(_mm256_cmpeq_epi32(capped, v)) == ~0u;
}

// Counts whole 128-byte superblocks of valid units from `address` until one
// holds a terminator (returned) or a value out of range (0 returned). Each
// unit is 1 byte, plus one for each of "more than 0x7F, 0x7FF, 0xFFFF".
// Adds the extra bytes kept (negated) in the lanes of `extra` and clears it.
// (No stack array here: it would be inlined into a scan the address checker
// does not see, which then cannot clear the array's poisoned shadow.)
VDK_AVX2_INLINE void EmptyExtra(__m256i& extra, uint64_t& bytes) {
  const __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(extra)),
                                        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(extra, 1)));
  const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
  bytes -= static_cast<uint64_t>(_mm_cvtsi128_si64(pair) + _mm_extract_epi64(pair, 1));
  extra = _mm256_setzero_si256();
}

// Minus the bytes past the first of each lane's unit: -1 per "more than
// 0x7F, 0x7FF, 0xFFFF".
VDK_AVX2_INLINE __m256i ExtraBytes(__m256i v) {
  return _mm256_add_epi32(_mm256_cmpgt_epi32(v, Splat256(0x7F)),
                          _mm256_add_epi32(_mm256_cmpgt_epi32(v, Splat256(0x7FF)), _mm256_cmpgt_epi32(v, Splat256(0xFFFF))));
}

VDK_AVX2_SCAN uintptr_t CountUtf32Superblocks(uintptr_t address, uint64_t& bytes) {
  __m256i extra = _mm256_setzero_si256();  // minus the extra bytes, per lane
  uint64_t units = 0;
  uint32_t steps = 0;  // superblocks added to `extra`
  for (;; address += 128) {
    PrefetchAhead(address);
    const __m256i a = Load32(address), b = Load32(address + 32), c = Load32(address + 64), d = Load32(address + 96);
    const __m256i minimum = _mm256_min_epu32(_mm256_min_epu32(a, b), _mm256_min_epu32(c, d));
    if (HasZero32(minimum)) break;
    units += 32;
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (_mm256_testz_si256(any, Splat256(~0x7Fu))) continue;  // plain ASCII: 1 byte per unit
    if (!AllInRange(_mm256_max_epu32(_mm256_max_epu32(a, b), _mm256_max_epu32(c, d)))) return 0;
    extra = _mm256_add_epi32(extra, _mm256_add_epi32(ExtraBytes(a), ExtraBytes(b)));
    extra = _mm256_add_epi32(extra, _mm256_add_epi32(ExtraBytes(c), ExtraBytes(d)));
    if (++steps % (1u << 24) == 0) EmptyExtra(extra, bytes);  // a lane loses at most 12 per superblock
  }
  EmptyExtra(extra, bytes);
  bytes += units;
  return address;
}

VDK_AVX2_SCAN SourceScan CountUtf32Avx2(const Unit32* source) {
  const __m256i zero = _mm256_setzero_si256();
  uint64_t bytes = 0;
  uintptr_t address = FirstBlockOf(source).address;
  for (uint32_t lanes = FirstUnitLanes(source);; address += 32, lanes = 0xFF) {
    if (lanes == 0xFF && address % 128 == 0) {
      address = CountUtf32Superblocks(address, bytes);
      if (address == 0) return kFailedScan;
    }
    const __m256i v = Load32(address);
    const uint32_t terminator = LaneMask256(_mm256_cmpeq_epi32(v, zero)) & lanes;
    lanes = LanesBefore(lanes, terminator);
    const uint32_t inRange = LaneMask256(_mm256_cmpeq_epi32(_mm256_min_epu32(v, Splat256(kLastCodePoint)), v));
    if (lanes & ~inRange) return kFailedScan;
    const uint32_t over1 = LaneMask256(_mm256_cmpgt_epi32(v, Splat256(0x7F)));
    const uint32_t over2 = LaneMask256(_mm256_cmpgt_epi32(v, Splat256(0x7FF)));
    const uint32_t over3 = LaneMask256(_mm256_cmpgt_epi32(v, Splat256(0xFFFF)));
    bytes += static_cast<unsigned>(_mm_popcnt_u32(lanes) + _mm_popcnt_u32(lanes & over1) +
                                   _mm_popcnt_u32(lanes & over2) + _mm_popcnt_u32(lanes & over3));
    if (terminator) {
      const size_t units = (address + 4 * _tzcnt_u32(terminator) - reinterpret_cast<uintptr_t>(source)) / 4;
      return {units, static_cast<size_t>(bytes), true};
    }
  }
}

// Skips whole 128-byte superblocks of valid units from `address` until one
// holds a terminator (returned) or a value out of range (0 returned).
VDK_AVX2_SCAN uintptr_t SkipUtf32Superblocks(uintptr_t address) {
  for (;; address += 128) {
    PrefetchAhead(address);
    const __m256i a = Load32(address), b = Load32(address + 32), c = Load32(address + 64), d = Load32(address + 96);
    if (HasZero32(_mm256_min_epu32(_mm256_min_epu32(a, b), _mm256_min_epu32(c, d)))) return address;
    if (!AllInRange(_mm256_max_epu32(_mm256_max_epu32(a, b), _mm256_max_epu32(c, d)))) return 0;
  }
}

// Finds the terminator and checks the range only; `bytes` stays 0.
VDK_AVX2_SCAN SourceScan MeasureUtf32Avx2(const Unit32* source) {
  const __m256i zero = _mm256_setzero_si256();
  uintptr_t address = FirstBlockOf(source).address;
  for (uint32_t lanes = FirstUnitLanes(source);; address += 32, lanes = 0xFF) {
    if (lanes == 0xFF && address % 128 == 0) {
      address = SkipUtf32Superblocks(address);
      if (address == 0) return kFailedScan;
    }
    const __m256i v = Load32(address);
    const uint32_t terminator = LaneMask256(_mm256_cmpeq_epi32(v, zero)) & lanes;
    lanes = LanesBefore(lanes, terminator);
    const uint32_t inRange = LaneMask256(_mm256_cmpeq_epi32(_mm256_min_epu32(v, Splat256(kLastCodePoint)), v));
    if (lanes & ~inRange) return kFailedScan;
    if (terminator) {
      return {(address + 4 * _tzcnt_u32(terminator) - reinterpret_cast<uintptr_t>(source)) / 4, 0, true};
    }
  }
}

// Room the vector writers leave at the end for the scalar loop (see top).
constexpr size_t kTailUnits = 16;

// Encodes the 8 UTF-16 units `units` loaded from source[i..i+7]; reads
// source[i - 1] (when i > 0) and source[i + 8] too. A pair may be split
// between two steps.
VDK_AVX2_INLINE unsigned char* EncodeUtf16Units8(unsigned char* out, __m128i units, const Unit16* source, size_t i) {
  const __m128i surrogates = _mm_cmpeq_epi16(_mm_and_si128(units, Splat16(0xF800)), Splat16(0xD800));
  if (_mm_testz_si128(surrogates, surrogates)) return EncodeBmpUnits8(out, units);
  const __m128i previous = i > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i - 1))
                                 : _mm_slli_si128(units, 2);  // nothing before the text
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 1));
  return EncodeUnitsWithSurrogates8(out, units, previous, next);
}

// The last two bytes of the pair whose low half is at source[i].
inline unsigned char* PutPairEnd(unsigned char* out, const Unit16* source, size_t i) {
  const uint32_t c = CombineSurrogates(source[i - 1], source[i]);
  out[0] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return out + 2;
}

// Encodes the 16 units at source[i].
VDK_AVX2_INLINE unsigned char* EncodeUnits16(unsigned char* out, const Unit16* source, size_t i) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 8));
  if (_mm_testz_si128(_mm_or_si128(a, b), Splat16(0xFF80))) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return out + 16;
  }
  out = EncodeUtf16Units8(out, a, source, i);
  return EncodeUtf16Units8(out, b, source, i + 8);
}

// Narrows the 32 units at source[i] to 32 bytes when all are ASCII.
VDK_AVX2_INLINE bool NarrowAscii32(unsigned char* out, const Unit16* source, size_t i) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 16));
  if (!_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_set1_epi16(static_cast<short>(0xFF80)))) return false;
  // The pack interleaves the 128-bit halves of a and b: put them back in order.
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
  return true;
}

// Encodes 8 UTF-32 code points, a and b.
VDK_AVX2_INLINE unsigned char* EncodeUtf32Units8(unsigned char* out, __m128i a, __m128i b) {
  if (_mm_testz_si128(_mm_or_si128(a, b), Splat32(~0xFFFFu))) return EncodeBmpUnits8(out, _mm_packus_epi32(a, b));
  return EncodeCodePoints4(EncodeCodePoints4(out, a), b);
}

// Encodes the 16 code points at source[i].
VDK_AVX2_INLINE unsigned char* EncodeUnits16(unsigned char* out, const Unit32* source, size_t i) {
  const auto* block = reinterpret_cast<const __m128i*>(source + i);
  const __m128i a = _mm_loadu_si128(block), b = _mm_loadu_si128(block + 1);
  const __m128i c = _mm_loadu_si128(block + 2), d = _mm_loadu_si128(block + 3);
  const __m128i all = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  if (_mm_testz_si128(all, Splat32(~0x7Fu))) {
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return out + 16;
  }
  out = EncodeUtf32Units8(out, a, b);
  return EncodeUtf32Units8(out, c, d);
}

// Narrows the 32 code points at source[i] to 32 bytes when all are ASCII.
VDK_AVX2_INLINE bool NarrowAscii32(unsigned char* out, const Unit32* source, size_t i) {
  const auto* block = reinterpret_cast<const __m256i*>(source + i);
  const __m256i a = _mm256_loadu_si256(block), b = _mm256_loadu_si256(block + 1);
  const __m256i c = _mm256_loadu_si256(block + 2), d = _mm256_loadu_si256(block + 3);
  const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
  if (!_mm256_testz_si256(all, Splat256(~0x7Fu))) return false;
  // Both packs work within 128-bit halves: the bytes come out in the order
  // 0 2 4 6 1 3 5 7 of 4-unit groups.
  const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
  const __m256i bytes = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
  return true;
}

// The vector part of both writers: 32 ASCII units narrow to 32 bytes in one
// step; other blocks go 16 units at a time. Stops kTailUnits short of the
// end and returns where the scalar loop goes on.
template <class Unit>
VDK_AVX2_INLINE size_t WriteBlocksAvx2(unsigned char*& out, const Unit* source, size_t units) {
  size_t i = 0;
  for (; i + 32 + kTailUnits <= units; i += 32) {
    PrefetchAhead(reinterpret_cast<uintptr_t>(source + i));
    if (NarrowAscii32(out, source, i)) {
      out += 32;
    } else {
      out = EncodeUnits16(out, source, i);
      out = EncodeUnits16(out, source, i + 16);
    }
  }
  if (i + 16 + kTailUnits <= units) {
    out = EncodeUnits16(out, source, i);
    i += 16;
  }
  return i;
}

VDK_AVX2 unsigned char* WriteUtf16Avx2(unsigned char* out, const Unit16* source, size_t units) {
  size_t i = WriteBlocksAvx2(out, source, units);
  // The vector steps wrote only the first half of a pair they split here.
  if (i > 0 && i < units && IsHighSurrogate(source[i - 1]) && IsLowSurrogate(source[i])) {
    out = PutPairEnd(out, source, i);
    ++i;
  }
  return WriteUtf16Scalar(out, source, i, units);
}

VDK_AVX2 unsigned char* WriteUtf32Avx2(unsigned char* out, const Unit32* source, size_t units) {
  const size_t i = WriteBlocksAvx2(out, source, units);
  return WriteUtf32Scalar(out, source, i, units);
}

#undef VDK_AVX2
#undef VDK_AVX2_INLINE
#undef VDK_AVX2_SCAN

// -------------------------------------------------------------- dispatch ---

bool CpuRunsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

// Constant-initialised, so the encoders work during static construction and
// destruction too; -1 until the first call picks the fastest path.
std::atomic<int> g_encoderPath{-1};

INKEncoderPath CurrentPath() {
  int path = g_encoderPath.load(std::memory_order_relaxed);
  if (path < 0) {
    path = static_cast<int>(CpuRunsAvx2() ? INKEncoderPath::kAvx2 : INKEncoderPath::kScalar);
    g_encoderPath.store(path, std::memory_order_relaxed);
  }
  return static_cast<INKEncoderPath>(path);
}

// The vector scans need units at their natural alignment.
template <class Unit>
bool IsAligned(const Unit* source) {
  return reinterpret_cast<uintptr_t>(source) % sizeof(Unit) == 0;
}

unsigned long Failed(unsigned char* destination) {
  if (destination) destination[0] = 0;
  return 0;
}

// The two passes of one encoder. The writing pass measures the text (its
// length, and whether it fails) before it writes anything.
struct Utf16Encoder {
  SourceScan (*count)(const Unit16*);
  SourceScan (*measure)(const Unit16*);
  unsigned char* (*write)(unsigned char*, const Unit16*, size_t);
};

struct Utf32Encoder {
  SourceScan (*count)(const Unit32*);
  SourceScan (*measure)(const Unit32*);
  unsigned char* (*write)(unsigned char*, const Unit32*, size_t);
};

unsigned char* WriteUtf16ScalarAll(unsigned char* out, const Unit16* source, size_t units) {
  return WriteUtf16Scalar(out, source, 0, units);
}
unsigned char* WriteUtf32ScalarAll(unsigned char* out, const Unit32* source, size_t units) {
  return WriteUtf32Scalar(out, source, 0, units);
}

constexpr Utf16Encoder kUtf16Scalar{ScanUtf16Scalar, ScanUtf16Scalar, WriteUtf16ScalarAll};
constexpr Utf16Encoder kUtf16Avx2{CountUtf16Avx2, MeasureUtf16Avx2, WriteUtf16Avx2};
constexpr Utf32Encoder kUtf32Scalar{ScanUtf32Scalar, ScanUtf32Scalar, WriteUtf32ScalarAll};
constexpr Utf32Encoder kUtf32Avx2{CountUtf32Avx2, MeasureUtf32Avx2, WriteUtf32Avx2};

template <class Encoder, class UnitPointer>
unsigned long Convert(const Encoder& encoder, unsigned char* destination, UnitPointer source) {
  if (!destination) {
    const SourceScan counted = encoder.count(source);
    return counted.valid ? counted.bytes : 0;
  }
  const SourceScan measured = encoder.measure(source);
  if (!measured.valid) return Failed(destination);
  unsigned char* end = encoder.write(destination, source, measured.units);
  *end = 0;
  const auto written = static_cast<unsigned long>(end - destination);
  assert(written == encoder.count(source).bytes);  // the counting pass agrees
  return written;
}

}  // namespace

unsigned long INKConvertVOSCHAR16ToVOSCHAR8(unsigned char* destination, const unsigned short* source) {
  static const Unit16 kEmpty = 0;
  const Unit16* units = source ? source : &kEmpty;
  const bool vector = CurrentPath() == INKEncoderPath::kAvx2 && IsAligned(units);
  return Convert(vector ? kUtf16Avx2 : kUtf16Scalar, destination, units);
}

unsigned long INKConvertVOSCHAR32ToVOSCHAR8(unsigned char* destination, const uint32_t* source) {
  static const Unit32 kEmpty = 0;
  const Unit32* units = source ? reinterpret_cast<const Unit32*>(source) : &kEmpty;
  const bool vector = CurrentPath() == INKEncoderPath::kAvx2 && IsAligned(units);
  return Convert(vector ? kUtf32Avx2 : kUtf32Scalar, destination, units);
}

unsigned long INKNativeToUTF(unsigned char* destination, const wchar_t* source) {
  static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide text must have 32-bit units");
  return INKConvertVOSCHAR32ToVOSCHAR8(destination, reinterpret_cast<const Unit32*>(source));
}

bool INKSelectEncoderPath(INKEncoderPath path) {
  if (path == INKEncoderPath::kAvx2 && !CpuRunsAvx2()) return false;
  g_encoderPath.store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

INKEncoderPath INKCurrentEncoderPath() { return CurrentPath(); }
