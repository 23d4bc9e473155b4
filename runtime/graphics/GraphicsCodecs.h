// The image coders, one table of formats over the component runtime's
// streams: PNG through libpng, JPEG through TurboJPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/VOSIO.h"
#include "runtime/graphics/GraphicsPixels.h"

namespace vgs_local {

// A decoded picture: straight 0xAARRGGBB words, rows top to bottom.
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelBuffer pixels;
};

// The one step where a decoder gets the memory of its picture: refuses a
// size beyond VGS_MAX_BITMAP_SIDE or VGS_MAX_BITMAP_PIXELS (or 0) before
// anything is allocated, then takes width x height words through the pool,
// not filled (a decoder writes every pixel). False, leaving `image` empty,
// when refused or when the memory cannot be had.
bool AllocateDecodedImage(DecodedImage& image, uint64_t width, uint64_t height);

// A row of the coders' table. Adding a format is adding a row (in
// GraphicsCodecs.cpp) and the file of its two functions.
struct ImageCodec {
  const wchar_t* type;  // the image type name
  // The file name extensions of the type, lower case, without the dot.
  const wchar_t* extensions[4];
  // Decodes the file from the stream's position. False for a damaged,
  // truncated or oversized file (its memory comes from AllocateDecodedImage),
  // leaving `image` empty.
  bool (*decode)(VOSIO* stream, DecodedImage& image);
  // Encodes width x height (both at least 1) straight words into the stream.
  bool (*encode)(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);
};

// The coder of an image type name, or null (also for a null name).
const ImageCodec* FindCodec(const wchar_t* type);
// The coder whose extensions hold `extension` (with or without its leading
// dot, any case), or null.
const ImageCodec* FindCodecOfExtension(const wchar_t* extension);

// The bytes of a stream from its position on, read as far as asked: a
// decoder looks at a file's first bytes before it reads the rest.
class StreamBytes {
 public:
  explicit StreamBytes(VOSIO* stream) : stream_(stream) {}
  // Whether the first `count` bytes are read, reading more when needed; false
  // when the stream ends or fails first.
  bool Have(size_t count);
  // Reads the rest of the stream; false when it fails.
  bool ReadToEnd();
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint8_t operator[](size_t index) const { return bytes_[index]; }

 private:
  // Appends up to `count` bytes; how many came.
  uint32_t ReadMore(uint32_t count);

  VOSIO* const stream_;
  std::vector<uint8_t> bytes_;
};
// Writes every byte; false when the stream takes fewer.
bool WriteAll(VOSIO* stream, const void* data, size_t size);

}  // namespace vgs_local
