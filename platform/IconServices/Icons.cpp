/*
 * Treats an icon family as one flat run of bytes, checks its structure, and copies typed elements
 * in and out. SetIconFamilyData, GetIconFamilyData and GetIconRefFromIconFamilyPtr pass the bytes
 * through ElementsOf, which proves that the elements lie inside them; Find and the copies then
 * rely on its offsets. An icon reference keeps its own copy of checked bytes, so turning it back
 * into a handle needs no second check.
 */
#include "IconServices/Icons.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "CoreFoundation/CFRuntime.h"

// Counted with the platform objects, so that a test ending with none alive
// sees icons too.
struct OpaqueIconRef final : CFRuntimeBase {
  OpaqueIconRef() : CFRuntimeBase(TypeID()) {}
  static CFTypeID TypeID() {
    static const CFTypeID type = CFRuntimeRegisterType();
    return type;
  }
  std::vector<uint8_t> family;
};

namespace {

constexpr size_t kHeaderBytes = 8;

// Widening each byte first keeps the shift by 24 unsigned, and reading bytewise works at any
// alignment, which matters after an element of odd length.
uint32_t ReadBig32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}
void WriteBig32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

struct Element {
  size_t offset;  // of its header
  size_t length;  // header included
};

// The elements of a family, or none when the bytes are no well-formed family.
std::optional<std::vector<Element>> ElementsOf(const uint8_t* bytes, size_t size) {
  if (!bytes || size < kHeaderBytes || ReadBig32(bytes) != kIconFamilyType || ReadBig32(bytes + 4) != size) {
    return std::nullopt;
  }
  std::vector<Element> elements;
  for (size_t offset = kHeaderBytes; offset < size;) {
    if (size - offset < kHeaderBytes) return std::nullopt;
    const size_t length = ReadBig32(bytes + offset + 4);
    // A length of 0 would stall the walk, and one below 8 would not cover its own header.
    // Comparing with size - offset cannot wrap, as offset + length might. A 1040-byte family with
    // one 1032-byte element goes from offset 8 to 1040 and ends.
    if (length < kHeaderBytes || length > size - offset) return std::nullopt;
    elements.push_back(Element{offset, length});
    offset += length;
  }
  return elements;
}

// With duplicate types the first one wins, both for reading and for replacing.
std::optional<Element> Find(const uint8_t* bytes, const std::vector<Element>& elements, OSType type) {
  for (const Element& element : elements) {
    if (ReadBig32(bytes + element.offset) == type) return element;
  }
  return std::nullopt;
}

// The pointer holds only until the handle is resized, which may move the block.
const uint8_t* BytesOf(Handle handle) { return reinterpret_cast<const uint8_t*>(*handle); }

}  // namespace

// Icon families are edited here rather than through libicns: adding or
// replacing one typed, length-prefixed element in a handle's bytes needs no
// more, and libicns works on structures of its own.
OSErr SetIconFamilyData(IconFamilyHandle iconFamily, OSType iconType, Handle h) {
  if (!iconFamily || !h) return paramErr;
  auto familyHandle = reinterpret_cast<Handle>(iconFamily);
  const auto familySize = static_cast<size_t>(GetHandleSize(familyHandle));
  std::vector<uint8_t> family(kHeaderBytes);
  // An empty handle becomes a bare 8-byte header, which passes the check below with no elements.
  if (familySize == 0) {
    WriteBig32(family.data(), kIconFamilyType);
    WriteBig32(family.data() + 4, kHeaderBytes);
  } else {
    family.assign(BytesOf(familyHandle), BytesOf(familyHandle) + familySize);
  }
  const auto elements = ElementsOf(family.data(), family.size());
  if (!elements) return paramErr;

  const auto dataSize = static_cast<size_t>(GetHandleSize(h));
  constexpr size_t kLargest = std::numeric_limits<SInt32>::max();
  // Tested before the header is added, so the element's length fits the signed 32-bit size field.
  if (dataSize > kLargest - kHeaderBytes) return paramErr;
  std::vector<uint8_t> element(kHeaderBytes + dataSize);
  WriteBig32(element.data(), iconType);
  WriteBig32(element.data() + 4, static_cast<uint32_t>(element.size()));
  if (dataSize) std::memcpy(element.data() + kHeaderBytes, *h, dataSize);

  // erase returns the position after the removed bytes, so a replacement keeps its place;
  // otherwise the element goes to the end. Adding 256 bytes of data to a 1040-byte family inserts
  // 264 and makes 1304.
  auto at = family.end();
  if (const auto old = Find(family.data(), *elements, iconType)) {
    at = family.erase(family.begin() + static_cast<long>(old->offset),
                      family.begin() + static_cast<long>(old->offset + old->length));
  }
  family.insert(at, element.begin(), element.end());
  if (family.size() > kLargest) return paramErr;
  WriteBig32(family.data() + 4, static_cast<uint32_t>(family.size()));

  // Up to here the caller's family is untouched, and a failed resize leaves it so. The block may
  // move, hence *familyHandle is read afresh for the copy.
  SetHandleSize(familyHandle, static_cast<Size>(family.size()));
  if (MemError() != noErr) return memFullErr;
  std::memcpy(*familyHandle, family.data(), family.size());
  return noErr;
}

