// JPEG through TurboJPEG: baseline and progressive, grey, RGB (YCbCr) and
// CMYK (YCCK) files; written as baseline 4:2:0 at quality 90.
#include <turbojpeg.h>

#include <memory>
#include <vector>

#include "runtime/VGSGraphics.h"
#include "runtime/graphics/GraphicsCodecs.h"

namespace vgs_local {

namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, HandleCloser>;

struct TurboBufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// A warning (a truncated or damaged file) fails the decode instead of
// giving a partly grey picture; progressive files with absurdly many scans
// are refused instead of taking minutes.
constexpr int kDecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

uint32_t MulDiv255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// CMYK files are stored inverted (0 is full ink), as every writer of them
// does: red is C x K / 255, green M x K / 255, blue Y x K / 255.
void CmykToWords(const uint8_t* cmyk, uint32_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i, cmyk += 4) {
    const uint32_t k = cmyk[3];
    words[i] = 0xFF000000u | (MulDiv255(cmyk[0], k) << 16) | (MulDiv255(cmyk[1], k) << 8) |
               MulDiv255(cmyk[2], k);
  }
}

bool DecodeCmyk(void* handle, const uint8_t* data, size_t size, DecodedImage& image) {
  const size_t count = size_t{image.width} * image.height;
  PixelBuffer cmyk;  // one word of C, M, Y, K bytes per pixel
  if (!cmyk.Allocate(count)) return false;
  if (tjDecompress2(handle, data, static_cast<unsigned long>(size),
                    reinterpret_cast<unsigned char*>(cmyk.data()), static_cast<int>(image.width),
                    0, static_cast<int>(image.height), TJPF_CMYK, kDecodeFlags) != 0)
    return false;
  CmykToWords(reinterpret_cast<const uint8_t*>(cmyk.data()), image.pixels.data(), count);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& image) {
  image = DecodedImage{};
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
  TurboHandle handle(tjInitDecompress());
  if (!handle) return false;
  int width = 0, height = 0, subsampling = 0, colourSpace = 0;
  if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colourSpace) != 0)
    return false;
  if (width <= 0 || height <= 0 || !IsAllowedSize(uint32_t(width), uint32_t(height))) return false;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  bool decoded = image.pixels.Allocate(size_t(width) * size_t(height));
  if (decoded && (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK)) {
    decoded = DecodeCmyk(handle.get(), data, size, image);
  } else if (decoded) {
    // TJPF_BGRA stores B, G, R, A: the native 0xAARRGGBB word, alpha 0xFF.
    decoded = tjDecompress2(handle.get(), data, static_cast<unsigned long>(size),
                            reinterpret_cast<unsigned char*>(image.pixels.data()), width, 0,
                            height, TJPF_BGRA, kDecodeFlags) == 0;
  }
  if (!decoded) image = DecodedImage{};
  return decoded;
}

bool EncodeJpeg(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream) {
  TurboHandle handle(tjInitCompress());
  if (!handle) return false;
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  // TJPF_BGRX reads the native words and ignores their alpha byte.
  const int failed = tjCompress2(handle.get(), reinterpret_cast<const unsigned char*>(pixels),
                                 static_cast<int>(width), 0, static_cast<int>(height), TJPF_BGRX,
                                 &output, &outputSize, TJSAMP_420, VGS_JPEG_QUALITY, 0);
  std::unique_ptr<unsigned char, TurboBufferFree> owned(output);
  return failed == 0 && WriteAll(stream, owned.get(), outputSize);
}

}  // namespace vgs_local
