#include "vdklib/mac/VDKMacCoreGraphics.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/mac/VDKMacCoreFoundation.h"

namespace {

constexpr uint32_t kContextBitmapInfo = kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst;
constexpr uint32_t kImageBitmapInfo = kCGBitmapByteOrder32Little | kCGImageAlphaFirst;
constexpr int kIconSide = 16;
constexpr Size kIconColourBytes = kIconSide * kIconSide * 4;
constexpr Size kIconMaskBytes = kIconSide * kIconSide;

// The byte count of width x height words, or none when it does not fit 32 bits.
std::optional<uint32_t> WordBytes(uint64_t width, uint64_t height) {
  constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
  if (width > kLargest || height > kLargest) return std::nullopt;
  const uint64_t bytes = 4 * width * height;  // both below 2^32: no 64-bit overflow
  if (bytes > kLargest) return std::nullopt;
  return static_cast<uint32_t>(bytes);
}

using OwnedContext = VDKCFOwned<CGContextRef>;

// A context of kContextBitmapInfo on `words`, width x height, no row gap.
OwnedContext WordContext(void* words, size_t width, size_t height) {
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  if (!space) return nullptr;
  OwnedContext context(CGBitmapContextCreate(words, width, height, 8, 4 * width, space, kContextBitmapInfo));
  CGColorSpaceRelease(space);
  return context;
}

VGSBitmapImage* KitBitmapOf(uint32_t width, uint32_t height, const VOSCOLOR* words) {
  VGSBitmapImage* bitmap = nullptr;
  if (g_oGraphicsFactory) g_oGraphicsFactory->CreateBitmapImage(width, height, words, &bitmap);
  return bitmap;
}

// A zero-filled work buffer from the heap. Not a fresh mapping: the heap
// hands back warm pages that were freed before, where a mapping would have
// the kernel fault in and clear every page again on each call.
class ClearWords {
 public:
  explicit ClearWords(uint32_t bytes) : words_(static_cast<VOSCOLOR*>(std::calloc(bytes ? bytes : 1, 1))) {}
  ~ClearWords() { std::free(words_); }
  ClearWords(const ClearWords&) = delete;
  ClearWords& operator=(const ClearWords&) = delete;

  bool empty() const { return !words_; }
  VOSCOLOR* data() const { return words_; }

 private:
  VOSCOLOR* words_;
};

// The page's size in whole points; 0 for what is no size.
uint32_t WholePoints(CGFloat length) {
  if (!(length >= 0)) return 0;
  if (length >= static_cast<CGFloat>(std::numeric_limits<uint32_t>::max())) return 0;
  return static_cast<uint32_t>(length);
}

// Whether the graphics runtime takes a bitmap of this size. Asked before
// anything is allocated or drawn: a page can claim any size in a few bytes,
// and an image one its runtime holds but the kit's bitmaps do not.
bool KitBitmapCanHold(uint64_t width, uint64_t height) {
  return width <= VGS_MAX_BITMAP_SIDE && height <= VGS_MAX_BITMAP_SIDE && width * height <= VGS_MAX_BITMAP_PIXELS;
}

bool Sideways(int32_t turn) { return turn == 90 || turn == 270; }

// The rotation as the placement table knows it: one outside the table
// counts as 0.
int32_t TableRotation(int32_t rotation) {
  switch (rotation) {
    case 90: case 180: case 270: case -90: case -180: case -270: return rotation;
    default: return 0;
  }
}

// How far the page is turned as a whole, clockwise, in the table's rows 0,
// 90, 180 and 270: its own /Rotate plus the rotation asked for.
int32_t TotalTurn(int pageRotation, int32_t asked) { return ((pageRotation + asked) % 360 + 360) % 360; }

// Where the page goes, in page units, for the total turn. The drawing
// transform turns the page into the b x a rectangle, but the scale by 2
// after it doubles the page about the page's own origin; the translation
// brings the whole turned page back into the 2b x 2a bitmap.
CGPoint TranslationFor(int32_t turn, uint32_t a, uint32_t b) {
  const auto half = [](uint32_t value) { return static_cast<CGFloat>(static_cast<double>(value) / 2.0); };
  switch (turn) {
    case 90: return CGPointMake(-half(a), 0);
    case 180: return CGPointMake(-half(b), -half(a));
    case 270: return CGPointMake(0, -half(b));
    default: return CGPointMake(0, 0);
  }
}

// Saves the context's graphics state and restores it when the scope ends.
class ScopedGState {
 public:
  explicit ScopedGState(CGContextRef context) : context_(context) { CGContextSaveGState(context_); }
  ~ScopedGState() { CGContextRestoreGState(context_); }
  ScopedGState(const ScopedGState&) = delete;
  ScopedGState& operator=(const ScopedGState&) = delete;

