/*
 * Converts text, URLs, file paths and colours between the runtime's types and those of
 * CoreFoundation and QuickDraw. Text passes through UTF-16 both ways: the system object or a local
 * loop converts between wide characters and 16-bit units, and CoreFoundation builds or reads its
 * strings from those units. The shorter overloads use the environment's global system object and
 * object factory, so most conversions give null or false before it is set up. Objects returned by
 * the Create functions belong to the caller, while intermediate CoreFoundation objects sit in
 * owners that release them on every return.
 */
#include "vdklib/mac/VDKMacCoreFoundation.h"

#include <cstring>
#include <new>

#include "runtime/VOSPtr.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/text/VDKEncoding.h"

namespace {

// CoreFoundation wants the length in bytes, hence twice the units. The last argument says that the
// units carry no byte order mark.
CFStringRef CreateCFStringFromUTF16(const unsigned short* units, long count) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(units),
                                 static_cast<CFIndex>(count) * 2, kCFStringEncodingUnicode, false);
}

// Takes 16-bit units into wide characters, a surrogate pair as its one
// character, so that the text names the same file when converted back.
// `wide` has room for count + 1 characters.
void WidenUTF16(const UniChar* units, CFIndex count, VOSCHAR* wide) {
  CFIndex out = 0;
  for (CFIndex i = 0; i < count; ++i) {
    const UniChar unit = units[i];
    // Checking i + 1 first keeps the look-ahead inside the text. A surrogate without its partner
    // is no pair and is passed on as its own value.
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                      units[i + 1] <= 0xDFFF;
    if (pair) {
      // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes the
      // second half, so the output never outgrows the input.
      wide[out++] = static_cast<VOSCHAR>(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      wide[out++] = static_cast<VOSCHAR>(unit);
    }
  }
  wide[out] = 0;
}

// The product is at most 65535 x 255, which fits 32 bits. Since 65535 is 255 x 257, a channel made
// by ToSixteenBits comes back exactly: 0x8080 gives 0x80.
uint32_t ToEightBits(unsigned short channel) { return static_cast<uint32_t>(channel) * 255u / 65535u; }

// Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF reaches the
// full 0xFFFF.
unsigned short ToSixteenBits(VOSCOLOR word, int shift) {
  return static_cast<unsigned short>(((word >> shift) & 0xFFu) * 257u);
}

}  // namespace

CFStringRef CreateCFStringFromVOSChars(const VOSCHAR* text) { return CreateCFStringFromVOSChars(text, g_oSystem.get()); }

CFStringRef CreateCFStringFromVOSChars(const VOSCHAR* text, VOSSystem* system) {
  if (!text || !system) return nullptr;
  const VDKUTF16String utf16(text, system);
  return CreateCFStringFromUTF16(utf16, static_cast<long>(utf16.length()));
}

CFStringRef CreateCFStringFromVOSString(const VOSString* string) {
  if (!string || !g_oSystem) return nullptr;
  // Room for two units per character (a pair each at most) and a terminator.
  const long length = string->GetLength();
  std::unique_ptr<VOSCHAR16[]> units(new (std::nothrow) VOSCHAR16[2 * static_cast<size_t>(length) + 1]);
  if (!units) return nullptr;
  const uint32_t byteOrder = g_oSystem->GetByteOrder();
  const VOSCHAR* characters = string->GetCharArray();
  const long count = g_oSystem->ConvertToUTF16(units.get(), characters, byteOrder);
  // The string is sized by the converted count, not by GetLength: a character outside the 16-bit
  // range is one character there but two units here.
  return CreateCFStringFromUTF16(units.get(), count);
}

CFMutableStringRef CreateCFMutableStringFromVOSString(const VOSString* string) {
  const VDKCFOwned<CFStringRef> immutable(CreateCFStringFromVOSString(string));
  if (!immutable) return nullptr;
  // The 0 sets no maximum length, so the caller's copy can grow. It is independent of the
  // immutable string released on return.
  return CFStringCreateMutableCopy(kCFAllocatorDefault, 0, immutable.get());
}

CFMutableStringRef CreateCFMutableStringFromVOSChars(const VOSCHAR* text) {
  if (!text || !g_oObjectFactory) return nullptr;
  VOSPtr<VOSString> temporary;
  if (!g_oObjectFactory->CreateStringFromChars(text, temporary.put())) return nullptr;
  return CreateCFMutableStringFromVOSString(temporary.get());
}

