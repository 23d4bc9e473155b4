// Data providers and images: who keeps the bytes alive, and which images
// are refused.
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/platform/CoreGraphics/GraphicsTesting.h"
#include "tests/support/TempFolder.h"

namespace {

using vdk_test::GraphicsTest;

// What LogRelease saw: the number of calls and the arguments of the latest one. A test passes the
// log's own address as the provider's info pointer, so the log must outlive the provider.
struct ReleaseLog {
  int calls = 0;
  void* info = nullptr;
  const void* data = nullptr;
  size_t size = 0;
};

// Counts calls instead of setting a flag, so a second release of the same bytes would show as 2.
void LogRelease(void* info, const void* data, size_t size) {
  auto* log = static_cast<ReleaseLog*>(info);
  ++log->calls;
  log->info = info;
  log->data = data;
  log->size = size;
}

class ImageTest : public GraphicsTest {};

TEST_F(ImageTest, ProviderBytesLiveUntilTheLastImageGoes) {
  ReleaseLog log;
  // 4 x 3 words are 48 bytes, exactly three rows of 16, so the first image uses the whole buffer.
  std::vector<uint32_t> pixels(4 * 3, 0xFF102030);
  CGDataProviderRef provider = CGDataProviderCreateWithData(&log, pixels.data(), pixels.size() * 4, LogRelease);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef first = CGImageCreate(4, 3, 8, 32, 16, space, 0x2004, provider, nullptr, false, 0);
  // Two pixels of each row under the same 16-byte stride: a row may be longer than its pixels.
  CGImageRef second = CGImageCreate(2, 3, 8, 32, 16, space, 0x2004, provider, nullptr, false, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CGColorSpaceRelease(space);
  // Gives up the test's own reference. From here on only the two images keep the provider alive,
  // so the releases below decide when the callback runs.
  CGDataProviderRelease(provider);
  CGImageRelease(first);
  EXPECT_EQ(log.calls, 0);  // the second image still holds the provider
  // The same pointer, not an equal copy: the image hands back the provider it was made with.
  EXPECT_EQ(CGImageGetDataProvider(second), provider);
  CGImageRelease(second);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.info, &log);
  EXPECT_EQ(log.data, pixels.data());
  EXPECT_EQ(log.size, pixels.size() * 4);
}

TEST_F(ImageTest, PropertiesAreThoseGiven) {
  // Ten rows of 40 bytes. Four 64-bit pixels take 32 bytes, so 8 bytes of each row are padding,
  // and 40 can only be the given stride, not one worked out from the width.
  std::vector<uint8_t> bytes(10 * 40);
  CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = CGImageCreate(4, 10, 16, 64, 40, space, 0x1003, provider, nullptr, true, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 4u);
  EXPECT_EQ(CGImageGetHeight(image), 10u);
  EXPECT_EQ(CGImageGetBitsPerComponent(image), 16u);
  EXPECT_EQ(CGImageGetBitsPerPixel(image), 64u);
  EXPECT_EQ(CGImageGetBytesPerRow(image), 40u);
  // The bitmap info comes back whole, while the alpha info is only the alpha part of the same
  // word.
  EXPECT_EQ(CGImageGetBitmapInfo(image), 0x1003u);
  EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaLast);
  EXPECT_EQ(CGImageGetColorSpace(image), space);
  CGImageRelease(image);
  CGColorSpaceRelease(space);
  CGDataProviderRelease(provider);
}

TEST_F(ImageTest, RefusesWhatItCannotRead) {
  // Still fits in size_t, and so does twice this value, but multiplying it by the 32 bits of a
  // pixel or the 16 bytes of a row does not.
  constexpr size_t kHuge = std::numeric_limits<size_t>::max() / 2;
  // One set of arguments for CGImageCreate that must be refused; `what` names the reason and is
  // printed when the case fails.
  struct Case {
    const char* what;
    size_t width, height, bitsPerComponent, bitsPerPixel, bytesPerRow;
    CGBitmapInfo info;
    bool withSpace;
  };
  const Case cases[] = {
      {"zero width", 0, 2, 8, 32, 16, 0x2004, true},
      {"zero height", 4, 0, 8, 32, 16, 0x2004, true},
      {"rows shorter than their pixels", 4, 2, 8, 32, 15, 0x2004, true},
      {"more rows than the provider holds", 4, 3, 8, 32, 16, 0x2004, true},
      {"pixel size that is not the components'", 4, 2, 8, 24, 16, 0x2004, true},
      {"24-bit pixels in a 32-bit byte order", 4, 2, 8, 24, 16, 0x2000, true},
      {"16-bit components in a 32-bit byte order", 2, 2, 16, 64, 16, 0x2003, true},
      {"float components", 4, 2, 8, 32, 16, 0x2104, true},
      {"unknown alpha info", 4, 2, 8, 32, 16, 0x2008, true},
      {"colour without a colour space", 4, 2, 8, 32, 16, 0x2004, false},
      {"row size that overflows", kHuge, 2, 8, 32, kHuge, 0x2004, true},
      {"total size that overflows", 4, kHuge, 8, 32, 16, 0x2004, true},
  };
  // Room for two rows of 16 bytes. The case with three such rows asks for 48 bytes and has only
  // 32.
  std::vector<uint8_t> bytes(2 * 16);
  CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  for (const Case& c : cases) {
    CGImageRef image = CGImageCreate(c.width, c.height, c.bitsPerComponent, c.bitsPerPixel, c.bytesPerRow,
                                     c.withSpace ? space : nullptr, c.info, provider, nullptr, false, 0);
    EXPECT_EQ(image, nullptr) << c.what;
    // Null when the case passes; the release matters only if an image was made after all.
    CGImageRelease(image);
  }
  // The last row needs only its pixels, not a whole stride.
  CGImageRef fits = CGImageCreate(4, 2, 8, 32, 16, space, 0x2004, provider, nullptr, false, 0);
  // The counterpart of the refusals: with the same provider, colour space and bitmap info, 4 x 2
  // pixels in 16-byte rows need exactly the 32 bytes there are.
  EXPECT_NE(fits, nullptr);
  CGImageRelease(fits);
  CGColorSpaceRelease(space);
  CGDataProviderRelease(provider);
}

TEST_F(ImageTest, FileProviderHoldsTheFileBytes) {
  vdk_test::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string contents(300, 'x');
  vdk_test::WriteFile(folder / "bytes", contents);
  CGDataProviderRef provider = CGDataProviderCreateWithFilename((folder / "bytes").c_str());
  ASSERT_NE(provider, nullptr);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  // 300 bytes hold 3 rows of 25 four-byte pixels, not 4.
  CGImageRef image = CGImageCreate(25, 3, 8, 32, 100, space, 0x2004, provider, nullptr, false, 0);
  CGImageRef tooTall = CGImageCreate(25, 4, 8, 32, 100, space, 0x2004, provider, nullptr, false, 0);
  EXPECT_NE(image, nullptr);
  EXPECT_EQ(tooTall, nullptr);
  CGImageRelease(image);
  CGColorSpaceRelease(space);
  CGDataProviderRelease(provider);
  // Both fail when the provider is made, before any image is involved: a file that does not exist,
  // and a null pointer said to hold 4 bytes.
  EXPECT_EQ(CGDataProviderCreateWithFilename((folder / "missing").c_str()), nullptr);
  EXPECT_EQ(CGDataProviderCreateWithData(nullptr, nullptr, 4, nullptr), nullptr);
}

}  // namespace