 private:
  CGContextRef const context_;
};

// Owns one handle.
struct HandleDisposer {
  void operator()(Handle handle) const { DisposeHandle(handle); }
};
using OwnedHandle = std::unique_ptr<Ptr, HandleDisposer>;

}  // namespace

VGSBitmapImage* CreateBitmapImageFromCGImage(CGImageRef image) {
  const size_t width = CGImageGetWidth(image);
  const size_t height = CGImageGetHeight(image);
  if (!KitBitmapCanHold(width, height)) return nullptr;
  const auto bytes = WordBytes(width, height);
  if (!bytes) return nullptr;
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  ClearWords words(*bytes);
  if (words.empty()) return nullptr;
  OwnedContext context = WordContext(words.data(), width, height);
  if (!context) return nullptr;
  CGContextDrawImage(context.get(), CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)),
                     image);
  context.reset();
  return KitBitmapOf(w, h, words.data());
}

CGImageRef CreateCGImageFromBitmapImage(const VGSBitmapImage* bitmap) {
  if (!bitmap) return nullptr;
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  const auto bytes = WordBytes(width, height);
  if (!bytes || *bytes == 0) return nullptr;
  void* words = std::calloc(*bytes, 1);
  if (!words) return nullptr;
  if (!bitmap->GetPixels(static_cast<VOSCOLOR*>(words))) {
    std::free(words);
    return nullptr;
  }
  CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, words, *bytes, ReleaseBitmapData);
  if (!provider) {
    std::free(words);
    return nullptr;
  }
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = CGImageCreate(width, height, 8, 32, 4 * size_t{width}, space, kImageBitmapInfo, provider,
                                   nullptr, false, kCGRenderingIntentDefault);
  CGColorSpaceRelease(space);
  // The image keeps the provider, and with it the words, alive.
  CGDataProviderRelease(provider);
  return image;
}

bool CopyCGImageBytes(CGImageRef image, unsigned char* buffer) {
  const size_t width = CGImageGetWidth(image);
  const size_t height = CGImageGetHeight(image);
  const auto bytes = WordBytes(width, height);
  if (!buffer || !bytes || *bytes == 0) return false;
  if (CGImageGetBitsPerComponent(image) == 8 && CGImageGetBitsPerPixel(image) == 32) {
    CGDataProviderRef provider = CGImageGetDataProvider(image);
    if (!provider) return false;
    VDKCFOwned<CFDataRef> data(CGDataProviderCopyData(provider));
    if (!data) return false;
    const UInt8* source = CFDataGetBytePtr(data.get());
    const auto length = static_cast<size_t>(CFDataGetLength(data.get()));
    const size_t rowBytes = 4 * width;
    const size_t stride = CGImageGetBytesPerRow(image);
    if (stride == rowBytes) {
      // The whole data, but never more than the buffer holds.
      std::memcpy(buffer, source, length < *bytes ? length : *bytes);
    } else {
      for (size_t y = 0; y < height; ++y) std::memcpy(buffer + y * rowBytes, source + y * stride, rowBytes);
    }
    return true;
  }
  // Drawing composites: start from clear words, so that what arrives does
  // not depend on what the buffer held.
  OwnedContext context = WordContext(buffer, width, height);
  if (!context) return false;
  std::memset(buffer, 0, *bytes);
  CGContextDrawImage(context.get(), CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)),
                     image);
  return true;
}

