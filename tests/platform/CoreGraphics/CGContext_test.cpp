// Bitmap contexts: memory layouts, the platform's coordinate conventions,
// the transform and drawing images.
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/platform/CoreGraphics/GraphicsTesting.h"

namespace {

using vdk_test::GraphicsTest;

// An image over a copy of width x height native 0xAARRGGBB words (not
// premultiplied unless `info` says so), top row first.
CGImageRef ImageOfWords(const std::vector<uint32_t>& words, size_t width, size_t height,
                        CGBitmapInfo info = kCGBitmapByteOrder32Little | kCGImageAlphaFirst) {
  // Copies the words in memory order. On a little-endian machine 0x80FF8000 becomes the bytes 00
  // 80 FF 80, which the 32-bit little-endian flag reads back as the same word. The vector must
  // hold width x height words, since rows have no padding.
  const std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * 4);
  return vdk_test::ImageOf(bytes, width, height, 8, 32, width * 4, info);
}

// A context on `memory` of width x height words, 0x2002.
CGContextRef WordContext(std::vector<uint32_t>& memory, size_t width, size_t height) {
  // The context draws straight into the vector, which must outlive it and must not be resized
  // meanwhile. Rows are packed, so pixel x of row y, counted from the top, is memory[y * width +
  // x].
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef context = CGBitmapContextCreate(memory.data(), width, height, 8, width * 4, space,
                                               kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst);
  // Gives up only this function's reference; the context stays usable after it.
  CGColorSpaceRelease(space);
  return context;
}

class ContextTest : public GraphicsTest {};

TEST_F(ContextTest, ImageLandsUprightAndPremultiplied) {
  // Top row: opaque red, half-transparent green; bottom row: blue, clear.
  CGImageRef image = ImageOfWords({0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00FFFFFF}, 2, 2);
  std::vector<uint32_t> memory(4);
  CGContextRef context = WordContext(memory, 2, 2);
  ASSERT_NE(context, nullptr);
  CGContextDrawImage(context, CGRectMake(0, 0, 2, 2), image);
  // Half-transparent green is stored multiplied by its alpha: 0xFF at alpha 0x80 becomes 0x80. The
  // clear pixel loses its white and becomes all zero. The image's top row also comes first in
  // memory, although y grows upwards in the context.
  EXPECT_EQ(memory, (std::vector<uint32_t>{0xFFFF0000, 0x80008000, 0xFF0000FF, 0x00000000}));
  CGContextRelease(context);
  CGImageRelease(image);
}

TEST_F(ContextTest, EachMemoryLayoutGetsItsBytes) {
  // One pixel of red 0xFF, green 0x80, blue 0x00 at alpha 0x80, not premultiplied.
  struct Case {
    const char* what;
    uint32_t info;
    size_t bytesPerPixel;
    // The alpha-only layout stores no colour and is created without a colour space.
    bool withSpace;
    std::vector<uint8_t> expected;  // first pixel's bytes
  };
  // At alpha 0x80, red 0xFF becomes 0x80 and green 0x80 becomes 0x40 (128 x 128 / 255 is about
  // 64). The layouts differ only in the order of these bytes. Where a byte is skipped, the same
  // colours result from drawing over black and the skipped byte reads 0xFF.
  const Case cases[] = {
      {"0x2002: B, G, R, A premultiplied", 0x2002, 4, true, {0x00, 0x40, 0x80, 0x80}},
      {"2: A, R, G, B premultiplied", 0x0002, 4, true, {0x80, 0x80, 0x40, 0x00}},
      {"1: R, G, B, A premultiplied", 0x0001, 4, true, {0x80, 0x40, 0x00, 0x80}},
      {"0x4001: as 1", 0x4001, 4, true, {0x80, 0x40, 0x00, 0x80}},
      {"6: skip, R, G, B over black", 0x0006, 4, true, {0xFF, 0x80, 0x40, 0x00}},
      {"5: R, G, B, skip over black", 0x0005, 4, true, {0x80, 0x40, 0x00, 0xFF}},
      {"7: alpha alone", 0x0007, 1, false, {0x80}},
  };
  CGImageRef image = ImageOfWords({0x80FF8000}, 1, 1);
  for (const Case& c : cases) {
    // A 3-pixel row padded to 16 bytes, the padding marked.
    std::vector<uint8_t> memory(2 * 16, 0xAB);
    // Clears only the bytes of the three pixels in each row. The marked rest, 4 bytes for colour
    // layouts and 13 for alpha alone, reveals any write past the row's width.
    for (size_t y = 0; y < 2; ++y) std::fill_n(memory.begin() + static_cast<long>(y * 16), 3 * c.bytesPerPixel, 0);
    CGColorSpaceRef space = c.withSpace ? CGColorSpaceCreateDeviceRGB() : nullptr;
    CGContextRef context = CGBitmapContextCreate(memory.data(), 3, 2, 8, 16, space, c.info);
    CGColorSpaceRelease(space);
    ASSERT_NE(context, nullptr) << c.what;
    // The origin is at the bottom left, so y = 1 is the upper of the two rows and therefore row 0
    // in memory.
    CGContextDrawImage(context, CGRectMake(0, 1, 1, 1), image);  // the top left pixel
    CGContextRelease(context);
    const std::vector<uint8_t> first(memory.begin(), memory.begin() + static_cast<long>(c.bytesPerPixel));
    EXPECT_EQ(first, c.expected) << c.what;
    for (size_t y = 0; y < 2; ++y) {
      for (size_t i = 3 * c.bytesPerPixel; i < 16; ++i) EXPECT_EQ(memory[y * 16 + i], 0xAB) << c.what;
    }
    if (c.info != 0x0006 && c.info != 0x0005) {
      // The rest stays clear.
      EXPECT_EQ(memory[c.bytesPerPixel], 0) << c.what;
      EXPECT_EQ(memory[16], 0) << c.what;
    }
  }
  CGImageRelease(image);
}

