// Sized, aspect-fitted and grey copies, fitted drawing, and the imaging
// units' shared helpers.
#include "vdklib/imaging/VDKGraphicsTransforms.h"

#include <algorithm>
#include <cmath>

#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/geometry/VDKGeometry.h"
#include "vdklib/imaging/internal/VDKGraphicsSupport.h"
#include "vdklib/imaging/internal/VDKGreyPixels.h"
#include "vdklib/imaging/internal/VDKPixelBuffer.h"

uint32_t VDKTruncateToPixels(float size) {
  // Negating the comparison catches not-a-number too, since it fails every comparison; size <= 0
  // would let it through to the cast.
  if (!(size > 0.0f)) return 0;  // negative, zero or not a number
  // 2^32 is exact in a float while UINT32_MAX is not. The largest float below it, 4294967040,
  // still fits the cast.
  if (size >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(size);
}

VOSPtr<VGSGraphics> VDKCreateGraphics(uint32_t width, uint32_t height) {
  VOSPtr<VGSGraphics> graphics;
  // Dropping whatever a refused call left behind lets callers test just the pointer.
  if (!g_oGraphicsFactory->CreateGraphics(width, height, graphics.put())) graphics.reset();
  return graphics;
}

bool VDKCopyContextBitmap(VGSGraphics* graphics, VGSBitmapImage** result) {
  *result = nullptr;
  VGSBitmapImage* bitmap = nullptr;  // lent by the context
  // The lent bitmap stays in a plain pointer: an owning one would release a reference that belongs
  // to the context.
  if (!graphics->GetImage(&bitmap) || !bitmap) return false;
  VOSObject* copy = nullptr;
  bitmap->Copy(&copy);
  // A bitmap's copy is a bitmap of the same runtime.
  *result = static_cast<VGSBitmapImage*>(copy);
  return *result != nullptr;
}

namespace {

// The smaller of the two ratios, then at most 1: never enlarge.
float FittingScale(float widthRatio, float heightRatio) {
  // For 400 x 100 into 200 x 200 the ratios are 0.5 and 2, so 0.5 wins and both sides fit. Into
  // 1000 x 1000 they are 2.5 and 10, and the cap makes it 1.
  const float scale = std::min(widthRatio, heightRatio);
  return std::min(scale, 1.0f);
}

}  // namespace

bool VDKCreateSizedImage(const VGSBitmapImage* image, VOSSIZE size, VGSBitmapImage** result) {
  *result = nullptr;
  if (!image) return false;
  const VOSPtr<VGSGraphics> graphics =
      VDKCreateGraphics(VDKTruncateToPixels(size.width), VDKTruncateToPixels(size.height));
  if (!graphics) return false;
  graphics->SetSmoothing(true);
  // The rectangle keeps the fractions the bitmap lost: at 10.7 x 5.2 the image is stretched over
  // 10.7 x 5.2 and the part beyond 10 x 5 falls outside the bitmap.
  graphics->DrawImage(image, VOSRECT{0.0f, 0.0f, size.width, size.height});
  return VDKCopyContextBitmap(graphics.get(), result);
}

bool VDKCreateAspectRatioImage(const VGSBitmapImage* image, VOSSIZE size, VGSBitmapImage** result) {
  *result = nullptr;
  if (!image) return false;
  const uint32_t w = image->GetWidth();
  const uint32_t h = image->GetHeight();
  // A side of 0 would be a divisor in the ratios below.
  if (w == 0 || h == 0) return false;
  const float width = static_cast<float>(w);
  const float height = static_cast<float>(h);
  const float scale = FittingScale(size.width / width, size.height / height);
  // Both sides take the same scale, which keeps the proportions; truncation to whole pixels
  // happens in the callee. A negative size gives a negative scale and so ends as 0 pixels.
  return VDKCreateSizedImage(image, VOSSIZE{scale * width, scale * height}, result);
}

bool VDKCreateGrayscaleBitmap(const VGSBitmapImage* image, VGSBitmapImage** result) {
  *result = nullptr;
  if (!image) return false;
  const uint32_t w = image->GetWidth();
  const uint32_t h = image->GetHeight();
  if (w == 0 || h == 0) return false;
  VDKPixelBuffer pixels(size_t{w} * h);
  // The pixels are converted in this buffer of their own, which is why the source image stays as
  // it was.
  if (pixels.empty() || !image->GetPixels(pixels.data())) return false;
  VDKGreyPixels(pixels.data(), pixels.size());
  g_oGraphicsFactory->CreateBitmapImage(w, h, pixels.data(), result);
  return *result != nullptr;
}

void VDKDrawAspectRatioImage(const VGSBitmapImage* image, VOSRECT rect, VGSGraphics* graphics) {
  if (!image) return;
  // Only the box's width and height come from the normalised rectangle, so that a rectangle passed
  // with swapped sides still gives a positive scale.
  const VDKRect bounds = VDKCreateNormalizedRect(rect);
  const float boxWidth = bounds.Width();
  const float boxHeight = bounds.Height();
  const uint32_t w = image->GetWidth();
  const uint32_t h = image->GetHeight();
  if (w == 0 || h == 0) return;
  // For a 100 x 50 image in a 300 x 300 box the ratios are 3 and 6, capped to 1. The spare 200 and
  // 250 are then halved, giving the offsets 100 and 125.
  const float scale = FittingScale(boxWidth / static_cast<float>(w), boxHeight / static_cast<float>(h));
  const float drawnWidth = static_cast<float>(w) * scale;
  const float drawnHeight = static_cast<float>(h) * scale;
  // Placed from the corner passed first, measured against the normalised box.
  const float left = rect.left + (boxWidth - drawnWidth) * 0.5f;
  const float top = rect.top + (boxHeight - drawnHeight) * 0.5f;
  graphics->DrawImage(image, VOSRECT{left, top, left + drawnWidth, top + drawnHeight});
}
