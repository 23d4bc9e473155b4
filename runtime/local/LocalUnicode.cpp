#include "runtime/local/LocalUnicode.h"

#include <bit>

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

constexpr uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }
constexpr uint32_t Swap32(uint32_t v) {
  return (v << 24) | ((v << 8) & 0x00FF0000u) | ((v >> 8) & 0x0000FF00u) | (v >> 24);
}

// Appends units to a destination that may be null (counting pass).
template <class Unit>
class Output {
 public:
  explicit Output(Unit* destination) : destination_(destination) {}
  void Put(uint32_t unit) {
    if (destination_) destination_[count_] = static_cast<Unit>(unit);
    ++count_;
  }
  long Finish() {
    if (destination_) destination_[count_] = 0;
    return count_;
  }

 private:
  Unit* destination_;
  long count_ = 0;
};

void PutUTF8(Output<VOSCHAR8>& out, uint32_t c) {
  if (c < 0x80) {
    out.Put(c);
  } else if (c < 0x800) {
    out.Put(0xC0 | (c >> 6));
    out.Put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out.Put(0xE0 | (c >> 12));
    out.Put(0x80 | ((c >> 6) & 0x3F));
    out.Put(0x80 | (c & 0x3F));
  } else {
    out.Put(0xF0 | (c >> 18));
    out.Put(0x80 | ((c >> 12) & 0x3F));
    out.Put(0x80 | ((c >> 6) & 0x3F));
    out.Put(0x80 | (c & 0x3F));
  }
}

// The accepted range of the second byte after a lead byte (the later
// continuation bytes are always 0x80..0xBF), and the sequence length. A
// length of 0 marks a byte that cannot start a sequence.
struct LeadByte {
  uint8_t length;
  uint8_t secondLow;
  uint8_t secondHigh;
};

constexpr LeadByte ClassifyLead(uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};  // no over-long forms
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};  // no over-long forms
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

// Decodes one sequence starting at bytes[i] (i < size, bytes[i] != end
// marker) and advances i past what it consumed: the whole sequence, or the
// maximal ill-formed prefix of one, which yields U+FFFD.
uint32_t DecodeOne(const VOSCHAR8* bytes, size_t size, size_t& i) {
  const uint8_t lead = bytes[i++];
  const LeadByte kind = ClassifyLead(lead);
  if (kind.length == 1) return lead;
  if (kind.length == 0) return kReplacementCharacter;
  uint32_t c = lead & (0xFF >> (kind.length + 1));
  for (uint8_t k = 1; k < kind.length; ++k) {
    const uint8_t low = k == 1 ? kind.secondLow : 0x80;
    const uint8_t high = k == 1 ? kind.secondHigh : 0xBF;
    // A zero terminator is never in range, so a cut sequence stops there.
    if (i >= size || bytes[i] < low || bytes[i] > high) return kReplacementCharacter;
    c = (c << 6) | (bytes[i++] & 0x3F);
  }
  return c;
}

// Shared by the terminated and the bounded forms; `size` is SIZE_MAX for a
// terminated source, which then ends at its zero byte.
template <class Sink>
void DecodeUTF8Into(const VOSCHAR8* bytes, size_t size, bool stopAtZero, Sink&& put) {
  size_t i = 0;
  while (i < size) {
    if (stopAtZero && bytes[i] == 0) break;
    put(DecodeOne(bytes, size, i));
  }
}

}  // namespace

bool ModeSwapsUnits(uint32_t mode) {
  constexpr bool hostIsLittle = std::endian::native == std::endian::little;
  if (mode == VOS_BYTE_ORDER_LITTLE_ENDIAN) return !hostIsLittle;
  if (mode == VOS_BYTE_ORDER_BIG_ENDIAN) return hostIsLittle;
  return false;  // VOS_BYTE_ORDER_NATIVE and every other value: the host's order
}

long EncodeUTF8(VOSCHAR8* destination, const VOSCHAR* text) {
  Output<VOSCHAR8> out(destination);
  for (const VOSCHAR* p = text; p && *p; ++p) PutUTF8(out, ScalarOf(*p));
  return out.Finish();
}

long EncodeUTF16(VOSCHAR16* destination, const VOSCHAR* text, bool swapUnits) {
  Output<VOSCHAR16> out(destination);
  auto put = [&](uint32_t unit) { out.Put(swapUnits ? Swap16(static_cast<uint16_t>(unit)) : unit); };
  for (const VOSCHAR* p = text; p && *p; ++p) {
    const uint32_t c = ScalarOf(*p);
    if (c < 0x10000) {
      put(c);
    } else {
      put(kSurrogateFirst + ((c - 0x10000) >> 10));
      put(kLowSurrogateFirst + ((c - 0x10000) & 0x3FF));
    }
  }
  return out.Finish();
}

long EncodeUTF32(VOSCHAR32* destination, const VOSCHAR* text, bool swapUnits) {
  Output<VOSCHAR32> out(destination);
  for (const VOSCHAR* p = text; p && *p; ++p) {
    const uint32_t c = ScalarOf(*p);
    out.Put(swapUnits ? Swap32(c) : c);
  }
  return out.Finish();
}

long DecodeUTF8(VOSCHAR* destination, const VOSCHAR8* bytes) {
  Output<VOSCHAR> out(destination);
  if (bytes) DecodeUTF8Into(bytes, SIZE_MAX, true, [&](uint32_t c) { out.Put(c); });
  return out.Finish();
}

std::wstring DecodeUTF8(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  DecodeUTF8Into(reinterpret_cast<const VOSCHAR8*>(bytes.data()), bytes.size(), false,
                 [&](uint32_t c) { text.push_back(static_cast<VOSCHAR>(c)); });
  return text;
}

long DecodeUTF16(VOSCHAR* destination, const VOSCHAR16* units, bool swapUnits) {
  Output<VOSCHAR> out(destination);
  if (!units) return out.Finish();
  auto unitAt = [&](size_t i) -> uint32_t { return swapUnits ? Swap16(units[i]) : units[i]; };
  for (size_t i = 0; unitAt(i) != 0; ++i) {
    const uint32_t c = unitAt(i);
    if (IsHighSurrogate(c) && IsLowSurrogate(unitAt(i + 1))) {
      // unitAt(i + 1) is safe: unit i is not the terminator.
      out.Put(0x10000 + ((c - kSurrogateFirst) << 10) + (unitAt(i + 1) - kLowSurrogateFirst));
      ++i;
    } else {
      out.Put(IsSurrogate(c) ? kReplacementCharacter : c);
    }
  }
  return out.Finish();
}

long DecodeUTF32(VOSCHAR* destination, const VOSCHAR32* units, bool swapUnits) {
  Output<VOSCHAR> out(destination);
  for (const VOSCHAR32* p = units; p && *p; ++p) {
    const uint32_t c = swapUnits ? Swap32(*p) : *p;
    out.Put((c > kMaxCodePoint || IsSurrogate(c)) ? kReplacementCharacter : c);
  }
  return out.Finish();
}

std::string ToUTF8(const VOSCHAR* text) {
  std::string bytes(static_cast<size_t>(EncodeUTF8(nullptr, text)), '\0');
  // The string's own terminator gives the writing pass its extra unit.
  EncodeUTF8(reinterpret_cast<VOSCHAR8*>(bytes.data()), text);
  return bytes;
}

}  // namespace vos_local
