// A fixture for imaging tests over the real runtimes: the kit's environment
// and graphics environment over a local root with the graphics runtime
// registered, a recording factory wrapping the real one for tests that read
// what the kit asked, and pictures written as PNG files under the build
// tree, so that a person can look at them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/VGSLocalGraphics.h"
#include "runtime/local/LocalUnicode.h"
#include "tests/support/KitEnvironment.h"
#include "tests/vdklib/imaging/GraphicsRecording.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/imaging/VDKGraphicsFiles.h"

namespace vdk_test {

class ImagingTest : public KitEnvironmentTest {
 protected:
  void SetUp() override {
    KitEnvironmentTest::SetUp();
    ASSERT_TRUE(VGSRegisterGraphicsRuntime(root()));
    ASSERT_TRUE(VDKSetupGraphicsEnvironment());
    real_ = g_oGraphicsFactory;
    recording_.emplace(real_.get());
  }
  void TearDown() override {
    g_oGraphicsFactory = real_;
    real_.reset();
    VDKTakedownGraphicsEnvironment();
    recording_.reset();
    EXPECT_EQ(RecordingGraphics::Live(), 0) << "a context was not released";
    KitEnvironmentTest::TearDown();
  }

  // From here on the kit draws through contexts that record its calls, in
  // a fresh record.
  RecordingFactory& Record() {
    g_oGraphicsFactory = real_;
    recording_.emplace(real_.get());
    g_oGraphicsFactory = VOSPtr<VGSGraphicsFactory>(&*recording_);
    return *recording_;
  }

  VOSPtr<VGSBitmapImage> Bitmap(uint32_t width, uint32_t height, const std::vector<VOSCOLOR>& pixels) const {
    VOSPtr<VGSBitmapImage> bitmap;
    EXPECT_TRUE(real_->CreateBitmapImage(width, height, pixels.empty() ? nullptr : pixels.data(), bitmap.put()));
    return bitmap;
  }
  VOSPtr<VGSBitmapImage> Solid(uint32_t width, uint32_t height, VOSCOLOR colour) const {
    return Bitmap(width, height, std::vector<VOSCOLOR>(size_t{width} * height, colour));
  }
  static std::vector<VOSCOLOR> Pixels(const VGSBitmapImage* bitmap) {
    std::vector<VOSCOLOR> pixels(size_t{bitmap->GetWidth()} * bitmap->GetHeight());
    EXPECT_TRUE(bitmap->GetPixels(pixels.data()));
    return pixels;
  }
  static VOSCOLOR PixelAt(const std::vector<VOSCOLOR>& pixels, uint32_t width, uint32_t x, uint32_t y) {
    return pixels[size_t{y} * width + x];
  }

  // Writes the picture as <build>/pictures/<name>.png and returns the path.
  static std::filesystem::path Picture(VGSImage* image, const std::string& name) {
    const std::filesystem::path folder = VDK_TEST_PICTURE_DIR;
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (name + ".png");
    EXPECT_TRUE(VDKSaveImageToFile(image, vos_local::DecodeUTF8(path.string()).c_str()))
        << path;
    return path;
  }

  VOSPtr<VGSGraphicsFactory> real_;
  std::optional<RecordingFactory> recording_;
};

}  // namespace vdk_test
