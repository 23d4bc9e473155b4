// Text: measurements that depend only on the font files, drawing that stays
// inside what was measured, and the alignment, style and flag values.
#include <cmath>

#include "tests/runtime/graphics/GraphicsTesting.h"

namespace vgs_test {
namespace {

// Tests measuring and drawing text through VGSGraphics. Measure gives the extents of a text, and
// the drawing tests build their rectangles, and often their contexts, from those extents. They
// then judge the result by its pixels, either comparing whole images or taking the box of painted
// pixels from InkOf. Several drawings are also written out as pictures to look at. The expected
// values rest on DejaVu Sans, the font used by name and as the fallback.
class TextTest : public GraphicsTest {
 protected:
  // Takes style before alignment, while MeasureText takes alignment before style and DrawText
  // style before alignment. All are plain uint32_t, so the compiler does not notice a swap.
  VOSSIZE Measure(const VOSCHAR* text, float size, uint32_t style = 0,
                  const VOSCHAR* font = L"DejaVu Sans", uint32_t alignment = 0,
                  uint32_t flags = 0) {
    VOSPtr<VGSGraphics> graphics = Context(1, 1);
    // Negative extents show up in the checks if the call leaves the result unwritten, where zeros
    // could pass for an empty text.
    VOSSIZE measured{-1, -1};
    EXPECT_TRUE(graphics->MeasureText(text, font, size, alignment, style, flags, &measured));
    return measured;
  }
  // The smallest box of pixels with any alpha: left, top, right, bottom
  // (exclusive); all 0 when nothing is painted.
  struct Ink {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
  };
  // The width must be that of the context the pixels came from, since rows are recovered from the
  // index alone.
  static Ink InkOf(const Pixels& pixels, uint32_t width) {
    Ink ink;
    for (uint32_t i = 0; i < pixels.size(); ++i) {
      if (Alpha(pixels[i]) == 0) continue;
      const uint32_t x = i % width, y = i / width;
      // The first painted pixel starts a box one pixel in size: with width 70, index 145 is x 5, y
      // 2 and gives {5, 2, 6, 3}. Starting from zeros instead would pin left and top to 0.
      if (ink.empty) ink = {x, y, x + 1, y + 1, false};
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
    }
    return ink;
  }
};

TEST_F(TextTest, MeasuringDependsOnlyOnTextFontSizeAndStyle) {
  const VOSCHAR* line = L"Twenty characters ok";
  const VOSSIZE plain = Measure(line, 16);
  EXPECT_GT(plain.width, 100);
  EXPECT_GT(plain.height, 16);
  EXPECT_LT(plain.height, 24);

  VOSPtr<VGSGraphics> big = Context(300, 40);
  big->SetSmoothing(false);
  VOSSIZE other{};
  // Changes context size, smoothing, alignment and flags all at once; only text, font, size and
  // style match the plain measurement.
  ASSERT_TRUE(big->MeasureText(line, L"DejaVu Sans", 16, 6, 0, 0x12, &other));
  EXPECT_EQ(other.width, plain.width) << "context, smoothing, alignment and flags do not count";
  EXPECT_EQ(other.height, plain.height);

  const VOSSIZE doubled = Measure(line, 32);
  // The tolerance is a thousandth of the plain width, so widths rounded to whole pixels per glyph
  // would be likely to show.
  EXPECT_NEAR(doubled.width, 2 * plain.width, 1e-3 * plain.width) << "no hinting: linear widths";
  EXPECT_NEAR(doubled.height, 2 * plain.height, 1e-3 * plain.height);

  for (uint32_t decoration : {VGS_TEXT_STYLE_UNDERLINE, VGS_TEXT_STYLE_STRIKETHROUGH}) {
    const VOSSIZE decorated = Measure(line, 16, decoration);
    EXPECT_EQ(decorated.width, plain.width) << "decorations leave the extents alone";
    EXPECT_EQ(decorated.height, plain.height);
  }
  EXPECT_GT(Measure(line, 16, VGS_TEXT_STYLE_BOLD).width, plain.width) << "bold is wider";

  for (const VOSCHAR* font : {L"", L"No Such Family 123"}) {
    const VOSSIZE fallback = Measure(line, 16, 0, font);
    EXPECT_EQ(fallback.width, plain.width) << "falls back to DejaVu Sans";
    EXPECT_EQ(fallback.height, plain.height);
  }
  const VOSSIZE nullFont = Measure(line, 16, 0, nullptr);
  EXPECT_EQ(nullFont.width, plain.width);

  // The second line is the shorter one, so the width has to come from the first while the height
  // counts both.
  const VOSSIZE twoLines = Measure(L"Twenty characters ok\nand more", 16);
  EXPECT_EQ(twoLines.width, plain.width) << "the widest line";
  EXPECT_NEAR(twoLines.height, 2 * plain.height, 0.01);
  const VOSSIZE empty = Measure(L"", 16);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, plain.height) << "an empty text is one line high";
}

TEST_F(TextTest, MeasuringRefusesWhatCannotBeMeasured) {
  VOSPtr<VGSGraphics> graphics = Context(1, 1);
  // Starts non-zero so that the zeros expected below can only have been written by the refused
  // call.
  VOSSIZE size{5, 5};
  EXPECT_FALSE(graphics->MeasureText(nullptr, L"DejaVu Sans", 12, 0, 0, 0, &size));
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  EXPECT_FALSE(graphics->MeasureText(L"x", L"DejaVu Sans", 5000, 0, 0, 0, &size));
  EXPECT_FALSE(graphics->MeasureText(L"x", L"DejaVu Sans", 12, 0, 0, 0, nullptr));
  // Set again, as the earlier call cleared it and size 0 must be seen to write zeros itself.
  size = {5, 5};
  EXPECT_TRUE(graphics->MeasureText(L"x", L"DejaVu Sans", 0, 0, 0, 0, &size)) << "size 0";
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  EXPECT_TRUE(graphics->DrawText(L"x", {0, 0, 1, 1}, L"DejaVu Sans", 0, 0, 6, 0, 0xFF000000));
  // The context is 1 x 1, so a single transparent pixel is the whole picture.
  EXPECT_EQ(PixelsOf(graphics.get()), Pixels{0}) << "size 0 draws nothing";
  EXPECT_FALSE(graphics->DrawText(nullptr, {0, 0, 1, 1}, L"DejaVu Sans", 12, 0, 6, 0, 0));
  // 0xD800 is a surrogate and 0x110000 is one past the last Unicode code point. The array has to
  // end with its own 0.
  const VOSCHAR odd[] = {L'a', VOSCHAR(0xD800), VOSCHAR(0x110000), L'b', 0};
  EXPECT_TRUE(graphics->MeasureText(odd, L"DejaVu Sans", 12, 0, 0, 0, &size))
      << "code points that are not characters stand as replacement characters";
  EXPECT_GT(size.width, 0);
}

TEST_F(TextTest, DrawnTextStaysInsideItsMeasuredBox) {
  struct Case {
    const VOSCHAR* text;
    float size;
    uint32_t measureStyle, drawStyle, flags;
    const char* name;
  };
  // Measured with underline and drawn plain, as a caption is; measured and
  // drawn bold, as a formatted text is.
  const Case cases[] = {
      {L"Caption line", 14, VGS_TEXT_STYLE_UNDERLINE, VGS_TEXT_STYLE_PLAIN, 0x12, "caption"},
      {L"Quality jpg, why?", 20, VGS_TEXT_STYLE_BOLD, VGS_TEXT_STYLE_BOLD, 0x10, "bold"},
      {L"OK", 11, VGS_TEXT_STYLE_PLAIN, VGS_TEXT_STYLE_PLAIN, 0x10, "button"},
  };
  for (const Case& c : cases) {
    // The rectangle drawn into is exactly this size, with no slack, so a measurement that is too
    // small shows as wrapped, cut or overflowing text.
    const VOSSIZE size = Measure(c.text, c.size, c.measureStyle, L"DejaVu Sans", 0, c.flags);
    // Fractional on purpose: the box edges fall inside pixels, so the checks round outwards. A
    // left edge of 5.25 allows ink from column 5, a top of 4.5 from row 4.
    const float left = 5.25f, top = 4.5f;
    // Leaves more than five pixels free to the right of the box and more than four below, so ink
    // that strays out is painted and caught, not clipped by the context.
    const uint32_t width = uint32_t(size.width) + 12, height = uint32_t(size.height) + 10;
    VOSPtr<VGSGraphics> graphics = Context(width, height);
    ASSERT_TRUE(graphics->DrawText(c.text, {left, top, left + size.width, top + size.height},
                                   L"DejaVu Sans", c.size, c.drawStyle, VGS_TEXT_ALIGN_CENTER,
                                   c.flags, 0xFF000000));
    WritePicture(graphics.get(), std::string("text-") + c.name);
    const Ink ink = InkOf(PixelsOf(graphics.get()), width);
    ASSERT_FALSE(ink.empty) << c.name;
    EXPECT_GE(ink.left, uint32_t(std::floor(left))) << c.name;
    EXPECT_GE(ink.top, uint32_t(std::floor(top))) << c.name;
    EXPECT_LE(ink.right, uint32_t(std::ceil(left + size.width))) << c.name;
    EXPECT_LE(ink.bottom, uint32_t(std::ceil(top + size.height))) << c.name;
    // Text broken onto two lines would stay inside the box's width but cover much less of it.
    EXPECT_GT(ink.right - ink.left, uint32_t(size.width * 0.8f)) << c.name << ": all on one line";
  }
}

TEST_F(TextTest, AlignmentPlacesTheMeasuredBoxInTheRectangle) {
  const VOSCHAR* text = L"Aligned";
  const VOSSIZE size = Measure(text, 15);
  // Every case below is built around this one box, enlarging the rectangle only on the sides its
  // alignment should make up for. Right alignment, for instance, gets 16 more on the left and
  // keeps the right edge at x + w.
  const float x = 20.5f, y = 12.25f, w = size.width, h = size.height;
  const auto draw = [&](VOSRECT rect, uint32_t alignment) {
    VOSPtr<VGSGraphics> graphics = Context(160, 60);
    EXPECT_TRUE(graphics->DrawText(text, rect, L"DejaVu Sans", 15, 0, alignment, 0x10, 0xFF102030));
    return PixelsOf(graphics.get());
  };
  const Pixels reference = draw({x, y, x + w, y + h}, VGS_TEXT_ALIGN_LEFT | VGS_TEXT_ALIGN_TOP);
  // Without ink the comparisons below would hold for drawings that are all blank.
  EXPECT_FALSE(InkOf(reference, 160).empty);
  struct Case {
    VOSRECT rect;
    uint32_t alignment;
    const char* note;
  };
  const Case cases[] = {
      {{x - 8, y - 6, x + w + 8, y + h + 6}, VGS_TEXT_ALIGN_CENTER, "6 centres both ways"},
      {{x - 16, y, x + w, y + h}, VGS_TEXT_ALIGN_RIGHT, "right"},
      {{x, y - 10, x + w, y + h}, VGS_TEXT_ALIGN_BOTTOM, "bottom"},
      {{x - 8, y, x + w + 8, y + h}, VGS_TEXT_ALIGN_HCENTER, "centred across only"},
      {{x, y - 6, x + w, y + h + 6}, VGS_TEXT_ALIGN_VCENTER, "centred down only"},
      {{x + w, y + h, x, y}, VGS_TEXT_ALIGN_LEFT, "corners in either order"},
  };
  // Compares every pixel, so a shift of a fraction of a pixel also fails through the changed edge
  // alphas.
  for (const Case& c : cases) EXPECT_EQ(draw(c.rect, c.alignment), reference) << c.note;
}

TEST_F(TextTest, FlagsChooseWrappingOrOneLine) {
  const VOSCHAR* text = L"several words that do not fit";
  const VOSSIZE size = Measure(text, 14);
  // A third of the text's width and one line high, so the text cannot fit and each flag has to
  // show what it does with the rest.
  const VOSRECT narrow = {2, 2, 2 + size.width / 3, 2 + size.height};
  const auto ink = [&](uint32_t flags, const char* name) {
    // Wide enough for the whole text on one line and six lines high, so that ink leaving the
    // narrow rectangle either way stays visible.
    VOSPtr<VGSGraphics> graphics = Context(uint32_t(size.width) + 10, uint32_t(size.height) * 6);
    EXPECT_TRUE(graphics->DrawText(text, narrow, L"DejaVu Sans", 14, 0, 0, flags, 0xFF000000));
    WritePicture(graphics.get(), name);
    return InkOf(PixelsOf(graphics.get()), uint32_t(size.width) + 10);
  };
  const Ink wrapped = ink(VGS_TEXT_FLAG_NONE, "text-wrapped");
  // Ink below two line heights from the top at 2 means that at least a third line was begun, and
  // that the rectangle's bottom does not cut wrapped text.
  EXPECT_GT(wrapped.bottom, uint32_t(2 + 2 * size.height)) << "wraps onto several lines";
  EXPECT_LE(wrapped.right, uint32_t(std::ceil(narrow.right)) + 1);
  const Ink single = ink(VGS_TEXT_FLAG_SINGLE_LINE, "text-single-line");
  EXPECT_LE(single.bottom, uint32_t(std::ceil(narrow.bottom)));
  // The rectangle alone does not clip the line; it takes the ellipsis flag below to keep it within
  // the width.
  EXPECT_GT(single.right, uint32_t(narrow.right) + 20) << "one line, past the rectangle";
  const Ink shortened = ink(VGS_TEXT_FLAG_SINGLE_LINE | VGS_TEXT_FLAG_ELLIPSIS, "text-ellipsis");
  EXPECT_LE(shortened.bottom, uint32_t(std::ceil(narrow.bottom)));
  EXPECT_LE(shortened.right, uint32_t(std::ceil(narrow.right)) + 1) << "cut to the width";
}

TEST_F(TextTest, SmoothingChangesOnlyTheEdges) {
  const VOSCHAR* text = L"Smooth";
  const auto draw = [&](bool smoothing) {
    VOSPtr<VGSGraphics> graphics = Context(70, 24);
    graphics->SetSmoothing(smoothing);
    EXPECT_TRUE(graphics->DrawText(text, {0, 0, 70, 24}, L"DejaVu Sans", 16, 0, 6, 0x10, 0xFF000000));
    WritePicture(graphics.get(), smoothing ? "text-smooth" : "text-aliased");
    return PixelsOf(graphics.get());
  };
  const Pixels smooth = draw(true), aliased = draw(false);
  // Counts pixels that are neither clear nor opaque. The text colour is opaque, so such alphas
  // come only from smoothed edges.
  const auto partial = [](const Pixels& pixels) {
    return std::count_if(pixels.begin(), pixels.end(),
                         [](VOSCOLOR p) { return Alpha(p) > 0 && Alpha(p) < 255; });
  };
  EXPECT_GT(partial(smooth), 20);
  EXPECT_EQ(partial(aliased), 0) << "no antialiasing without smoothing";
  const Ink a = InkOf(smooth, 70), b = InkOf(aliased, 70);
  // Smoothing may spread an edge into a neighbouring pixel, so the boxes may differ by one pixel
  // but the text must not move.
  EXPECT_NEAR(double(a.left), double(b.left), 1.0);
  EXPECT_NEAR(double(a.right), double(b.right), 1.0);
}

}  // namespace
}  // namespace vgs_test
