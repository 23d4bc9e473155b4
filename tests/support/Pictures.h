// Pictures the tests draw, written as PNG files for a person to look at:
// every test writes into one folder of the build tree, <build>/pictures,
// each area of tests into a folder of its own there.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace vdk_test {

// <build>/pictures/<area>, made when missing.
inline std::filesystem::path PictureFolder(const std::string& area) {
  const std::filesystem::path folder = std::filesystem::path(VDK_TEST_PICTURES) / area;
  std::filesystem::create_directories(folder);
  return folder;
}

// How the colour channels of the words written relate to their alpha.
enum class PictureAlpha {
  kStraight,       // VOSCOLOR, as the runtimes keep pixels
  kPremultiplied,  // already multiplied by alpha, as cairo and the platform layer keep them
};

// Writes width x height words 0xAARRGGBB (rows `stride` bytes apart) as
// <folder>/<name>.png and returns its path; a failed write fails the
// test.
inline std::filesystem::path WritePictureFile(const std::filesystem::path& folder, const std::string& name,
                                              const std::uint32_t* words, std::size_t width, std::size_t height,
                                              std::size_t stride, PictureAlpha alpha) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const auto outStride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  for (std::size_t y = 0; out && y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + y * outStride);
    std::memcpy(row, reinterpret_cast<const unsigned char*>(words) + y * stride, width * 4);
    if (alpha == PictureAlpha::kPremultiplied) continue;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t a = row[x] >> 24;
      std::uint32_t premultiplied = a << 24;
      for (int shift = 0; shift < 24; shift += 8)
        premultiplied |= (((row[x] >> shift) & 0xFF) * a + 127) / 255 << shift;
      row[x] = premultiplied;
    }
  }
  cairo_surface_mark_dirty(surface);
  const std::filesystem::path path = folder / (name + ".png");
  EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
  cairo_surface_destroy(surface);
  return path;
}

}  // namespace vdk_test
