// Icon families (the contents of an .icns file) and icon references.
//
// An icon family in memory is the .icns file itself: "icns" and the total
// length, then elements of a four-character type and a length that counts
// their own 8 header bytes, every number big-endian as in the file.
#pragma once

#include <MacTypes.h>

#include "IconServices/MacMemory.h"

struct IconFamilyElement {
  OSType elementType;  // big-endian
  SInt32 elementSize;  // big-endian, header included
  unsigned char elementData[1];
};
struct IconFamilyResource {
  OSType resourceType;  // kIconFamilyType, big-endian
  SInt32 resourceSize;  // big-endian, header included
  IconFamilyElement elements[1];
};
using IconFamilyPtr = IconFamilyResource*;
using IconFamilyHandle = IconFamilyPtr*;

enum : OSType {
  kIconFamilyType = 0x69636E73,  // 'icns'
  kSmall32BitData = 0x69733332,  // 'is32': 16 x 16, per pixel a pad byte and R, G, B
  kSmall8BitMask = 0x73386D6B,   // 's8mk': 16 x 16 alpha bytes
};

enum : OSErr {
  invalidIconRefErr = -2580,
  noSuchIconErr = -2582,
};

using IconSelectorValue = UInt32;
enum : IconSelectorValue {
  kSelectorAllAvailableData = 0xFFFFFFFF,  // the only selector this layer knows
};

struct OpaqueIconRef;
using IconRef = OpaqueIconRef*;

// Stores a copy of the handle's bytes as the family's element `iconType`,
// replacing an element of that type where it stands or adding one at the end. The bytes are
// stored as given ('is32' raw: 1024 bytes). A family handle of size 0 is an
// empty family. paramErr for null handles, a malformed family or sizes the
// file format cannot hold; memFullErr when the family cannot grow.
OSErr SetIconFamilyData(IconFamilyHandle iconFamily, OSType iconType, Handle h);
// Resizes `h` to the element's data and copies it there; noSuchIconErr when
// the family has no element of that type.
OSErr GetIconFamilyData(IconFamilyHandle iconFamily, OSType iconType, Handle h);

// A new icon reference (one reference, the caller's) holding a copy of the
// family's `size` bytes. paramErr when they are no well-formed family.
OSErr GetIconRefFromIconFamilyPtr(const IconFamilyResource* iconFamily, Size size, IconRef* iconRef);
// A new handle in *iconFamily holding the icon's family bytes (the .icns
// file). paramErr for another selector than kSelectorAllAvailableData.
OSErr IconRefToIconFamily(IconRef theIconRef, IconSelectorValue whichIcons, IconFamilyHandle* iconFamily);
OSErr AcquireIconRef(IconRef theIconRef);
// Drops a reference; the last one destroys the icon.
OSErr ReleaseIconRef(IconRef theIconRef);
