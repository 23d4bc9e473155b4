// A fixture for tests of the graphics runtime: a fresh root with the
// graphics runtime registered, helpers to make bitmaps and contexts, read
// pixels, write pictures for a person to look at, and run outside tools
// that make fixture files; every runtime object must be gone at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/VGSGraphics.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSPtr.h"
#include "runtime/VOSQuery.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"

namespace vgs_test {

using Pixels = std::vector<VOSCOLOR>;

inline uint32_t Alpha(VOSCOLOR c) { return c >> 24; }
inline uint32_t Red(VOSCOLOR c) { return (c >> 16) & 0xFF; }
inline uint32_t Green(VOSCOLOR c) { return (c >> 8) & 0xFF; }
inline uint32_t Blue(VOSCOLOR c) { return c & 0xFF; }

// The largest difference of any channel.
inline int ChannelDistance(VOSCOLOR a, VOSCOLOR b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return most;
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_TRUE(VOSCreateRoot(root_.put()));
    ASSERT_TRUE(VGSRegisterGraphicsRuntime(root_.get()));
    factory_ = VOSGetInterface<VGSGraphicsFactory>(root_.get(), VGS_GRAPHICS_FACTORY_GUID);
    streams_ = VOSGetInterface<VOSIOFactory>(root_.get(), VOS_IO_FACTORY_GUID);
    ASSERT_TRUE(factory_ && streams_);
  }
  void TearDown() override {
    factory_.reset();
    streams_.reset();
    root_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0) << "a runtime object was not released";
  }

  VOSPtr<VGSBitmapImage> Bitmap(uint32_t width, uint32_t height, const Pixels& pixels) {
    VOSPtr<VGSBitmapImage> bitmap;
    EXPECT_TRUE(factory_->CreateBitmapImage(width, height, pixels.data(), bitmap.put()));
    return bitmap;
  }
  VOSPtr<VGSGraphics> Context(uint32_t width, uint32_t height) {
    VOSPtr<VGSGraphics> graphics;
    EXPECT_TRUE(factory_->CreateGraphics(width, height, graphics.put()));
    return graphics;
  }
  static Pixels PixelsOf(const VGSBitmapImage* bitmap) {
    Pixels pixels(size_t{bitmap->GetWidth()} * bitmap->GetHeight());
    EXPECT_TRUE(bitmap->GetPixels(pixels.data()));
    return pixels;
  }
  // The context's bitmap (lent) as pixels.
  static Pixels PixelsOf(VGSGraphics* graphics) {
    VGSBitmapImage* bitmap = nullptr;
    EXPECT_TRUE(graphics->GetImage(&bitmap));
    return bitmap ? PixelsOf(bitmap) : Pixels{};
  }

  VOSPtr<VOSIO> Open(const std::filesystem::path& path, uint32_t mode) {
    VOSPtr<VOSIO> stream;
    EXPECT_TRUE(streams_->CreateIO(stream.put()));
    if (stream && !stream->Open(std::filesystem::path(path).wstring().c_str(), mode)) stream.reset();
    return stream;
  }
  // Decodes the file; null when the runtime refuses it.
  VOSPtr<VGSBitmapImage> Decode(const std::filesystem::path& path, const VOSCHAR* type) {
    VOSPtr<VOSIO> stream = Open(path, VOS_IO_MODE_READ);
    VOSPtr<VGSBitmapImage> bitmap;
    if (!stream) return bitmap;
    VGSBitmapImage* raw = reinterpret_cast<VGSBitmapImage*>(&raw);  // must be cleared
    const bool decoded = factory_->CreateBitmapImageFromIO(stream.get(), type, &raw);
    EXPECT_EQ(decoded, raw != nullptr);
    bitmap.attach(raw);
    return bitmap;
  }
  bool Save(const VGSImage* image, const std::filesystem::path& path, const VOSCHAR* type) {
    VOSPtr<VOSIO> stream = Open(path, VOS_IO_MODE_READ_WRITE);
    return stream && image->SaveToIO(stream.get(), type);
  }

  // Writes the picture as pictures/graphics/<name>.png under the build tree.
  void WritePicture(const VGSBitmapImage* image, const std::string& name) {
    std::vector<VOSCOLOR> pixels(size_t{image->GetWidth()} * image->GetHeight());
    ASSERT_TRUE(image->GetPixels(pixels.data())) << name;
    vdk_test::WritePictureFile(vdk_test::PictureFolder("graphics"), name, pixels.data(), image->GetWidth(),
                               image->GetHeight(), size_t{image->GetWidth()} * 4, vdk_test::PictureAlpha::kStraight);
  }
  void WritePicture(VGSGraphics* graphics, const std::string& name) {
    VGSBitmapImage* bitmap = nullptr;
    ASSERT_TRUE(graphics->GetImage(&bitmap));
    WritePicture(bitmap, name);
  }

  // Runs a Python program with Pillow (from the system's Python); true when
  // it exits with 0.
  bool RunPython(const std::string& program) {
    const std::filesystem::path script = folder_ / "fixture.py";
    vdk_test::WriteFile(script, program);
    const std::string command = "/usr/bin/python3 '" + script.string() + "'";
    return std::system(command.c_str()) == 0;
  }
  bool RunImageMagick(const std::string& arguments) {
    const std::string command = "/usr/bin/convert-im6.q16 " + arguments;
    return std::system(command.c_str()) == 0;
  }

  vdk_test::TempFolder folder_{"vgs-test"};
  VOSPtr<VOSRoot> root_;
  VOSPtr<VGSGraphicsFactory> factory_;
  VOSPtr<VOSIOFactory> streams_;
};

}  // namespace vgs_test