TEST_F(ContextTest, RefusesLayoutsItCannotDraw) {
  // Four rows of this size exceed size_t, so an unchecked product would wrap around.
  constexpr size_t kHuge = std::numeric_limits<size_t>::max() / 2;
  struct Case {
    const char* what;
    size_t width, height, bitsPerComponent, bytesPerRow;
    uint32_t info;
    bool withSpace;
  };
  // Each row breaks one rule. Four pixels of 4 bytes need 16 bytes, so 15 is one too few. In the
  // last row 160000 is exactly 40000 x 4, leaving the width as the only reason to refuse: cairo's
  // image surfaces stop at 32767 pixels.
  const Case cases[] = {
      {"zero width", 0, 4, 8, 16, 0x2002, true},
      {"zero height", 4, 0, 8, 16, 0x2002, true},
      {"rows too short", 4, 4, 8, 15, 0x2002, true},
      {"colour not premultiplied", 4, 4, 8, 16, 0x2004, true},
      {"no alpha and no skipped byte", 4, 4, 8, 16, 0x0000, true},
      {"16-bit components", 4, 4, 16, 32, 0x1001, true},
      {"colour without a colour space", 4, 4, 8, 16, 0x2002, false},
      {"height x row size overflows", 4, 4, 8, kHuge, 0x2002, true},
      {"larger than cairo can draw", 40000, 1, 8, 160000, 0x2002, true},
  };
  // Enough for 4 rows of 16 bytes. Some cases describe more memory than this, so the refusal has
  // to come before anything is written.
  uint8_t memory[64] = {};
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  for (const Case& c : cases) {
    CGContextRef context = CGBitmapContextCreate(memory, c.width, c.height, c.bitsPerComponent, c.bytesPerRow,
                                                 c.withSpace ? space : nullptr, c.info);
    EXPECT_EQ(context, nullptr) << c.what;
    // Normally passes null. If a layout is wrongly accepted, the context is still freed.
    CGContextRelease(context);
  }
  CGColorSpaceRelease(space);
}

TEST_F(ContextTest, TransformAppliesBeforeWhatIsThere) {
  std::vector<uint32_t> memory(8 * 8);
  CGContextRef context = WordContext(memory, 8, 8);
  CGContextScaleCTM(context, 2, 2);
  // The shift is made in the already scaled space, so one unit moves the origin by two pixels and
  // tx is 2. In the opposite order it would be 1.
  CGContextTranslateCTM(context, 1, 0);
  const CGAffineTransform ctm = CGContextGetCTM(context);
  EXPECT_FLOAT_EQ(ctm.a, 2);
  EXPECT_FLOAT_EQ(ctm.d, 2);
  EXPECT_FLOAT_EQ(ctm.tx, 2);
  EXPECT_FLOAT_EQ(ctm.ty, 0);
  CGImageRef image = ImageOfWords({0xFF00FF00}, 1, 1);
  CGContextDrawImage(context, CGRectMake(0, 0, 1, 1), image);
  // User (0, 0)-(1, 1) is (2, 0)-(4, 2): columns 2 and 3 of the two bottom rows.
  for (size_t y = 0; y < 8; ++y) {
    for (size_t x = 0; x < 8; ++x) {
      // The lowest two device rows are the last two in memory, 6 and 7, because memory starts at
      // the top. Checking all 64 pixels also catches drawing outside the square.
      const bool inside = y >= 6 && x >= 2 && x < 4;
      EXPECT_EQ(memory[y * 8 + x], inside ? 0xFF00FF00 : 0u) << x << "," << y;
    }
  }
  vdk_test::WritePicture("context-transform", memory.data(), 8, 8, 32);
  CGImageRelease(image);
  CGContextRelease(context);
}