// Measures first, then converts into a buffer of that size. The early returns leave *out
// untouched, so a caller may rely on it only after true.
bool CreateVOSStringFromCFString(CFStringRef string, VOSString** out, VOSSystem* system,
                                 VOSObjectFactory* objectFactory) {
  if (!string || !out || !system || !objectFactory) return false;
  const CFIndex length = CFStringGetLength(string);
  const CFIndex maximum = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUnicode);
  if (maximum < 0) return false;
  const auto evenMaximum = static_cast<size_t>(maximum) & ~size_t{1};
  // The maximum is in bytes: 10 of them give room for six units, with the terminator at index 5.
  std::unique_ptr<UniChar[]> units(new (std::nothrow) UniChar[(evenMaximum + 2) / 2]);
  if (!units) return false;
  CFStringGetCharacters(string, CFRangeMake(0, length), units.get());
  // The converter is given no length, so the text needs this terminator.
  units[evenMaximum / 2] = 0;

  // With a null destination the call only counts the characters; a negative count is a failure.
  const long count = system->ConvertFromUTF16(nullptr, units.get(), system->GetByteOrder());
  if (count < 0) return false;
  std::unique_ptr<VOSCHAR[]> wide(new (std::nothrow) VOSCHAR[static_cast<size_t>(count) + 1]);
  if (!wide) return false;
  // An empty text skips the second conversion, and this zero makes it a valid empty string.
  wide[0] = 0;
  if (count > 0) system->ConvertFromUTF16(wide.get(), units.get(), system->GetByteOrder());
  objectFactory->CreateStringFromChars(wide.get(), out);
  return *out != nullptr;
}

bool CreateVOSStringFromCFString(CFStringRef string, VOSString** out) {
  return CreateVOSStringFromCFString(string, out, g_oSystem.get(), g_oObjectFactory.get());
}

CFURLRef CreateCFURLFromVOSChars(const VOSCHAR* text) {
  if (!text || !g_oSystem) return nullptr;
  // A leading separator marks a file path, which CoreFoundation escapes as it builds the URL.
  // Other text is parsed as a URL already written out, so its escapes must be in place.
  if (text[0] == g_oSystem->GetPathSeparator()) {
    const VDKCFOwned<CFStringRef> path(CreateCFStringFromVOSChars(text, g_oSystem.get()));
    if (!path) return nullptr;
    return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path.get(), kCFURLPOSIXPathStyle, false);
  }
  const VDKUTF16String utf16(text, g_oSystem.get());
  return CFURLCreateWithBytes(kCFAllocatorDefault,
                              reinterpret_cast<const UInt8*>(static_cast<const unsigned short*>(utf16)),
                              static_cast<CFIndex>(utf16.length() * 2), kCFStringEncodingUnicode, nullptr);
}

CFURLRef CreateCFURLFromVOSString(const VOSString* string) {
  return string ? CreateCFURLFromVOSChars(string->GetCharArray()) : nullptr;
}

// The result is allocated with new[] and belongs to the caller, who must free it with delete[].
// Null stands for a null or empty path as well as for a failure.
VOSCHAR* CreateVOSCHARFromFileSystemPath(const char* path) {
  if (!path) return nullptr;
  const size_t length = std::strlen(path);
  const char separator = g_oSystem ? static_cast<char>(g_oSystem->GetPathSeparator()) : '/';
  // CoreFoundation does not look at the disk here; the trailing separator alone decides whether
  // the URL names a directory.
  const bool isDirectory = length > 0 && path[length - 1] == separator;

  const VDKCFOwned<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path), static_cast<CFIndex>(length), isDirectory));
  if (!url) return nullptr;
  // The path comes back percent-escaped, a space as %20, so the next step has to undo that.
  const VDKCFOwned<CFStringRef> escaped(CFURLCopyPath(url.get()));
  if (!escaped) return nullptr;
  const VDKCFOwned<CFStringRef> unescaped(
      CFURLCreateStringByReplacingPercentEscapes(kCFAllocatorDefault, escaped.get(), CFSTR("")));
  if (!unescaped) return nullptr;
  const CFIndex units = CFStringGetLength(unescaped.get());
  if (units == 0) return nullptr;

  std::unique_ptr<UniChar[]> buffer(new (std::nothrow) UniChar[static_cast<size_t>(units) + 1]);
  if (!buffer) return nullptr;
  // CFStringGetBytes returns the number of units converted, not bytes, so the result can size the
  // wide array directly.
  const CFIndex converted =
      CFStringGetBytes(unescaped.get(), CFRangeMake(0, units), kCFStringEncodingUnicode, 0, false,
                       reinterpret_cast<UInt8*>(buffer.get()), (units + 1) * 2, nullptr);
  if (converted == 0) return nullptr;
  auto* wide = new (std::nothrow) VOSCHAR[static_cast<size_t>(converted) + 1];
  if (wide) WidenUTF16(buffer.get(), converted, wide);
  return wide;
}

// RGBColor has no alpha, so the result is made opaque.
VOSCOLOR ConvertRGBColorToVOSCOLOR(const RGBColor& color) {
  return 0xFF000000u | ToEightBits(color.red) << 16 | ToEightBits(color.green) << 8 | ToEightBits(color.blue);
}

// The alpha byte is dropped: 0x80FF0000 converted here and back becomes 0xFFFF0000.
RGBColor ConvertVOSCOLORToRGBColor(VOSCOLOR color) {
  return RGBColor{ToSixteenBits(color, 16), ToSixteenBits(color, 8), ToSixteenBits(color, 0)};
}
