// UTF-16 and UTF-32 to UTF-8 encoders (declared in VDKEncoding.h).
//
// Each call first scans the source up to its terminator: that gives the unit
// count, the UTF-8 byte count and whether the text fails. A counting call
// stops there. A writing call then encodes the known number of units, so it
// writes nothing but the terminator for a failing text and the counting and
// writing passes share one definition of the count.
//
// Two implementations: a scalar loop, and AVX2 kernels chosen at run time.
// The vector writers encode 8 units per step and may store up to 12 bytes
// past the bytes of a step; they stop 16 units before the end of the source
// so that those stores land inside the output still to be written (every
// unit yields at least one byte) and the scalar loop finishes the text.

#include "vdklib/VDKEncoding.h"

#include <immintrin.h>

#include <array>
#include <cassert>
#include <atomic>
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
  size_t bytes;  // UTF-8 bytes they encode to (meaningless when !valid)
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
// The scans read whole aligned 32-byte blocks, which never cross a page, so
// they may read a few bytes before the text's start and after its terminator
// (bytes they ignore). That is safe on every platform the kit runs on, but it
// is outside the text's object, so the address checker is told to look away.
#define VDK_AVX2_SCAN __attribute__((target("avx2,bmi,popcnt"), no_sanitize_address))

// Shuffle that packs four 32-bit lanes holding 1 to 4 UTF-8 bytes each (from
// the lowest byte up) into consecutive bytes. Indexed by the lanes' byte
// counts minus one, 2 bits per lane, lane 0 in the lowest bits.
struct PackEntry {
  alignas(16) uint8_t shuffle[16];
  uint8_t length;
};

constexpr std::array<PackEntry, 256> MakePackTable() {
  std::array<PackEntry, 256> table{};
  for (unsigned key = 0; key < 256; ++key) {
    PackEntry entry{};
    unsigned length = 0;
    for (unsigned lane = 0; lane < 4; ++lane) {
      const unsigned count = ((key >> (2 * lane)) & 3) + 1;
      for (unsigned b = 0; b < count; ++b) entry.shuffle[length++] = static_cast<uint8_t>(4 * lane + b);
    }
    for (unsigned k = length; k < 16; ++k) entry.shuffle[k] = 0x80;  // zero byte
    entry.length = static_cast<uint8_t>(length);
    table[key] = entry;
  }
  return table;
}

constexpr std::array<PackEntry, 256> kPackTable = MakePackTable();

// Spreads a 4-bit lane mask to 2 bits per lane, so that summing the spread
// masks of "more than 1, 2, 3 bytes" gives the pack table key.
constexpr uint8_t kSpread[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                 0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

VDK_AVX2 inline uint32_t LaneMask(__m256i lanes) {
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

VDK_AVX2 inline __m256i Splat(uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }

// UTF-8 sequences of code points (all at most U+10FFFF), one per lane, from
// the lowest byte up; lanes the caller encodes otherwise are don't-care.
VDK_AVX2 inline __m256i TwoByteForm(__m256i c) {
  return _mm256_or_si256(
      _mm256_or_si256(Splat(0x80C0), _mm256_srli_epi32(c, 6)),
      _mm256_and_si256(_mm256_slli_epi32(c, 8), Splat(0x3F00)));
}

VDK_AVX2 inline __m256i ThreeByteForm(__m256i c) {
  const __m256i lead = _mm256_or_si256(Splat(0x8080E0), _mm256_srli_epi32(c, 12));
  const __m256i middle = _mm256_and_si256(_mm256_slli_epi32(c, 2), Splat(0x3F00));
  const __m256i last = _mm256_and_si256(_mm256_slli_epi32(c, 16), Splat(0x3F0000));
  return _mm256_or_si256(lead, _mm256_or_si256(middle, last));
}

VDK_AVX2 inline __m256i FourByteForm(__m256i c) {
  const __m256i lead = _mm256_or_si256(Splat(0x808080F0), _mm256_srli_epi32(c, 18));
  const __m256i second = _mm256_and_si256(_mm256_srli_epi32(c, 4), Splat(0x3F00));
  const __m256i third = _mm256_and_si256(_mm256_slli_epi32(c, 10), Splat(0x3F0000));
  const __m256i last = _mm256_and_si256(_mm256_slli_epi32(c, 24), Splat(0x3F000000));
  return _mm256_or_si256(_mm256_or_si256(lead, second), _mm256_or_si256(third, last));
}

// Packs the sequences of 8 lanes; keyLow and keyHigh are the pack keys of
// lanes 0-3 and 4-7. Stores 16 bytes per half; returns the end of the output.
VDK_AVX2 inline unsigned char* StoreSequences(unsigned char* out, __m256i sequences, unsigned keyLow,
                                              unsigned keyHigh) {
  const PackEntry& low = kPackTable[keyLow];
  const PackEntry& high = kPackTable[keyHigh];
  const __m256i shuffle = _mm256_setr_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(low.shuffle)),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(high.shuffle)));
  const __m256i packed = _mm256_shuffle_epi8(sequences, shuffle);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  out += low.length;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
  return out + high.length;
}

