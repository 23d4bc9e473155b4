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
  // Decodes a whole file held in memory. False for a damaged, truncated or
  // oversized file (checked before the pixels are allocated), leaving
  // `image` empty.
  bool (*decode)(const uint8_t* data, size_t size, DecodedImage& image);
  // Encodes width x height (both at least 1) straight words into the stream.
  bool (*encode)(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);
};

// The coder of an image type name, or null (also for a null name).
const ImageCodec* FindCodec(const wchar_t* type);

bool DecodePng(const uint8_t* data, size_t size, DecodedImage& image);
bool EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& image);
bool EncodeJpeg(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);

// Everything from the stream's position to its end.
bool ReadToEnd(VOSIO* stream, std::vector<uint8_t>& data);
// Writes every byte; false when the stream takes fewer.
bool WriteAll(VOSIO* stream, const void* data, size_t size);

}  // namespace vgs_local
