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
  if (!cmyk.Allocate(count, PixelFill::kNone)) return false;
  if (tjDecompress2(handle, data, static_cast<unsigned long>(size),
                    reinterpret_cast<unsigned char*>(cmyk.data()), static_cast<int>(image.width),
                    SurfaceStride(image.width), static_cast<int>(image.height), TJPF_CMYK,
                    kDecodeFlags) != 0)
    return false;
  CmykToWords(reinterpret_cast<const uint8_t*>(cmyk.data()), image.pixels.data(), count);
  return true;
}

// Metadata (Exif, colour profiles) before the frame header beyond this
// makes the file refused rather than read on.
constexpr size_t kMostBytesBeforeFrame = size_t{4} << 20;

uint32_t BigEndian16(const StreamBytes& bytes, size_t at) {
  return uint32_t{bytes[at]} << 8 | bytes[at + 1];
}

// Start-of-frame markers: 0xC0 to 0xCF but for DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads the stream up to its frame header, only as far as it is a JPEG:
// the signature, then marker segments, each a 0xFF, a marker byte and a
// big-endian length that counts itself. The frame header holds precision,
// height and width. False for anything else before a frame header (no
// signature, a bad length, scan data, the end) and for a height of 0.
bool ReadFrameSize(StreamBytes& file, uint32_t& width, uint32_t& height) {
  if (!file.Have(2) || file[0] != 0xFF || file[1] != 0xD8) return false;
  size_t at = 2;
  while (at < kMostBytesBeforeFrame) {
    if (!file.Have(at + 4) || file[at] != 0xFF) return false;
    const uint8_t marker = file[at + 1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    const uint32_t length = BigEndian16(file, at + 2);
    if (length < 2 || marker == 0xDA || marker == 0xD9 || marker == 0xD8) return false;
    if (IsFrameMarker(marker)) {
      if (length < 7 || !file.Have(at + 9)) return false;
      height = BigEndian16(file, at + 5);
      width = BigEndian16(file, at + 7);
      return height > 0 && width > 0;
    }
    at += 2 + length;
  }
  return false;
}

}  // namespace

bool DecodeJpeg(VOSIO* stream, DecodedImage& image) {
  image = DecodedImage{};
  StreamBytes file(stream);  // TurboJPEG decodes from memory
  uint32_t frameWidth = 0, frameHeight = 0;
  if (!ReadFrameSize(file, frameWidth, frameHeight) || !IsAllowedSize(frameWidth, frameHeight))
    return false;
  if (!file.ReadToEnd()) return false;
  const uint8_t* data = file.bytes().data();
  const size_t size = file.bytes().size();
  TurboHandle handle(tjInitDecompress());
  if (!handle) return false;
  int width = 0, height = 0, subsampling = 0, colourSpace = 0;
  if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colourSpace) != 0)
    return false;
  if (width <= 0 || height <= 0 || !AllocateDecodedImage(image, uint32_t(width), uint32_t(height)))
    return false;
  bool decoded = false;
  if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) {
    decoded = DecodeCmyk(handle.get(), data, size, image);
  } else {
    // TJPF_BGRA stores B, G, R, A: the native 0xAARRGGBB word, alpha 0xFF.
    decoded = tjDecompress2(handle.get(), data, static_cast<unsigned long>(size),
                            reinterpret_cast<unsigned char*>(image.pixels.data()), width,
                            SurfaceStride(image.width), height, TJPF_BGRA, kDecodeFlags) == 0;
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
                                 static_cast<int>(width), SurfaceStride(width),
                                 static_cast<int>(height), TJPF_BGRX,
                                 &output, &outputSize, TJSAMP_420, VGS_JPEG_QUALITY, 0);
  std::unique_ptr<unsigned char, TurboBufferFree> owned(output);
  return failed == 0 && WriteAll(stream, owned.get(), outputSize);
}

}  // namespace vgs_local