// Encodes 8 code points (at most U+10FFFF each).
VDK_AVX2 inline unsigned char* EncodeCodePoints8(unsigned char* out, __m256i c) {
  const __m256i over1 = _mm256_cmpgt_epi32(c, Splat(0x7F));
  const __m256i over2 = _mm256_cmpgt_epi32(c, Splat(0x7FF));
  const __m256i over3 = _mm256_cmpgt_epi32(c, Splat(0xFFFF));
  __m256i sequences = _mm256_blendv_epi8(c, TwoByteForm(c), over1);
  sequences = _mm256_blendv_epi8(sequences, ThreeByteForm(c), over2);
  sequences = _mm256_blendv_epi8(sequences, FourByteForm(c), over3);
  const uint32_t m1 = LaneMask(over1), m2 = LaneMask(over2), m3 = LaneMask(over3);
  const unsigned keyLow = kSpread[m1 & 15] + kSpread[m2 & 15] + kSpread[m3 & 15];
  const unsigned keyHigh = kSpread[m1 >> 4] + kSpread[m2 >> 4] + kSpread[m3 >> 4];
  return StoreSequences(out, sequences, keyLow, keyHigh);
}

// Encodes 8 UTF-16 units at source[0..7] (source[8] is read too). A pair
// whose high half is at lane 0-6 is written as its first two bytes from the
// high lane and its last two from the low lane; a pair starting at lane 7
// is written whole from lane 7 and its low half source[8] is consumed.
// Returns the number of units consumed, 8 or 9.
VDK_AVX2 inline size_t EncodeUtf16Units8(unsigned char*& out, const Unit16* source) {
  const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
  const __m256i units = _mm256_cvtepu16_epi32(raw);
  const __m128i surrogates = _mm_cmpeq_epi16(_mm_and_si128(raw, _mm_set1_epi16(static_cast<short>(0xF800))),
                                             _mm_set1_epi16(static_cast<short>(0xD800)));
  if (_mm_testz_si128(surrogates, surrogates)) {
    out = EncodeCodePoints8(out, units);
    return 8;
  }
  const __m256i next = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 1)));
  const __m256i previous = _mm256_permutevar8x32_epi32(units, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
  const __m256i top = Splat(0xFC00), highTag = Splat(0xD800), lowTag = Splat(0xDC00);
  const __m256i unitIsHigh = _mm256_cmpeq_epi32(_mm256_and_si256(units, top), highTag);
  const __m256i unitIsLow = _mm256_cmpeq_epi32(_mm256_and_si256(units, top), lowTag);
  const __m256i nextIsLow = _mm256_cmpeq_epi32(_mm256_and_si256(next, top), lowTag);
  const __m256i previousIsHigh = _mm256_cmpeq_epi32(_mm256_and_si256(previous, top), highTag);
  const __m256i notLane0 = _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1);
  const __m256i pairHigh = _mm256_and_si256(unitIsHigh, nextIsLow);
  const __m256i pairLow = _mm256_and_si256(_mm256_and_si256(previousIsHigh, unitIsLow), notLane0);

  // (high << 10) + low - 0x35FDC00 combines a pair: see CombineSurrogates.
  const __m256i bias = Splat(0x35FDC00);
  const __m256i fromHigh = _mm256_sub_epi32(_mm256_add_epi32(_mm256_slli_epi32(units, 10), next), bias);
  const __m256i fromLow = _mm256_sub_epi32(_mm256_add_epi32(_mm256_slli_epi32(previous, 10), units), bias);

  const __m256i over1 = _mm256_cmpgt_epi32(units, Splat(0x7F));
  const __m256i over2 = _mm256_cmpgt_epi32(units, Splat(0x7FF));
  __m256i sequences = _mm256_blendv_epi8(units, TwoByteForm(units), over1);
  sequences = _mm256_blendv_epi8(sequences, ThreeByteForm(units), over2);
  sequences = _mm256_blendv_epi8(sequences, FourByteForm(fromHigh), pairHigh);
  sequences = _mm256_blendv_epi8(sequences, _mm256_srli_epi32(FourByteForm(fromLow), 16), pairLow);

  // Pair lanes count as 2 bytes (over1 + over2 - 1); a pair at lane 7 as 4.
  const uint32_t m1 = LaneMask(over1), m2 = LaneMask(over2);
  const uint32_t inPair = LaneMask(_mm256_or_si256(pairHigh, pairLow));
  const bool pairAtLane7 = (LaneMask(pairHigh) & 0x80) != 0;
  const unsigned keyLow = kSpread[m1 & 15] + kSpread[m2 & 15] - kSpread[inPair & 15];
  const unsigned keyHigh =
      kSpread[m1 >> 4] + kSpread[m2 >> 4] - kSpread[inPair >> 4] + (pairAtLane7 ? 2u << 6 : 0u);
  out = StoreSequences(out, sequences, keyLow, keyHigh);
  return pairAtLane7 ? 9 : 8;
}

