#include "runtime/graphics/GraphicsCodecs.h"

#include <cwchar>

#include "runtime/VGSGraphics.h"

namespace vgs_local {

namespace {

constexpr ImageCodec kCodecs[] = {
    {VGS_IMAGE_TYPE_PNG, DecodePng, EncodePng},
    {VGS_IMAGE_TYPE_JPEG, DecodeJpeg, EncodeJpeg},
};

// Streams of unknown size are read in pieces this large.
constexpr uint32_t kReadChunkBytes = uint32_t{1} << 20;

}  // namespace

const ImageCodec* FindCodec(const wchar_t* type) {
  if (!type) return nullptr;
  for (const ImageCodec& codec : kCodecs)
    if (std::wcscmp(codec.type, type) == 0) return &codec;
  return nullptr;
}

bool ReadToEnd(VOSIO* stream, std::vector<uint8_t>& data) {
  data.clear();
  uint32_t size = 0, position = 0;
  if (stream->GetSize(&size)) {
    stream->GetPosition(&position);
    if (size > position) {
      const uint32_t remaining = size - position;
      data.resize(remaining);
      uint32_t done = 0;
      stream->Read(data.data(), 1, remaining, &done);
      data.resize(done);
      if (done == remaining) return true;
    }
  }
  for (;;) {
    const size_t filled = data.size();
    data.resize(filled + kReadChunkBytes);
    uint32_t done = 0;
    const bool more = stream->Read(data.data() + filled, 1, kReadChunkBytes, &done);
    data.resize(filled + done);
    if (!more || done == 0) break;
  }
  return stream->GetState() != VOS_IO_STATE_ERROR;
}

bool WriteAll(VOSIO* stream, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const uint32_t piece = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    uint32_t done = 0;
    if (!stream->Write(bytes, 1, piece, &done) || done == 0) return false;
    bytes += done;
    size -= done;
  }
  return true;
}

}  // namespace vgs_local
