// Export of an image file as C source text, one piece per trace.
#include "vdklib/imaging/VDKGraphicsExport.h"

#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/imaging/VDKGraphicsFiles.h"
#include "vdklib/imaging/internal/VDKPixelBuffer.h"

namespace {

constexpr const char* kSourceName = "vdklib/VDKGraphics";
constexpr const char* kExportFunction = "VDKCreateImageStructFromFile";

// One piece of the source text; the line is the emitting statement's.
#define VDK_EMIT(...) g_oDebug->Trace(kSourceName, __LINE__, kExportFunction, 0, 2, 0, 0, __VA_ARGS__)

// The order of the calls is the layout: a row opens with its indent, each word brings its own
// separator, and the line feed comes last. The caller handles an image without rows or columns
// itself, because these loops would never emit the closing brace for it.
void EmitPixelRows(const VOSCOLOR* pixels, uint32_t w, uint32_t h) {
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      if (x == 0) VDK_EMIT(L"  ");
      // Widening y before the multiplication keeps the index from wrapping at 32 bits in a very
      // large image.
      VDK_EMIT(L"0x%.8x", static_cast<unsigned>(pixels[size_t{y} * w + x]));
      // In a 2 x 2 image the word at x 1, y 0 still gets a comma; only x 1, y 1 closes the array.
      if (x == w - 1 && y == h - 1)
        VDK_EMIT(L" };");
      else
        VDK_EMIT(L", ");
    }
    VDK_EMIT(L"\n");
  }
}

}  // namespace

void VDKCreateImageStructFromFile(const VOSCHAR* path, const VOSCHAR* name) {
  VOSPtr<VOSIO> stream;
  g_oIOFactory->CreateIO(stream.put());
  if (!stream || !stream->Open(path, VOS_IO_MODE_READ)) return;
  const VDKString type = VDKGetImageTypeFromExtension(L"png");
  VOSPtr<VGSBitmapImage> bitmap;
  g_oGraphicsFactory->CreateBitmapImageFromIO(stream.get(), type.GetCharArray(), bitmap.put());
  if (!bitmap) return;

  const uint32_t w = bitmap->GetWidth();
  const uint32_t h = bitmap->GetHeight();
  // A count of 0 still allocates a byte, so empty() means a failed allocation and not an image
  // without pixels.
  VDKPixelBuffer pixels(size_t{w} * h);
  // The pixels are read before the first trace, so a failure here leaves no half-emitted array.
  if (pixels.empty() || !bitmap->GetPixels(pixels.data())) return;

  VDK_EMIT(L"#define %ls_WIDTH %d\n", name, static_cast<int>(w));
  VDK_EMIT(L"#define %ls_HEIGHT %d\n\n", name, static_cast<int>(h));
  VDK_EMIT(L"VOSCOLOR %ls_DATA[] =\n", name);
  VDK_EMIT(L"{ ");
  if (w == 0 || h == 0) {
    VDK_EMIT(L"0 };");  // a placeholder word: C has no empty array
    VDK_EMIT(L"\n");
  } else {
    EmitPixelRows(pixels.data(), w, h);
  }
  VDK_EMIT(L"\n");
}

#undef VDK_EMIT
