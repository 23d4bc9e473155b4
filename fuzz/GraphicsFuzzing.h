// What the graphics runtime's decoder targets share: the factory, made once
// for the process, a stream over bytes in memory, and a check of what a
// decode gives.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/VGSGraphics.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSQuery.h"
#include "runtime/VOSRefCounted.h"

// Kept for the whole process: a fuzz target never exits normally.
inline VGSGraphicsFactory* FuzzedFactory() {
  static VGSGraphicsFactory* factory = [] {
    VOSPtr<VOSRoot> root;
    VOSCreateRoot(root.put());
    VGSRegisterGraphicsRuntime(root.get());
    return VOSGetInterface<VGSGraphicsFactory>(root.get(), VGS_GRAPHICS_FACTORY_GUID).detach();
  }();
  return factory;
}

// A stream over bytes in memory: reads from them, writes append to them.
class MemoryStream final : public vos_impl::RefCounted<VOSIO> {
 public:
  explicit MemoryStream(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  bool Open(const VOSCHAR*, uint32_t) override { return false; }
  void Close() override {}
  bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    const size_t available = elementSize ? (bytes_.size() - position_) / elementSize : 0;
    const size_t taken = std::min<size_t>(available, count);
    if (taken) std::memcpy(buffer, bytes_.data() + position_, taken * elementSize);
    position_ += taken * elementSize;
    if (done) *done = uint32_t(taken);
    state_ = taken ? VOS_IO_STATE_READY : VOS_IO_STATE_END;
    return taken > 0;
  }
  bool Write(const void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    bytes_.insert(bytes_.end(), bytes, bytes + size_t{elementSize} * count);
    position_ = bytes_.size();
    if (done) *done = count;
    return true;
  }
  void GetPosition(uint32_t* position) override { *position = uint32_t(position_); }
  void SetPosition(uint32_t position) override { position_ = std::min<size_t>(position, bytes_.size()); }
  bool GetSize(uint32_t* size) override {
    *size = uint32_t(bytes_.size());
    return true;
  }
  uint32_t GetState() override { return state_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  uint32_t state_ = VOS_IO_STATE_READY;
};

// A small valid file of the type, made by the runtime's own encoder: the
// base that inputs with an odd first byte change, so that the fuzzer gets
// past the headers.
inline std::vector<uint8_t> ValidFile(const VOSCHAR* type) {
  std::vector<VOSCOLOR> pixels(23 * 17);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u);
  VOSPtr<VGSBitmapImage> bitmap;
  FuzzedFactory()->CreateBitmapImage(23, 17, pixels.data(), bitmap.put());
  VOSPtr<MemoryStream> stream(new MemoryStream, VOSAdopt);
  // Every mixed input is built on this file: without one there is nothing to fuzz.
  if (!bitmap || !bitmap->SaveToIO(stream.get(), type) || stream->bytes().empty()) __builtin_trap();
  return stream->bytes();
}

// The input itself, or (odd first byte) the valid file with the input's
// further bytes mixed in from an offset the second byte picks.
inline std::vector<uint8_t> FuzzedFile(const uint8_t* data, size_t size,
                                       const std::vector<uint8_t>& valid) {
  if (size < 2 || !(data[0] & 1)) return std::vector<uint8_t>(data, data + size);
  std::vector<uint8_t> file = valid;
  const size_t offset = data[1] * file.size() / 256;
  for (size_t i = 2; i < size; ++i) file[(offset + i - 2) % file.size()] ^= data[i];
  if (data[0] & 2) file.resize(offset);  // cut short
  return file;
}

// Decodes the bytes as `type`: a refused file gives no bitmap; a decoded one
// has an allowed size and can be read and drawn.
inline void DecodeAndCheck(std::vector<uint8_t> file, const VOSCHAR* type) {
  VOSPtr<MemoryStream> stream(new MemoryStream(std::move(file)), VOSAdopt);
  VGSBitmapImage* raw = reinterpret_cast<VGSBitmapImage*>(&raw);
  const bool decoded = FuzzedFactory()->CreateBitmapImageFromIO(stream.get(), type, &raw);
  VOSPtr<VGSBitmapImage> bitmap(raw, VOSAdopt);
  if (decoded != (raw != nullptr)) __builtin_trap();
  if (!bitmap) return;
  const uint64_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  if (width == 0 || height == 0 || width > VGS_MAX_BITMAP_SIDE || height > VGS_MAX_BITMAP_SIDE ||
      width * height > VGS_MAX_BITMAP_PIXELS)
    __builtin_trap();
  std::vector<VOSCOLOR> pixels(width * height);
  if (!bitmap->GetPixels(pixels.data())) __builtin_trap();
  VOSPtr<VGSGraphics> graphics;
  if (!FuzzedFactory()->CreateGraphics(8, 8, graphics.put())) __builtin_trap();
  if (!graphics->DrawImage(bitmap.get(), {0, 0, 8, 8})) __builtin_trap();
}
