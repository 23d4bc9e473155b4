/*
 * Keeps strings as vectors of UTF-16 units and converts to and from bytes only at the edges. The
 * create calls decode their input completely before an object is made, so input that fails to
 * decode yields null and no partial string. Reading goes the other way: CFStringGetBytes clamps
 * the range, encodes one character at a time and stops at the first that does not fit or has no
 * form in the encoding, and CFStringGetCString builds on it. References pass through a type check
 * first, so null or an object of another type is handled like a missing string.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>

#include "CoreFoundation/CFStringObject.h"
#include "platform/UnicodeText.h"

namespace {

const CFStringObject* StringOf(CFTypeRef ref) { return CFRuntimeCast<CFStringObject>(ref, CFStringGetTypeID()); }

// The bytes 0x00 0x41 give 0x0041 when read big-endian and 0x4100 when read little-endian.
UniChar ReadUnit(const UInt8* bytes, bool bigEndian) {
  return bigEndian ? static_cast<UniChar>(bytes[0] << 8 | bytes[1]) : static_cast<UniChar>(bytes[1] << 8 | bytes[0]);
}

constexpr bool kHostIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

bool DecodeUTF16(const UInt8* bytes, CFIndex count, bool external, std::vector<UniChar>* units) {
  if (count % 2 != 0) return false;
  // An external text without a byte order mark is read as big-endian; internal text is in the
  // host's order, and a mark in it stays as an ordinary unit.
  bool bigEndian = external ? true : kHostIsBigEndian;
  if (external && count >= 2) {
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
      bigEndian = true;
      bytes += 2, count -= 2;
    } else if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
      // FF FE 41 00 drops its first two bytes here and then yields the single unit 0x0041.
      bigEndian = false;
      bytes += 2, count -= 2;
    }
  }
  for (CFIndex i = 0; i < count; i += 2) units->push_back(ReadUnit(bytes + i, bigEndian));
  return true;
}

// On failure, units decoded before the bad byte may remain in the vector, so a caller must drop it
// when this returns false.
bool DecodeBytes(const UInt8* bytes, CFIndex count, CFStringEncoding encoding, bool external,
                 std::vector<UniChar>* units) {
  if (count < 0 || (count > 0 && !bytes)) return false;
  switch (encoding) {
    case kCFStringEncodingUnicode:
      return DecodeUTF16(bytes, count, external, units);
    case kCFStringEncodingUTF8:
      if (external && count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3, count -= 3;
      }
      return AppendUTF16FromUTF8(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count), units);
    case kCFStringEncodingASCII:
    case kCFStringEncodingISOLatin1:
      for (CFIndex i = 0; i < count; ++i) {
        if (encoding == kCFStringEncodingASCII && bytes[i] >= 0x80) return false;
        // Latin-1 byte values equal the first 256 Unicode code points, so the byte is the unit:
        // 0xE9 becomes U+00E9.
        units->push_back(bytes[i]);
      }
      return true;
    default:
      return false;
  }
}

// The bytes of one character (one unit, or a pair starting at `index`) in
// `encoding`; false when it has none there. *consumed is the units it takes.
bool EncodeCharacter(const std::vector<UniChar>& units, std::size_t index, std::size_t end,
                     CFStringEncoding encoding, std::string* bytes, std::size_t* consumed) {
  bytes->clear();
  const UniChar unit = units[index];
  *consumed = 1;
  switch (encoding) {
    case kCFStringEncodingUnicode:
      // The unit goes out in the host's byte order, and the halves of a surrogate pair pass
      // through one by one.
      bytes->append(reinterpret_cast<const char*>(&unit), 2);
      return true;
    case kCFStringEncodingUTF8:
      // The second half must lie before `end`, so a range that cuts a pair in two leaves a lone
      // half, which has no UTF-8 form and is refused below.
      if (IsHighSurrogate(unit) && index + 1 < end && IsLowSurrogate(units[index + 1])) {
        *consumed = 2;
        AppendUTF8(CombineSurrogates(unit, units[index + 1]), bytes);
        return true;
      }
      if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return false;
      AppendUTF8(unit, bytes);
      return true;
    case kCFStringEncodingASCII:
    case kCFStringEncodingISOLatin1:
      if (unit >= (encoding == kCFStringEncodingASCII ? 0x80 : 0x100)) return false;
      bytes->push_back(static_cast<char>(unit));
      return true;
    default:
      return false;
  }
}

bool IsKnownEncoding(CFStringEncoding encoding) {
  return encoding == kCFStringEncodingUnicode || encoding == kCFStringEncodingUTF8 ||
         encoding == kCFStringEncodingASCII || encoding == kCFStringEncodingISOLatin1;
}

// The part of `range` inside a string of `length` units, as [begin, end).
void ClampRange(CFRange range, std::size_t length, std::size_t* begin, std::size_t* end) {
  // For 10 units, location 8 with length 5 gives [8, 10), and location -2 with length 5 gives [0,
  // 3): the end is counted from the location as given, not from the clamped one.
  const CFIndex first = std::clamp<CFIndex>(range.location, 0, static_cast<CFIndex>(length));
  const CFIndex last = range.length <= 0 ? first
                                         : std::clamp<CFIndex>(range.location + range.length, first,
                                                               static_cast<CFIndex>(length));
  *begin = static_cast<std::size_t>(first);
  *end = static_cast<std::size_t>(last);
}

}  // namespace

bool CFStringObject::Equals(const CFRuntimeBase& other) const {
  // The cast relies on CFEqual having compared the types already.
  return units == static_cast<const CFStringObject&>(other).units;
}

CFHashCode CFStringObject::Hash() const {
  CFHashCode hash = 14695981039346656037ull;  // FNV-1a over the units
  // Only the units enter the hash, so a mutable and an immutable string with the same text share
  // it, as Equals demands. Appending to a string changes its hash.
  for (UniChar unit : units) hash = (hash ^ unit) * 1099511628211ull;
  return hash;
}

CFStringRef MakeCFString(std::vector<UniChar> units) { return new (std::nothrow) CFStringObject(std::move(units)); }

CFStringRef MakeCFStringFromUTF8(const std::string& bytes) {
  std::vector<UniChar> units;
  if (!AppendUTF16FromUTF8(bytes.data(), bytes.size(), &units)) return nullptr;
  return MakeCFString(std::move(units));
}

bool GetUTF8OfCFString(CFStringRef string, std::string* bytes) {
  bytes->clear();
  const CFStringObject* object = StringOf(string);
  return object && AppendUTF8FromUTF16(object->units.data(), object->units.size(), bytes);
}

CFTypeID CFStringGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CFStringRef CFStringMakeConstantString(const char* text) {
  // Kept for the life of the process, one per text, like the program's own
  // string literals.
  static std::mutex lock;
  static auto* constants = new std::map<std::string, const CFStringObject*>;
  // The lock covers both the lookup and the insertion; otherwise two threads could each make a
  // constant for the same text and identity would no longer hold.
  std::lock_guard<std::mutex> guard(lock);
  auto found = constants->find(text);
  if (found != constants->end()) return found->second;
  std::vector<UniChar> units;
  // Text that cannot be converted leaves nothing in the map, so a later call with it tries again.
  if (!AppendUTF16FromUTF8(text, std::strlen(text), &units)) return nullptr;
  const auto* constant = new CFStringObject(std::move(units), CFRuntimeBase::kImmortal);
  constants->emplace(text, constant);
  return constant;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  std::vector<UniChar> units;
  if (!DecodeBytes(bytes, numBytes, encoding, isExternalRepresentation, &units)) return nullptr;
  return MakeCFString(std::move(units));
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding) {
  if (!text) return nullptr;
  return CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(text),
                                 static_cast<CFIndex>(std::strlen(text)), encoding, false);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters, CFIndex count) {
  if (count < 0 || (count > 0 && !characters)) return nullptr;
  return MakeCFString(std::vector<UniChar>(characters, characters + count));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string) {
  const CFStringObject* object = StringOf(string);
  // The units are copied into a new object, so later appends to a mutable source do not show in
  // the copy.
  return object ? MakeCFString(object->units) : nullptr;
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex maxLength) {
  if (maxLength < 0) return nullptr;
  // A maxLength of 0 means no limit, as the append tests the limit only when it is above 0.
  return new (std::nothrow) CFStringObject({}, maxLength);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex maxLength, CFStringRef string) {
  const CFStringObject* object = StringOf(string);
  if (!object || maxLength < 0) return nullptr;
  if (maxLength > 0 && static_cast<CFIndex>(object->units.size()) > maxLength) return nullptr;
  return new (std::nothrow) CFStringObject(object->units, maxLength);
}

void CFStringAppend(CFMutableStringRef string, CFStringRef appended) {
  auto* object = CFRuntimeCastMutable<CFStringObject>(string, CFStringGetTypeID());
  const CFStringObject* tail = StringOf(appended);
  if (!object || !tail) return;
  // An append that would pass the limit is dropped whole: with limit 5 and 3 units present, a tail
  // of 3 adds nothing.
  if (object->limit > 0 && static_cast<CFIndex>(object->units.size() + tail->units.size()) > object->limit) return;
  const std::vector<UniChar> copy = tail->units;  // the string may be appended to itself
  object->units.insert(object->units.end(), copy.begin(), copy.end());
}

CFIndex CFStringGetLength(CFStringRef string) {
  const CFStringObject* object = StringOf(string);
  return object ? static_cast<CFIndex>(object->units.size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index) {
  const CFStringObject* object = StringOf(string);
  // The 0 for a bad index looks the same as a real zero unit, so a caller who must tell them apart
  // checks the length first.
  if (!object || index < 0 || index >= static_cast<CFIndex>(object->units.size())) return 0;
  return object->units[static_cast<std::size_t>(index)];
}

void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
  const CFStringObject* object = StringOf(string);
  if (!object || !buffer) return;
  std::size_t begin = 0, end = 0;
  ClampRange(range, object->units.size(), &begin, &end);
  // Each unit keeps its place relative to the requested location. With location -2 and length 5 on
  // a long string, units 0 to 2 go to buffer slots 2 to 4, and slots 0 and 1 stay untouched.
  std::copy(object->units.begin() + static_cast<long>(begin), object->units.begin() + static_cast<long>(end),
            buffer + (static_cast<CFIndex>(begin) - range.location));
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0 || !IsKnownEncoding(encoding)) return kCFNotFound;
  // Three bytes per unit cover the worst case in UTF-8: a single unit needs at most 3, and a
  // surrogate pair needs 4 for its two units.
  const CFIndex perUnit = encoding == kCFStringEncodingUnicode ? 2 : encoding == kCFStringEncodingUTF8 ? 3 : 1;
  // Dividing the maximum tests for overflow without causing it.
  if (length > std::numeric_limits<CFIndex>::max() / perUnit) return kCFNotFound;
  return length * perUnit;
}

CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen) {
  if (usedBufLen) *usedBufLen = 0;
  const CFStringObject* object = StringOf(string);
  if (!object || !IsKnownEncoding(encoding)) return 0;
  std::size_t begin = 0, end = 0;
  ClampRange(range, object->units.size(), &begin, &end);
  // Without a buffer nothing is written and the room is unlimited, so a first call can measure the
  // size through usedBufLen.
  const CFIndex room = buffer ? maxBufLen : std::numeric_limits<CFIndex>::max();
  CFIndex used = 0;
  auto put = [&](const std::string& bytes) {
    // A character goes in whole or not at all, so the output never ends inside a multi-byte
    // sequence.
    if (static_cast<CFIndex>(bytes.size()) > room - used) return false;
    if (buffer) std::memcpy(buffer + used, bytes.data(), bytes.size());
    used += static_cast<CFIndex>(bytes.size());
    return true;
  };
  if (isExternalRepresentation && encoding == kCFStringEncodingUnicode) {
    const UniChar mark = 0xFEFF;
    // The mark counts in the used bytes but not in the returned number of units.
    if (!put(std::string(reinterpret_cast<const char*>(&mark), 2))) return 0;
  }
  std::size_t index = begin;
  std::string bytes;
  while (index < end) {
    std::size_t consumed = 1;
    if (!EncodeCharacter(object->units, index, end, encoding, &bytes, &consumed)) {
      // A lossByte of 0 means no substitute: conversion ends at the first unit without a form in
      // the encoding. Otherwise that one unit becomes one lossByte.
      if (lossByte == 0) break;
      bytes.assign(1, static_cast<char>(lossByte));
    }
    if (!put(bytes)) break;
    index += consumed;
  }
  if (usedBufLen) *usedBufLen = used;
  // The result counts units, not bytes. "a" followed by U+00E9 into a 2-byte UTF-8 buffer returns
  // 1 with 1 byte used, as the second character needs 2 bytes.
  return static_cast<CFIndex>(index - begin);
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  buffer[0] = 0;
  const CFIndex length = CFStringGetLength(string);
  CFIndex used = 0;
  // One byte is held back for the terminator, and a lossByte of 0 makes a character that cannot be
  // encoded a failure rather than a replacement.
  const CFIndex converted = CFStringGetBytes(string, CFRangeMake(0, length), encoding, 0, false,
                                             reinterpret_cast<UInt8*>(buffer), bufferSize - 1, &used);
  // A null string has length 0 and converts 0 units, which would pass as success, hence the
  // separate check.
  if (!StringOf(string) || converted != length) {
    // The conversion may already have written part of the text over the first byte, so the buffer
    // is made empty again.
    buffer[0] = 0;
    return false;
  }
  buffer[used] = 0;
  return true;
}

CFComparisonResult CFStringCompare(CFStringRef first, CFStringRef second, CFStringCompareFlags) {
  const CFStringObject* a = StringOf(first);
  const CFStringObject* b = StringOf(second);
  static const std::vector<UniChar> kEmpty;
  const std::vector<UniChar>& left = a ? a->units : kEmpty;
  const std::vector<UniChar>& right = b ? b->units : kEmpty;
  // Vectors compare unit by unit, and a prefix sorts first. The order is that of UTF-16 units, so
  // U+10000, stored from 0xD800, sorts before U+FF5E. Null counts as empty text.
  if (left < right) return kCFCompareLessThan;
  return left == right ? kCFCompareEqualTo : kCFCompareGreaterThan;
}