TEST_F(ContextTest, RestoreGivesBackTheSavedTransform) {
  std::vector<uint32_t> memory(4 * 4);
  CGContextRef context = WordContext(memory, 4, 4);
  CGContextRestoreGState(context);  // unmatched: nothing happens
  CGContextSaveGState(context);
  // A quarter turn with a shift, followed by another rotation, changes a, b, c, d and tx, so the
  // checks below can only pass if the saved transform really came back.
  CGContextConcatCTM(context, CGAffineTransformMake(0, 1, -1, 0, 4, 0));
  CGContextRotateCTM(context, 0.5f);
  CGContextRestoreGState(context);
  // The stack is already empty, so this must leave the initial state in place instead of removing
  // it.
  CGContextRestoreGState(context);  // one too many
  const CGAffineTransform ctm = CGContextGetCTM(context);
  EXPECT_FLOAT_EQ(ctm.a, 1);
  EXPECT_FLOAT_EQ(ctm.b, 0);
  EXPECT_FLOAT_EQ(ctm.c, 0);
  EXPECT_FLOAT_EQ(ctm.d, 1);
  EXPECT_FLOAT_EQ(ctm.tx, 0);
  // The context still draws.
  CGContextSetRGBFillColor(context, 0, 0, 1, 1);
  // With the identity transform, y = 3 is the top row of four, which is memory[0]. Under a
  // leftover rotation the square would land elsewhere.
  CGContextFillRect(context, CGRectMake(0, 3, 1, 1));
  EXPECT_EQ(memory[0], 0xFF0000FFu);
  CGContextRelease(context);
}

TEST_F(ContextTest, ScaledImageKeepsSharpEdges) {
  // A 2 x 2 image spread over the middle 6 x 6 of a 10 x 10 bitmap.
  CGImageRef image = ImageOfWords({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}, 2, 2);
  std::vector<uint32_t> memory(10 * 10);
  CGContextRef context = WordContext(memory, 10, 10);
  // The image is enlarged three times and its edges fall on whole pixels. Blending with the clear
  // surroundings would leave partly transparent pixels along the border. All four source pixels
  // are equal, so smoothing between them cannot alter the result.
  CGContextDrawImage(context, CGRectMake(2, 2, 6, 6), image);
  for (size_t y = 0; y < 10; ++y) {
    for (size_t x = 0; x < 10; ++x) {
      // The margin is two pixels on every side, so the same range holds whether y is counted from
      // the top or the bottom.
      const bool inside = x >= 2 && x < 8 && y >= 2 && y < 8;
      EXPECT_EQ(memory[y * 10 + x], inside ? 0xFFFF0000 : 0u) << x << "," << y;
    }
  }
  vdk_test::WritePicture("context-scaled-image", memory.data(), 10, 10, 40);
  CGContextRelease(context);
  CGImageRelease(image);
}

TEST_F(ContextTest, SixteenBitImageArrivesPremultiplied) {
  // R, G, B, A, each 16 bits, low byte first: red 0xFFFF, green 0x4040,
  // blue 0, alpha 0x8080; then an opaque 0x1234, 0xABCD, 0xFEDC pixel.
  const std::vector<uint16_t> components{0xFFFF, 0x4040, 0x0000, 0x8080, 0x1234, 0xABCD, 0xFEDC, 0xFFFF};
  const std::string bytes(reinterpret_cast<const char*>(components.data()), components.size() * 2);
  CGDataProviderRef provider = vdk_test::ProviderWithCopy(bytes);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  // Two pixels of four 16-bit components: 64 bits each and 16 bytes for the row.
  CGImageRef image = CGImageCreate(2, 1, 16, 64, 16, space, kCGBitmapByteOrder16Little | kCGImageAlphaLast,
                                   provider, nullptr, false, 0);
  ASSERT_NE(image, nullptr);
  std::vector<uint32_t> memory(2);
  CGContextRef context = WordContext(memory, 2, 1);
  CGContextDrawImage(context, CGRectMake(0, 0, 2, 1), image);
  // Components are reduced to 8 bits and multiplied by alpha 0x80: red 0xFF becomes 0x80, green
  // 0x40 becomes 0x20 (64 x 128 / 255 is about 32).
  EXPECT_EQ(memory[0], 0x80802000u);
  // Opaque, so nothing is multiplied and each component keeps its high byte: 0x1234 gives 0x12,
  // 0xABCD gives 0xAB and 0xFEDC gives 0xFE. Swapped bytes would show up here as 0x34, 0xCD and
  // 0xDC.
  EXPECT_EQ(memory[1], 0xFF12ABFEu);
  CGContextRelease(context);
  CGImageRelease(image);
  CGColorSpaceRelease(space);
  CGDataProviderRelease(provider);
}

TEST_F(ContextTest, ContextOfItsOwnMemoryStartsClear) {
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  // With null memory and a row size of 0 the context allocates its own pixels and picks the row
  // size, here 5 x 4 = 20 bytes.
  CGContextRef context = CGBitmapContextCreate(nullptr, 5, 3, 8, 0, space, 0x2002);
  CGColorSpaceRelease(space);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 20u);
  // The pixels belong to the context, so they are read before it is released. Rows of exactly 20
  // bytes leave no gaps, which lets the loop treat the 5 x 3 pixels as 15 words in a row.
  const auto* words = static_cast<const uint32_t*>(CGBitmapContextGetData(context));
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(words[i], 0u);
  CGContextRelease(context);
}

}  // namespace