// Block of a scan: the aligned 32-byte block holding `source` and the byte
// lanes of it at or after `source`.
struct FirstBlock {
  uintptr_t address;
  uint32_t byteLanes;
};

inline FirstBlock FirstBlockOf(const void* source) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(source);
  return {address & ~uintptr_t{31}, ~0u << (address & 31)};
}

// Clears the lanes at and after the first set bit of `terminator`.
inline uint32_t LanesBefore(uint32_t lanes, uint32_t terminator) {
  return terminator ? lanes & ((terminator & (0u - terminator)) - 1) : lanes;
}

// Counts in byte lanes: each unit has two, so sums are twice the true counts.
VDK_AVX2_SCAN SourceScan ScanUtf16Avx2(const Unit16* source) {
  const FirstBlock first = FirstBlockOf(source);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top = _mm256_set1_epi16(static_cast<short>(0xFC00));
  uint64_t twiceBytes = 0;
  uint32_t highCarry = 0;  // byte lanes of a high surrogate ending the last block
  uintptr_t address = first.address;
  for (uint32_t lanes = first.byteLanes;; address += 32, lanes = ~0u) {
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(address));
    const uint32_t terminator = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, zero))) & lanes;
    lanes = LanesBefore(lanes, terminator);
    const uint32_t ascii = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero)));
    const uint32_t narrow = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800))), zero)));
    twiceBytes += static_cast<unsigned>(_mm_popcnt_u32(lanes) + _mm_popcnt_u32(lanes & ~ascii) +
                                        _mm_popcnt_u32(lanes & ~narrow));
    if (lanes & ~narrow) {
      const __m256i tag = _mm256_and_si256(v, top);
      const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(
                                _mm256_cmpeq_epi16(tag, _mm256_set1_epi16(static_cast<short>(0xD800))))) & lanes;
      const uint32_t low = static_cast<uint32_t>(_mm256_movemask_epi8(
                               _mm256_cmpeq_epi16(tag, _mm256_set1_epi16(static_cast<short>(0xDC00))))) & lanes;
      // A pair is 6 bytes as two units, 4 as one character.
      twiceBytes -= 2u * static_cast<unsigned>(_mm_popcnt_u32(((high << 2) | highCarry) & low));
      highCarry = high >> 30;
    } else {
      highCarry = 0;
    }
    if (terminator) {
      const size_t units = (address + _tzcnt_u32(terminator) - reinterpret_cast<uintptr_t>(source)) / 2;
      if (units > 0 && IsHighSurrogate(source[units - 1])) return kFailedScan;
      return {units, static_cast<size_t>(twiceBytes / 2), true};
    }
  }
}