// The page's own /Rotate counts as part of the rotation: the bitmap's size,
// the translation and the drawing transform's angle all follow the total
// turn, so that a page always fills its bitmap, turned as a viewer shows it
// and then by `rotation`. A page without /Rotate keeps the sizes and
// placements of the rotation alone. The drawing transform is asked for
// `rotation` only: it adds the page's own rotation itself.
bool CreateBitmapImageFromCGPDFPage(CGPDFPageRef page, int32_t rotation, VGSImage** result) {
  if (!result) return false;
  *result = nullptr;
  const CGRect box = CGPDFPageGetBoxRect(page, kCGPDFMediaBox);
  const uint32_t pageWidth = WholePoints(box.size.width);
  const uint32_t pageHeight = WholePoints(box.size.height);
  const int32_t asked = TableRotation(rotation);
  const int32_t turn = TotalTurn(CGPDFPageGetRotationAngle(page), asked);
  const uint32_t a = Sideways(turn) ? pageWidth : pageHeight;
  const uint32_t b = Sideways(turn) ? pageHeight : pageWidth;
  // 2a rows of 8b bytes: the bitmap is 2b x 2a words.
  if (!KitBitmapCanHold(2 * uint64_t{b}, 2 * uint64_t{a})) return false;
  const auto bytes = WordBytes(2 * uint64_t{b}, 2 * uint64_t{a});
  if (!bytes || *bytes == 0) return false;
  const uint32_t width = 2 * b;
  const uint32_t height = 2 * a;
  ClearWords words(*bytes);
  if (words.empty()) return false;
  OwnedContext context = WordContext(words.data(), width, height);
  if (!context) return false;

  const CGPoint translation = TranslationFor(turn, a, b);
  {
    const ScopedGState saved(context.get());
    CGContextConcatCTM(context.get(), CGPDFPageGetDrawingTransform(page, kCGPDFMediaBox,
                                                                   CGRectMake(0, 0, static_cast<CGFloat>(b),
                                                                              static_cast<CGFloat>(a)),
                                                                   asked, true));
    CGContextScaleCTM(context.get(), 2, 2);
    CGContextTranslateCTM(context.get(), translation.x, translation.y);
    CGContextBeginPage(context.get(), &box);
    CGContextDrawPDFPage(context.get(), page);
    CGContextEndPage(context.get());
  }
  VGSBitmapImage* bitmap = KitBitmapOf(width, height, words.data());
  *result = bitmap;
  return bitmap != nullptr;
}

IconRef CreateIconRefFromCGImage(CGImageRef image, uint32_t /*size*/) {
  if (!image) return nullptr;  // no picture to make an icon of
  OwnedHandle colour(NewHandleClear(kIconColourBytes));
  OwnedHandle mask(NewHandleClear(kIconMaskBytes));
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  if (!colour || !mask || !space) {
    CGColorSpaceRelease(space);
    return nullptr;
  }
  // 'is32' is a pad byte and R, G, B per pixel; 's8mk' one alpha byte.
  OwnedContext colourContext(
      CGBitmapContextCreate(*colour, kIconSide, kIconSide, 8, 4 * kIconSide, space, kCGImageAlphaNoneSkipFirst));
  OwnedContext maskContext(CGBitmapContextCreate(*mask, kIconSide, kIconSide, 8, kIconSide, nullptr,
                                                 kCGImageAlphaOnly));
  const bool drawn = colourContext && maskContext;
  if (drawn) {
    const CGRect square = CGRectMake(0, 0, kIconSide, kIconSide);
    CGContextDrawImage(colourContext.get(), square, image);
    CGContextDrawImage(maskContext.get(), square, image);
  }
  CGColorSpaceRelease(space);
  colourContext.reset();
  maskContext.reset();

  OwnedHandle family(NewHandle(0));
  IconRef icon = nullptr;
  if (drawn && family) {
    auto familyHandle = reinterpret_cast<IconFamilyHandle>(family.get());
    if (SetIconFamilyData(familyHandle, kSmall32BitData, colour.get()) == noErr &&
        SetIconFamilyData(familyHandle, kSmall8BitMask, mask.get()) == noErr) {
      GetIconRefFromIconFamilyPtr(*familyHandle, GetHandleSize(family.get()), &icon);
    }
  }
  return icon;
}

void ReleaseBitmapData(void* /*info*/, const void* data, size_t /*size*/) { std::free(const_cast<void*>(data)); }
