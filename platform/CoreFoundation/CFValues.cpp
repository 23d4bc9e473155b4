// Booleans, data, arrays and dictionaries.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFRuntime.h"

namespace {

// Implements boolean, byte data, array and dictionary objects on the shared runtime base. Public
// functions first cast the reference to its object type, and a failed cast becomes a zero, null or
// false result, or no action. Arrays and dictionaries hold bare pointers and copy the caller's
// callbacks into a ValuePolicy at creation. A pointer then passes through the policy's Take when
// stored and its Drop when removed or when the collection is destroyed. The non-mutable create
// functions fill their collection through the same insertion code as later changes.
const void* RetainValue(CFAllocatorRef, const void* value) { return CFRetain(value); }
void ReleaseValue(CFAllocatorRef, const void* value) { CFRelease(value); }
Boolean EqualValues(const void* a, const void* b) { return CFEqual(a, b); }
CFHashCode HashValue(const void* value) { return CFHash(value); }

// What a collection does with the values it holds: retain on taking,
// release on dropping, and compare, as its callbacks say.
struct ValuePolicy {
  // Any of the three may be null: without retain and release the collection does not own its
  // pointers, and without equal it matches by address alone.
  CFDictionaryRetainCallBack retain = nullptr;
  CFDictionaryReleaseCallBack release = nullptr;
  CFDictionaryEqualCallBack equal = nullptr;

  // Store the returned pointer, not the argument, since a retain callback may hand back a
  // different one. The callback is given the default allocator, whatever allocator the collection
  // was created with.
  const void* Take(const void* value) const { return retain ? retain(kCFAllocatorDefault, value) : value; }
  void Drop(const void* value) const {
    if (release) release(kCFAllocatorDefault, value);
  }
  // The address test comes first, so the equal callback runs only for two different pointers.
  bool Same(const void* a, const void* b) const { return a == b || (equal && equal(a, b)); }
};

// A template because the array, key and value callback structs are separate types sharing these
// field names. The hash of the key callbacks is not carried over, as lookup compares keys one by
// one.
template <class CallBacks>
ValuePolicy PolicyOf(const CallBacks* callBacks) {
  if (!callBacks) return {};
  return {callBacks->retain, callBacks->release, callBacks->equal};
}

// Whether one more element fits under a capacity (0: no limit).
bool HasRoom(CFIndex capacity, std::size_t count) {
  // With capacity 2, counts 0 and 1 have room and count 2 does not.
  return capacity == 0 || static_cast<CFIndex>(count) < capacity;
}

}  // namespace

struct CFBooleanObject final : CFRuntimeBase {
  // Immortal because the instances are static objects: a last release must not try to delete them.
  explicit CFBooleanObject(bool v) : CFRuntimeBase(CFBooleanGetTypeID(), kImmortal), value(v) {}
  const bool value;
};

// ---- booleans ---------------------------------------------------------------

CFTypeID CFBooleanGetTypeID() {
  // The type is registered on the first call and the same id returned from then on. As a local
  // static it is ready even when the constructors of g_true and g_false ask for it during static
  // initialisation.
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

namespace {
const CFBooleanObject g_true(true);
const CFBooleanObject g_false(false);
}  // namespace

const CFBooleanRef kCFBooleanTrue = &g_true;
const CFBooleanRef kCFBooleanFalse = &g_false;

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  const auto* object = CFRuntimeCast<CFBooleanObject>(boolean, CFBooleanGetTypeID());
  // A failed cast gives the same answer as kCFBooleanFalse.
  return object && object->value;
}

// ---- data -------------------------------------------------------------------

struct CFDataObject final : CFRuntimeBase {
  explicit CFDataObject(std::vector<UInt8> b) : CFRuntimeBase(CFDataGetTypeID()), bytes(std::move(b)) {}
  bool Equals(const CFRuntimeBase& other) const override {
    // The downcast is unchecked, so the caller must have matched the two type ids already.
    return bytes == static_cast<const CFDataObject&>(other).bytes;
  }
  CFHashCode Hash() const override {
    // FNV-1a over the bytes, so equal contents give equal hashes, as Equals requires. Empty data
    // hashes to this starting value.
    CFHashCode hash = 14695981039346656037ull;
    for (UInt8 byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
  }
  // Const, so the pointer lent by CFDataGetBytePtr stays valid for as long as the object lives.
  const std::vector<UInt8> bytes;
};

CFTypeID CFDataGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  // A null pointer is accepted with length 0 and makes an empty object. Otherwise the bytes are
  // copied, and the caller keeps its buffer.
  if (length < 0 || (length > 0 && !bytes)) return nullptr;
  return new (std::nothrow) CFDataObject(std::vector<UInt8>(bytes, bytes + length));
}

