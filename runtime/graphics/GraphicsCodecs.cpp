#include "runtime/graphics/GraphicsCodecs.h"

#include <algorithm>
#include <cwchar>

#include "runtime/VGSGraphics.h"

namespace vgs_local {

namespace {

constexpr ImageCodec kCodecs[] = {
    {VGS_IMAGE_TYPE_PNG, DecodePng, EncodePng},
    {VGS_IMAGE_TYPE_JPEG, DecodeJpeg, EncodeJpeg},
};

// Streams are read in pieces this large, and never less than the first
// amount, so that looking at a file's first bytes costs a read or two.
constexpr uint32_t kReadChunkBytes = uint32_t{1} << 20;
constexpr uint32_t kFirstReadBytes = uint32_t{4} << 10;
// The most room reserved up front from a stream's reported size; beyond it
// the buffer grows with what really comes.
constexpr size_t kMostReservedBytes = size_t{64} << 20;

}  // namespace

const ImageCodec* FindCodec(const wchar_t* type) {
  if (!type) return nullptr;
  for (const ImageCodec& codec : kCodecs)
    if (std::wcscmp(codec.type, type) == 0) return &codec;
  return nullptr;
}

uint32_t StreamBytes::ReadMore(uint32_t count) {
  const size_t filled = bytes_.size();
  bytes_.resize(filled + count);
  uint32_t done = 0;
  stream_->Read(bytes_.data() + filled, 1, count, &done);
  bytes_.resize(filled + done);
  return done;
}

bool StreamBytes::Have(size_t count) {
  while (bytes_.size() < count) {
    const size_t missing = count - bytes_.size();
    if (ReadMore(uint32_t(std::clamp<size_t>(missing, kFirstReadBytes, kReadChunkBytes))) == 0)
      return false;
  }
  return true;
}

bool StreamBytes::ReadToEnd() {
  // A stream's size is a hint to reserve room, never a promise of its bytes.
  uint32_t size = 0, position = 0;
  if (stream_->GetSize(&size)) {
    stream_->GetPosition(&position);
    if (size > position) bytes_.reserve(std::min<size_t>(size - position, kMostReservedBytes));
  }
  while (ReadMore(kReadChunkBytes) > 0) {
  }
  return stream_->GetState() != VOS_IO_STATE_ERROR;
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
