// PNG through libpng's classic interface, so that exactly the transforms
// set here apply: palette, low bit depths, grey and transparency chunks
// expand to 8-bit BGRA, 16-bit samples keep their high byte, and no gamma
// or colour profile is applied (the simplified interface would convert a
// file with a gAMA chunk).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "runtime/VGSGraphics.h"
#include "runtime/graphics/GraphicsCodecs.h"

namespace vgs_local {

namespace {

// Ancillary chunks larger than this are dropped rather than allocated.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;
// Written output is gathered and handed to the stream in pieces this large.
constexpr size_t kWriteChunkBytes = size_t{1} << 20;
// The stream is read in pieces this large, as a C stream would buffer it.
constexpr uint32_t kReadChunkBytes = uint32_t{64} << 10;

[[noreturn]] void RaisePngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnorePngWarning(png_structp, png_const_charp) {}

// The stream, read ahead a piece at a time.
struct StreamSource {
  VOSIO* stream;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kReadChunkBytes);
  size_t begin = 0, end = 0;
};

void ReadFromStream(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<StreamSource*>(png_get_io_ptr(png));
  while (count > 0) {
    if (source->begin == source->end) {
      uint32_t done = 0;
      source->stream->Read(source->buffer.data(), 1, kReadChunkBytes, &done);
      if (done == 0) png_error(png, "truncated");
      source->begin = 0, source->end = done;
    }
    const size_t piece = std::min(count, source->end - source->begin);
    std::memcpy(out, source->buffer.data() + source->begin, piece);
    source->begin += piece, out += piece, count -= piece;
  }
}

// Everything the reader owns lives here, outside the function that may be
// left by longjmp, so that its destructors always run.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void SetReadTransforms(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparencyChunk) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparencyChunk)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);  // B, G, R, A in memory: the native 0xAARRGGBB word
}

// Returns false on every failure; may be left by longjmp from libpng.
bool ReadPng(PngReader& reader, StreamSource& source, DecodedImage& image) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &source, ReadFromStream);
  png_read_info(reader.png, reader.info);
  const png_uint_32 width = png_get_image_width(reader.png, reader.info);
  const png_uint_32 height = png_get_image_height(reader.png, reader.info);
  SetReadTransforms(reader.png, reader.info);
  png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);
  const size_t stride = size_t(SurfaceStride(width));
  if (png_get_rowbytes(reader.png, reader.info) != stride) return false;
  if (!AllocateDecodedImage(image, width, height)) return false;
  reader.rows.resize(height);
  auto* pixels = reinterpret_cast<png_bytep>(image.pixels.data());
  for (png_uint_32 y = 0; y < height; ++y) reader.rows[y] = pixels + size_t{y} * stride;
  png_read_image(reader.png, reader.rows.data());
  png_read_end(reader.png, nullptr);
  return true;
}

// Gathers libpng's output and passes it on in large pieces.
struct StreamSink {
  VOSIO* stream;
  std::vector<uint8_t> pending;
  bool failed = false;

  void Flush() {
    if (!failed && !pending.empty() && !WriteAll(stream, pending.data(), pending.size()))
      failed = true;
    pending.clear();
  }
};

void WriteToSink(png_structp png, png_bytep data, size_t count) {
  auto* sink = static_cast<StreamSink*>(png_get_io_ptr(png));
  sink->pending.insert(sink->pending.end(), data, data + count);
  if (sink->pending.size() >= kWriteChunkBytes) sink->Flush();
  if (sink->failed) png_error(png, "write failed");
}

void FlushSink(png_structp png) { static_cast<StreamSink*>(png_get_io_ptr(png))->Flush(); }

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

bool WritePng(PngWriter& writer, StreamSink& sink, const uint32_t* pixels, uint32_t width,
              uint32_t height) {
  if (setjmp(png_jmpbuf(writer.png))) return false;
  png_set_write_fn(writer.png, &sink, WriteToSink, FlushSink);
  png_set_IHDR(writer.png, writer.info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer.png, writer.info);
  png_set_bgr(writer.png);
  writer.rows.resize(height);
  const size_t stride = size_t(SurfaceStride(width));
  auto* bytes = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels));
  for (uint32_t y = 0; y < height; ++y) writer.rows[y] = bytes + size_t{y} * stride;
  png_write_image(writer.png, writer.rows.data());
  png_write_end(writer.png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(VOSIO* stream, DecodedImage& image) {
  image = DecodedImage{};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, RaisePngError, IgnorePngWarning);
  if (!reader.png) return false;
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return false;
  png_set_user_limits(reader.png, VGS_MAX_BITMAP_SIDE, VGS_MAX_BITMAP_SIDE);
  png_set_chunk_malloc_max(reader.png, kMaxChunkBytes);
  StreamSource source{stream};
  if (ReadPng(reader, source, image)) return true;
  image = DecodedImage{};
  return false;
}

bool EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream) {
  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, RaisePngError, IgnorePngWarning);
  if (!writer.png) return false;
  writer.info = png_create_info_struct(writer.png);
  if (!writer.info) return false;
  StreamSink sink{stream, {}, false};
  sink.pending.reserve(kWriteChunkBytes + 65536);
  if (!WritePng(writer, sink, pixels, width, height)) return false;
  sink.Flush();
  return !sink.failed;
}

}  // namespace vgs_local
