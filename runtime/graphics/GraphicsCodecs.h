// The image coders: PNG through libpng, JPEG through TurboJPEG, both over
// the component runtime's streams.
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

struct ImageCodec {
  const wchar_t* type;  // the image type name
  // Decodes the file from the stream's position. False for a damaged,
  // truncated or oversized file (checked before the pixels are allocated),
  // leaving `image` empty.
  bool (*decode)(VOSIO* stream, DecodedImage& image);
  // Encodes width x height (both at least 1) straight words into the stream.
  bool (*encode)(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);
};

// The coder of an image type name, or null (also for a null name).
const ImageCodec* FindCodec(const wchar_t* type);

bool DecodePng(VOSIO* stream, DecodedImage& image);
bool EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);
bool DecodeJpeg(VOSIO* stream, DecodedImage& image);
bool EncodeJpeg(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);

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
