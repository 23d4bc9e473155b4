// Shared by the graphics layer's tests: pictures written under the build
// tree, PDFs made with cairo, and the check that no object of the layer is
// left alive.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/CoreGraphics/SamplePdf.h"
#include "tests/support/Pictures.h"

namespace vdk_test {

// Every test ends with no object of the layer alive.
class GraphicsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(CFLiveObjectCount(), 0); }
};

// Where the tests write what they draw, to be looked at.
inline std::filesystem::path PictureFolder() {
  std::filesystem::path folder(VDK_PICTURE_DIR);
  std::filesystem::create_directories(folder);
  return folder;
}

// Writes width x height premultiplied native words (rows `stride` bytes
// apart) as a PNG in the picture folder; returns its path.
inline std::filesystem::path WritePicture(const std::string& name, const void* words, size_t width,
                                          size_t height, size_t stride) {
  return WritePictureFile(PictureFolder(), name, static_cast<const uint32_t*>(words), width, height, stride,
                          PictureAlpha::kPremultiplied);
}

// A PNG's pixels as premultiplied native words, rows with no gap; empty when
// it cannot be read.
struct Picture {
  size_t width = 0;
  size_t height = 0;
  std::vector<uint32_t> words;
  uint32_t at(size_t x, size_t y) const { return words[y * width + x]; }
};
inline Picture ReadPicture(const std::filesystem::path& path) {
  Picture picture;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    picture.width = static_cast<size_t>(cairo_image_surface_get_width(png));
    picture.height = static_cast<size_t>(cairo_image_surface_get_height(png));
    // Draw into ARGB32: an opaque PNG reads back as RGB24.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(picture.width),
                                                       static_cast<int>(picture.height));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    const auto* data = cairo_image_surface_get_data(argb);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(argb));
    picture.words.resize(picture.width * picture.height);
    for (size_t y = 0; y < picture.height; ++y) {
      std::memcpy(&picture.words[y * picture.width], data + y * stride, picture.width * 4);
    }
    cairo_surface_destroy(argb);
  }
  cairo_surface_destroy(png);
  return picture;
}

// The largest difference of one channel between two words.
inline int ChannelDifference(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    largest = std::max(largest, d);
  }
  return largest;
}

// A provider over a copy of `bytes`, freed by its release callback.
inline CGDataProviderRef ProviderWithCopy(const std::string& bytes) {
  auto* copy = new uint8_t[bytes.size() + 1];
  std::memcpy(copy, bytes.data(), bytes.size());
  return CGDataProviderCreateWithData(nullptr, copy, bytes.size(), [](void*, const void* data, size_t) {
    delete[] static_cast<const uint8_t*>(data);
  });
}

// A device RGB image over a copy of `bytes`, rows `bytesPerRow` apart.
inline CGImageRef ImageOf(const std::string& bytes, size_t width, size_t height, size_t bitsPerComponent,
                          size_t bitsPerPixel, size_t bytesPerRow, CGBitmapInfo info) {
  CGDataProviderRef provider = ProviderWithCopy(bytes);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = CGImageCreate(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow, space, info,
                                   provider, nullptr, false, kCGRenderingIntentDefault);
  CGColorSpaceRelease(space);
  CGDataProviderRelease(provider);
  return image;
}

}  // namespace vdk_test
