#include "runtime/graphics/GraphicsCodecs.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "runtime/VGSGraphics.h"

namespace vgs_local {

// Each format's two functions, in a file of its own.
bool DecodePng(VOSIO* stream, DecodedImage& image);
bool EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);
bool DecodeJpeg(VOSIO* stream, DecodedImage& image);
bool EncodeJpeg(const uint32_t* pixels, uint32_t width, uint32_t height, VOSIO* stream);

namespace {

constexpr ImageCodec kCodecs[] = {
    {VGS_IMAGE_TYPE_PNG, {L"png"}, DecodePng, EncodePng},                       // GraphicsPng.cpp
    {VGS_IMAGE_TYPE_JPEG, {L"jpg", L"jpeg", L"jpe"}, DecodeJpeg, EncodeJpeg},  // GraphicsJpeg.cpp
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

const ImageCodec* FindCodecOfExtension(const wchar_t* extension) {
  if (!extension) return nullptr;
  if (*extension == L'.') ++extension;
  std::wstring lower(extension);
  for (wchar_t& c : lower) c = wchar_t(std::towlower(wint_t(c)));
  for (const ImageCodec& codec : kCodecs)
    for (const wchar_t* known : codec.extensions)
      if (known && lower == known) return &codec;
  return nullptr;
}

bool AllocateDecodedImage(DecodedImage& image, uint64_t width, uint64_t height) {
  image = DecodedImage{};
  if (width == 0 || height == 0 || !IsAllowedSize(width, height)) return false;
  if (!image.pixels.Allocate(size_t(width * height), PixelFill::kNone)) return false;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  return true;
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
  while (ReadMore(kReadChunkBytes) > 0) continue;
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