CFIndex CFDataGetLength(CFDataRef data) {
  const auto* object = CFRuntimeCast<CFDataObject>(data, CFDataGetTypeID());
  return object ? static_cast<CFIndex>(object->bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
  const auto* object = CFRuntimeCast<CFDataObject>(data, CFDataGetTypeID());
  // Empty data also gives null, so a null result alone does not mean a bad reference.
  return object && !object->bytes.empty() ? object->bytes.data() : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
  const auto* object = CFRuntimeCast<CFDataObject>(data, CFDataGetTypeID());
  if (!object || !buffer || range.length <= 0) return;
  const CFIndex size = static_cast<CFIndex>(object->bytes.size());
  // The range is cut to the data while each byte keeps its place in the buffer. With 5 bytes and
  // the range at -2 of length 4, first is 0 and last is 2, so two bytes land at buffer + 2 and the
  // first two buffer bytes stay untouched.
  const CFIndex first = std::clamp<CFIndex>(range.location, 0, size);
  // Using first as the lower bound keeps last - first from going negative.
  const CFIndex last = std::clamp<CFIndex>(range.location + range.length, first, size);
  std::memcpy(buffer + (first - range.location), object->bytes.data() + first,
              static_cast<std::size_t>(last - first));
}

// ---- arrays -----------------------------------------------------------------

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainValue, ReleaseValue, nullptr, EqualValues};

struct CFArrayObject final : CFRuntimeBase {
  // Only the function pointers are copied, so the callback struct need not outlive this call.
  CFArrayObject(const CFArrayCallBacks* callBacks, CFIndex limit)
      : CFRuntimeBase(CFArrayGetTypeID()), policy(PolicyOf(callBacks)), capacity(limit) {}
  ~CFArrayObject() override {
    for (const void* value : values) policy.Drop(value);
  }
  // Order matters, and this array's equal callback decides, not the other's.
  bool Equals(const CFRuntimeBase& other) const override {
    const auto& that = static_cast<const CFArrayObject&>(other);
    return values.size() == that.values.size() &&
           std::equal(values.begin(), values.end(), that.values.begin(),
                      [this](const void* a, const void* b) { return policy.Same(a, b); });
  }
  const ValuePolicy policy;
  const CFIndex capacity;
  // Holds what Take returned, so each entry is owed exactly one Drop.
  std::vector<const void*> values;
};

namespace {
// Arrays from both create functions are the same class; only the reference type tells a mutable
// one apart, so the read functions use this cast too.
CFArrayObject* MutableArray(CFTypeRef ref) { return CFRuntimeCastMutable<CFArrayObject>(ref, CFArrayGetTypeID()); }
}  // namespace

CFTypeID CFArrayGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks) {
  if (capacity < 0) return nullptr;
  return new (std::nothrow) CFArrayObject(callBacks, capacity);
}

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks) {
  if (count < 0 || (count > 0 && !values)) return nullptr;
  // Capacity 0 means that no append below can be refused for lack of room.
  CFMutableArrayRef array = CFArrayCreateMutable(allocator, 0, callBacks);
  for (CFIndex i = 0; array && i < count; ++i) CFArrayAppendValue(array, values[i]);
  return array;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
  const CFArrayObject* object = MutableArray(array);
  return object ? static_cast<CFIndex>(object->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  const CFArrayObject* object = MutableArray(array);
  // A stored null pointer gives the same result as an index out of range.
  if (!object || index < 0 || index >= static_cast<CFIndex>(object->values.size())) return nullptr;
  return object->values[static_cast<std::size_t>(index)];
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  CFArrayInsertValueAtIndex(array, CFArrayGetCount(array), value);
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value) {
  CFArrayObject* object = MutableArray(array);
  // An index equal to the size is allowed and appends: 3 elements accept 0 to 3. The checks come
  // before Take, so a refused value is never retained.
  if (!object || index < 0 || index > static_cast<CFIndex>(object->values.size()) ||
      !HasRoom(object->capacity, object->values.size())) {
    return;
  }
  object->values.insert(object->values.begin() + index, object->policy.Take(value));
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
  CFArrayObject* object = MutableArray(array);
  if (!object || index < 0 || index >= static_cast<CFIndex>(object->values.size())) return;
  const void* value = object->values[static_cast<std::size_t>(index)];
  object->values.erase(object->values.begin() + index);
  // Dropped only after the erase, because the release may destroy the value and the array must not
  // still list it.
  object->policy.Drop(value);
}

// ---- dictionaries -----------------------------------------------------------

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       RetainValue, ReleaseValue,
                                                                nullptr, EqualValues, HashValue};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainValue, ReleaseValue, nullptr,
                                                                    EqualValues};