// Lane masks here have one bit per 32-bit unit.
VDK_AVX2_SCAN SourceScan ScanUtf32Avx2(const Unit32* source) {
  const FirstBlock first = FirstBlockOf(source);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i last = Splat(kLastCodePoint);
  uint64_t bytes = 0;
  uintptr_t address = first.address;
  const uint32_t startLane = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(source) & 31) / 4;
  for (uint32_t lanes = (0xFFu << startLane) & 0xFF;; address += 32, lanes = 0xFF) {
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(address));
    const uint32_t terminator = LaneMask(_mm256_cmpeq_epi32(v, zero)) & lanes;
    lanes = LanesBefore(lanes, terminator);
    const uint32_t inRange = LaneMask(_mm256_cmpeq_epi32(_mm256_min_epu32(v, last), v));
    if (lanes & ~inRange) return kFailedScan;
    const uint32_t over1 = LaneMask(_mm256_cmpgt_epi32(v, Splat(0x7F)));
    const uint32_t over2 = LaneMask(_mm256_cmpgt_epi32(v, Splat(0x7FF)));
    const uint32_t over3 = LaneMask(_mm256_cmpgt_epi32(v, Splat(0xFFFF)));
    bytes += static_cast<unsigned>(_mm_popcnt_u32(lanes) + _mm_popcnt_u32(lanes & over1) +
                                   _mm_popcnt_u32(lanes & over2) + _mm_popcnt_u32(lanes & over3));
    if (terminator) {
      const size_t units = (address + 4 * _tzcnt_u32(terminator) - reinterpret_cast<uintptr_t>(source)) / 4;
      return {units, static_cast<size_t>(bytes), true};
    }
  }
}

// Room the vector writers leave at the end for the scalar loop (see top).
constexpr size_t kTailUnits = 16;

VDK_AVX2 unsigned char* WriteUtf16Avx2(unsigned char* out, const Unit16* source, size_t units) {
  size_t i = 0;
  while (i + 32 + kTailUnits <= units) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 16));
    if (_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
      const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
      out += 32;
      i += 32;
      continue;
    }
    const size_t end = i + 32;
    while (i < end) i += EncodeUtf16Units8(out, source + i);
  }
  return WriteUtf16Scalar(out, source, i, units);
}

VDK_AVX2 unsigned char* WriteUtf32Avx2(unsigned char* out, const Unit32* source, size_t units) {
  size_t i = 0;
  while (i + 32 + kTailUnits <= units) {
    const auto* block = reinterpret_cast<const __m256i*>(source + i);
    const __m256i a = _mm256_loadu_si256(block), b = _mm256_loadu_si256(block + 1);
    const __m256i c = _mm256_loadu_si256(block + 2), d = _mm256_loadu_si256(block + 3);
    const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (_mm256_testz_si256(all, Splat(~0x7Fu))) {
      const __m256i words = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
      const __m256i bytes = _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
      out += 32;
    } else {
      out = EncodeCodePoints8(out, a);
      out = EncodeCodePoints8(out, b);
      out = EncodeCodePoints8(out, c);
      out = EncodeCodePoints8(out, d);
    }
    i += 32;
  }
  return WriteUtf32Scalar(out, source, i, units);
}

#undef VDK_AVX2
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

unsigned long Finish(unsigned char* destination, const SourceScan& scan) {
  if (!scan.valid) {
    if (destination) destination[0] = 0;
    return 0;
  }
  if (destination) destination[scan.bytes] = 0;
  return scan.bytes;
}

}  // namespace

unsigned long INKConvertVOSCHAR16ToVOSCHAR8(unsigned char* destination, const unsigned short* source) {
  static const Unit16 kEmpty = 0;
  const Unit16* units = source ? source : &kEmpty;
  const bool vector = CurrentPath() == INKEncoderPath::kAvx2 && IsAligned(units);
  const SourceScan scan = vector ? ScanUtf16Avx2(units) : ScanUtf16Scalar(units);
  if (!scan.valid || !destination) return Finish(destination, scan);
  unsigned char* end = vector ? WriteUtf16Avx2(destination, units, scan.units)
                              : WriteUtf16Scalar(destination, units, 0, scan.units);
  assert(end == destination + scan.bytes);
  (void)end;
  return Finish(destination, scan);
}

unsigned long INKConvertVOSCHAR32ToVOSCHAR8(unsigned char* destination, const uint32_t* source) {
  static const Unit32 kEmpty = 0;
  const Unit32* units = source ? source : &kEmpty;
  const bool vector = CurrentPath() == INKEncoderPath::kAvx2 && IsAligned(units);
  const SourceScan scan = vector ? ScanUtf32Avx2(units) : ScanUtf32Scalar(units);
  if (!scan.valid || !destination) return Finish(destination, scan);
  unsigned char* end = vector ? WriteUtf32Avx2(destination, units, scan.units)
                              : WriteUtf32Scalar(destination, units, 0, scan.units);
  assert(end == destination + scan.bytes);
  (void)end;
  return Finish(destination, scan);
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