OSErr GetIconFamilyData(IconFamilyHandle iconFamily, OSType iconType, Handle h) {
  if (!iconFamily || !h) return paramErr;
  auto familyHandle = reinterpret_cast<Handle>(iconFamily);
  const uint8_t* bytes = BytesOf(familyHandle);
  // A handle of size 0 fails here, whereas SetIconFamilyData takes it as an empty family.
  const auto elements = ElementsOf(bytes, static_cast<size_t>(GetHandleSize(familyHandle)));
  if (!elements) return paramErr;
  const auto element = Find(bytes, *elements, iconType);
  if (!element) return noSuchIconErr;
  const size_t dataSize = element->length - kHeaderBytes;
  // Copied out first: `h` may be the family's own handle, which resizing moves.
  const std::vector<uint8_t> data(bytes + element->offset + kHeaderBytes,
                                  bytes + element->offset + kHeaderBytes + dataSize);
  SetHandleSize(h, static_cast<Size>(dataSize));
  if (MemError() != noErr) return memFullErr;
  if (dataSize) std::memcpy(*h, data.data(), dataSize);
  return noErr;
}

OSErr GetIconRefFromIconFamilyPtr(const IconFamilyResource* iconFamily, Size size, IconRef* iconRef) {
  if (!iconRef) return paramErr;
  *iconRef = nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(iconFamily);
  // The sign is tested before the cast, which would turn a negative size into a huge one.
  if (size < 0 || !ElementsOf(bytes, static_cast<size_t>(size))) return paramErr;
  auto* icon = new (std::nothrow) OpaqueIconRef;
  if (!icon) return memFullErr;
  icon->family.assign(bytes, bytes + size);
  *iconRef = icon;
  return noErr;
}

OSErr IconRefToIconFamily(IconRef theIconRef, IconSelectorValue whichIcons, IconFamilyHandle* iconFamily) {
  if (!iconFamily) return paramErr;
  *iconFamily = nullptr;
  if (!theIconRef) return invalidIconRefErr;
  if (whichIcons != kSelectorAllAvailableData) return paramErr;
  // The size is at least 8, since a checked family has its header. The caller owns the new handle.
  Handle handle = NewHandle(static_cast<Size>(theIconRef->family.size()));
  if (!handle) return memFullErr;
  std::memcpy(*handle, theIconRef->family.data(), theIconRef->family.size());
  *iconFamily = reinterpret_cast<IconFamilyHandle>(handle);
  return noErr;
}

OSErr AcquireIconRef(IconRef theIconRef) {
  if (!theIconRef) return invalidIconRefErr;
  CFRetain(theIconRef);
  return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef) {
  if (!theIconRef) return invalidIconRefErr;
  CFRelease(theIconRef);
  return noErr;
}
