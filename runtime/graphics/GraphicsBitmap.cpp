/*
 * Keeps a bitmap's pixels in two forms, each made only when needed: straight colour words, and
 * premultiplied words that a cairo surface draws on. MakeSurface() builds the surface from the
 * straight words, and Straight() converts back once straightStale_ says the surface is ahead.
 * Copying, comparing, saving and reading pixels go through Straight(); drawing goes through the
 * surface. Both conversions run inside const methods and change cached members.
 */
#include "runtime/graphics/GraphicsBitmap.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "runtime/graphics/GraphicsCodecs.h"

namespace vgs_local {

static_assert(!std::is_destructible_v<Bitmap>, "a bitmap goes with its last reference");

namespace {

// Widened before multiplying: with a 64-bit size_t, 65536 x 65536 gives 4294967296, where 32-bit
// arithmetic would wrap to 0.
size_t PixelCount(uint32_t width, uint32_t height) { return size_t{width} * height; }

}  // namespace

Bitmap* Bitmap::FromStraight(uint32_t width, uint32_t height, PixelBuffer pixels) {
  // The exact size matters: Straight() later hands out this buffer without measuring it again.
  if (!IsAllowedSize(width, height) || pixels.size() != PixelCount(width, height)) return nullptr;
  auto* bitmap = new Bitmap(width, height);
  bitmap->straight_ = std::move(pixels);
  return bitmap;
}

Bitmap* Bitmap::FromCopy(uint32_t width, uint32_t height, const VOSCOLOR* pixels) {
  if (!IsAllowedSize(width, height)) return nullptr;
  PixelBuffer buffer;
  if (!buffer.Allocate(PixelCount(width, height), pixels ? PixelFill::kNone : PixelFill::kZero))
    return nullptr;
  if (pixels && buffer.size()) std::memcpy(buffer.data(), pixels, buffer.size() * sizeof(uint32_t));
  return FromStraight(width, height, std::move(buffer));
}

Bitmap* Bitmap::ForDrawing(uint32_t width, uint32_t height) {
  if (!IsAllowedSize(width, height)) return nullptr;
  auto* bitmap = new Bitmap(width, height);
  bitmap->straightStale_ = true;  // the surface is all there is
  if (bitmap->MakeSurface()) return bitmap;
  // The count is still 1, so this destroys the half-made bitmap.
  bitmap->Release();
  return nullptr;
}

Bitmap::~Bitmap() {
  // The surface points into premultiplied_, which is a member and so outlives this body.
  if (surface_) cairo_surface_destroy(surface_);
}

bool Bitmap::Copy(VOSObject** out) const {
  if (!out) return false;
  *out = nullptr;
  const uint32_t* pixels = Straight();
  // Null is a failure only when there are pixels to copy; an empty bitmap has none.
  if (!pixels && PixelCount(width_, height_)) return false;
  return vos_impl::HandOut<VOSObject>(FromCopy(width_, height_, pixels), out);
}

// Orders by width, then height, then the first differing word as an unsigned number: 2x9 comes
// before 3x1, and 0x00FFFFFF before 0xFF000000.
int32_t Bitmap::Compare(const VOSObject* other) const {
  const auto* bitmap = dynamic_cast<const Bitmap*>(other);
  if (!bitmap) return this < other ? -1 : (this == other ? 0 : 1);
  if (width_ != bitmap->width_) return width_ < bitmap->width_ ? -1 : 1;
  if (height_ != bitmap->height_) return height_ < bitmap->height_ ? -1 : 1;
  const uint32_t* mine = Straight();
  const uint32_t* theirs = bitmap->Straight();
  if (!mine || !theirs) return 0;
  const auto [a, b] = std::mismatch(mine, mine + PixelCount(width_, height_), theirs);
  if (a == mine + PixelCount(width_, height_)) return 0;
  return *a < *b ? -1 : 1;
}

bool Bitmap::SaveToIO(VOSIO* stream, const VOSCHAR* type) const {
  const ImageCodec* codec = FindCodec(type);
  if (!codec || !stream || width_ == 0 || height_ == 0) return false;
  const uint32_t* pixels = Straight();
  return pixels && codec->encode(pixels, width_, height_, stream);
}

bool Bitmap::GetPixels(VOSCOLOR* buffer) const {
  const size_t count = PixelCount(width_, height_);
  // Nothing to write, so even a null buffer succeeds.
  if (count == 0) return true;
  const uint32_t* pixels = buffer ? Straight() : nullptr;
  if (!pixels) return false;
  std::memcpy(buffer, pixels, count * sizeof(uint32_t));
  return true;
}

const uint32_t* Bitmap::Straight() const {
  const size_t count = PixelCount(width_, height_);
  if (count == 0) return nullptr;
  if (!straightStale_) return straight_.data();
  if (straight_.size() != count && !straight_.Allocate(count, PixelFill::kNone)) return nullptr;
  // Cairo must finish pending drawing before its memory is read directly.
  cairo_surface_flush(surface_);
  Unpremultiply(premultiplied_.data(), straight_.data(), count);
  // Cleared only after converting, so a failed allocation above leaves the next call to try again.
  straightStale_ = false;
  return straight_.data();
}

bool Bitmap::MakeSurface() const {
  if (surface_) return true;
  const size_t count = PixelCount(width_, height_);
  if (count == 0) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  } else {
    // Premultiplied from the straight words, or transparent black without.
    const bool fromStraight = straight_.size() == count;
    if (!premultiplied_.Allocate(count, fromStraight ? PixelFill::kNone : PixelFill::kZero))
      return false;
    if (fromStraight) Premultiply(straight_.data(), premultiplied_.data(), count);
    // Cairo borrows this memory, so premultiplied_ must stay in place while surface_ exists; the
    // early return above prevents a second allocation.
    surface_ = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(premultiplied_.data()), CAIRO_FORMAT_ARGB32,
        static_cast<int>(width_), static_cast<int>(height_), SurfaceStride(width_));
  }
  // Cairo reports failure through an error surface, not a null pointer.
  if (cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS) return true;
  cairo_surface_destroy(surface_);
  // Back to null, so that a later call starts afresh.
  surface_ = nullptr;
  premultiplied_.Free();
  return false;
}

cairo_surface_t* Bitmap::SourceSurface() const {
  return MakeSurface() ? surface_ : nullptr;
}

cairo_surface_t* Bitmap::TargetSurface() {
  return MakeSurface() ? surface_ : nullptr;
}

const Bitmap* AsBitmap(const VGSImage* image) { return dynamic_cast<const Bitmap*>(image); }
Bitmap* AsBitmap(VGSBitmapImage* image) { return dynamic_cast<Bitmap*>(image); }

}  // namespace vgs_local