// Pairs in the order they were added; a linear search suits the few entries
// the platform's dictionaries hold.
struct CFDictionaryObject final : CFRuntimeBase {
  CFDictionaryObject(const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks,
                     CFIndex limit)
      : CFRuntimeBase(CFDictionaryGetTypeID()),
        keyPolicy(PolicyOf(keyCallBacks)),
        valuePolicy(PolicyOf(valueCallBacks)),
        capacity(limit) {}
  ~CFDictionaryObject() override {
    for (const auto& [key, value] : pairs) {
      keyPolicy.Drop(key);
      valuePolicy.Drop(value);
    }
  }
  // Order does not matter. Keys are unique on both sides, so equal sizes and finding every pair of
  // this one in the other are enough. Keys are compared by the other dictionary's policy, values
  // by this one's.
  bool Equals(const CFRuntimeBase& other) const override {
    const auto& that = static_cast<const CFDictionaryObject&>(other);
    if (pairs.size() != that.pairs.size()) return false;
    return std::all_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
      const auto found = that.Find(pair.first);
      return found != that.pairs.end() && valuePolicy.Same(pair.second, found->second);
    });
  }
  // Returns pairs.end() when the key is absent. Adding or removing a pair can invalidate the
  // iterator.
  std::vector<std::pair<const void*, const void*>>::const_iterator Find(const void* key) const {
    return std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return keyPolicy.Same(pair.first, key); });
  }

  const ValuePolicy keyPolicy;
  const ValuePolicy valuePolicy;
  const CFIndex capacity;
  // No two keys are the same under keyPolicy, because PutPair adds a pair only after Find has
  // failed.
  std::vector<std::pair<const void*, const void*>> pairs;
};

namespace {

CFDictionaryObject* MutableDictionary(CFTypeRef ref) {
  return CFRuntimeCastMutable<CFDictionaryObject>(ref, CFDictionaryGetTypeID());
}

// Adds the pair, or (when `replace`) sets the value of the key present.
void PutPair(CFMutableDictionaryRef dictionary, const void* key, const void* value, bool replace) {
  CFDictionaryObject* object = MutableDictionary(dictionary);
  if (!object) return;
  auto found = object->Find(key);
  if (found != object->pairs.end()) {
    if (!replace) return;
    // Find gives a const iterator, so its position is used to reach the pair for writing.
    auto& pair = object->pairs[static_cast<std::size_t>(found - object->pairs.begin())];
    // The new value is taken before the old one is dropped: if both are the same object and the
    // dictionary holds its last reference, the other order would destroy it. The stored key stays,
    // and the key passed in is not taken.
    const void* old = std::exchange(pair.second, object->valuePolicy.Take(value));
    object->valuePolicy.Drop(old);
    return;
  }
  // Checked after the search, so a full dictionary can still replace the value of a key it holds.
  if (!HasRoom(object->capacity, object->pairs.size())) return;
  object->pairs.emplace_back(object->keyPolicy.Take(key), object->valuePolicy.Take(value));
}

}  // namespace

CFTypeID CFDictionaryGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  if (capacity < 0) return nullptr;
  return new (std::nothrow) CFDictionaryObject(keyCallBacks, valueCallBacks, capacity);
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values,
                                   CFIndex count, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (count < 0 || (count > 0 && (!keys || !values))) return nullptr;
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(allocator, 0, keyCallBacks, valueCallBacks);
  // With a repeated key the last value wins but the first key and its position stay: keys a, b, a
  // with values 1, 2, 3 give a=3, b=2 and a count of 2.
  for (CFIndex i = 0; dictionary && i < count; ++i) CFDictionarySetValue(dictionary, keys[i], values[i]);
  return dictionary;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
  const CFDictionaryObject* object = MutableDictionary(dictionary);
  return object ? static_cast<CFIndex>(object->pairs.size()) : 0;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value) {
  // Cleared before any check, so the caller reads null rather than an old value whenever the
  // result is false.
  if (value) *value = nullptr;
  const CFDictionaryObject* object = MutableDictionary(dictionary);
  if (!object) return false;
  const auto found = object->Find(key);
  if (found == object->pairs.end()) return false;
  if (value) *value = found->second;
  return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key) {
  return CFDictionaryGetValueIfPresent(dictionary, key, nullptr);
}

// The value is lent, not retained. Null means either an absent key or a stored null, which
// CFDictionaryGetValueIfPresent tells apart.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
  const void* value = nullptr;
  CFDictionaryGetValueIfPresent(dictionary, key, &value);
  return value;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
  PutPair(dictionary, key, value, true);
}

// Does nothing when the key is already present: the old value stays and the new one is not
// retained.
void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
  PutPair(dictionary, key, value, false);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key) {
  CFDictionaryObject* object = MutableDictionary(dictionary);
  if (!object) return;
  const auto found = object->Find(key);
  if (found == object->pairs.end()) return;
  // Copied because the erase invalidates the iterator, while both pointers are still needed for
  // the drops. Those come last, so a release callback finds the pair already gone.
  const auto pair = *found;
  object->pairs.erase(found);
  object->keyPolicy.Drop(pair.first);
  object->valuePolicy.Drop(pair.second);
}
