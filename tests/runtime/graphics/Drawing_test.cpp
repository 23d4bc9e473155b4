// Drawing checked pixel by pixel on small bitmaps: fills, clips, the
// 1-pixel rows, strokes, scaled images with and without smoothing, and the
// premultiplied reading back.
#include <cmath>

#include "runtime/VOSShapes.h"
#include "tests/runtime/graphics/GraphicsTesting.h"

namespace vgs_test {
namespace {

// Adds a shape factory to the graphics fixture, so tests can fill, stroke and clip with polygons.
// Each test draws into small contexts of its own, reads them back as straight colours through
// PixelsOf, and compares them with a picture from Expected or with arithmetic done in the test
// itself.
class DrawingTest : public GraphicsTest {
 protected:
  void SetUp() override {
    // The base has to go first: it creates root_, which the factory lookup below needs.
    GraphicsTest::SetUp();
    geometry_ = VOSGetInterface<VOSGeometryFactory>(root_.get(), VOS_GEOMETRY_FACTORY_GUID);
    ASSERT_TRUE(geometry_);
  }
  void TearDown() override {
    // Released before the base TearDown, which drops the root and then expects a live object count
    // of 0; a factory still held here would fail that check.
    geometry_.reset();
    GraphicsTest::TearDown();
  }
  VOSPtr<VOSPolygonShape> Polygon(const std::vector<VOSPOINT>& points,
                                  uint32_t flags = VOS_POLYGON_CLOSED) {
    VOSPtr<VOSPolygonShape> shape;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a shape.
    EXPECT_TRUE(geometry_->CreatePolygonShape(points.data(), uint32_t(points.size()), flags,
                                              shape.put()));
    return shape;
  }
  VOSPtr<VOSPolygonShape> RectPolygon(float left, float top, float right, float bottom) {
    // The corners run round the outline, so consecutive points are edges; the default closed flag
    // joins the last corner to the first.
    return Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  }
  // The pixels of a width x height picture where `inside` says which are
  // `colour`; the others stay transparent black.
  template <class Inside>
  static Pixels Expected(uint32_t width, uint32_t height, VOSCOLOR colour, Inside inside) {
    // Widening the width first makes the product a size_t instead of a 32-bit value.
    Pixels pixels(size_t{width} * height, 0);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        if (inside(x, y)) pixels[y * width + x] = colour;
    return pixels;
  }

  VOSPtr<VOSGeometryFactory> geometry_;
};

// With edges on whole coordinates no pixel is partly covered, so smoothing must make no
// difference. Right and bottom are exclusive.
TEST_F(DrawingTest, FillsCoverExactlyTheirPixels) {
  for (bool smoothing : {true, false}) {
    VOSPtr<VGSGraphics> graphics = Context(6, 5);
    graphics->SetSmoothing(smoothing);
    // Left 4 and right 1 are swapped, as are top 3 and bottom 1; the fill must still cover columns
    // 1 to 3 and rows 1 to 2.
    EXPECT_TRUE(graphics->FillRect({4, 3, 1, 1}, 0xFF00FF00)) << "corners in either order";
    // Touches the green rectangle at the point (4, 3) without sharing a pixel, and ends exactly on
    // the bitmap's right and bottom edges.
    auto shape = RectPolygon(4, 3, 6, 5);
    EXPECT_TRUE(graphics->FillShape(shape.get(), 0xFFFF0000));
    Pixels expected = Expected(6, 5, 0xFF00FF00, [](uint32_t x, uint32_t y) {
      return x >= 1 && x < 4 && y >= 1 && y < 3;
    });
    for (uint32_t y = 3; y < 5; ++y)
      for (uint32_t x = 4; x < 6; ++x) expected[y * 6 + x] = 0xFFFF0000;
    EXPECT_EQ(PixelsOf(graphics.get()), expected) << "smoothing " << smoothing;
    // Left equals right, so there is no area: the call succeeds yet changes nothing, unlike the
    // NaN coordinate below, which is refused.
    EXPECT_TRUE(graphics->FillRect({2, 2, 2, 4}, 0xFF0000FF)) << "an empty rectangle";
    EXPECT_EQ(PixelsOf(graphics.get()), expected);
    EXPECT_FALSE(graphics->FillRect({NAN, 0, 1, 1}, 0xFF0000FF));
  }
}

TEST_F(DrawingTest, WhatWasDrawnReadsBackUnpremultipliedRoundedToNearest) {
  // Every alpha with a few colours, drawn 1:1 over transparent black: the
  // surface holds round(c a / 255), read back as round(p 255 / a).
  Pixels source(256 * 3);
  // One column per alpha, one row per colour; the third row also varies red and green with the
  // alpha to reach more rounding cases.
  for (uint32_t a = 0; a < 256; ++a) {
    source[a] = (a << 24) | 0x00336699;
    source[256 + a] = (a << 24) | 0x00FF0001;
    source[512 + a] = (a << 24) | ((a * 13 & 0xFF) << 16) | ((a * 5 & 0xFF) << 8) | 0x80;
  }
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(256, 3, source);
  VOSPtr<VGSGraphics> graphics = Context(256, 3);
  ASSERT_TRUE(graphics->DrawImage(bitmap.get(), {0, 0, 256, 3}));
  // Adding 127 before dividing by 255 rounds to nearest. For c 51 and a 128: 6528 + 127 = 6655,
  // which gives 26.
  const auto premultiplied = [](uint32_t c, uint32_t a) { return (c * a + 127) / 255; };
  const auto straight = [](uint32_t p, uint32_t a) { return std::min(255u, (p * 255 + a / 2) / a); };
  Pixels expected(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const uint32_t a = Alpha(source[i]);
    // Leaves the expected pixel 0 and avoids dividing by zero: once premultiplied, a colour with
    // alpha 0 is gone.
    if (a == 0) continue;
    const uint32_t r = straight(premultiplied(Red(source[i]), a), a);
    const uint32_t g = straight(premultiplied(Green(source[i]), a), a);
    const uint32_t b = straight(premultiplied(Blue(source[i]), a), a);
    expected[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  EXPECT_EQ(PixelsOf(graphics.get()), expected);
  EXPECT_EQ(PixelsOf(bitmap.get()), source) << "the source keeps its own words";
}

TEST_F(DrawingTest, ClipsLimitDrawingAndStatesRestoreThem) {
  VOSPtr<VGSGraphics> graphics = Context(6, 6);
  // Set before SaveState so that the saved state holds false; it is switched to true further down
  // to show that RestoreState brings it back.
  graphics->SetSmoothing(false);
  EXPECT_FALSE(graphics->RestoreState()) << "nothing saved";
  ASSERT_TRUE(graphics->SaveState());
  auto left = RectPolygon(0, 0, 4, 6);
  auto top = RectPolygon(0, 0, 6, 3);
  ASSERT_TRUE(graphics->SetClip(left.get(), VGS_CLIP_INTERSECT));
  // Intersecting with the first clip leaves columns 0 to 3 of rows 0 to 2. The refused mode after
  // it must not disturb that, which the fill then proves.
  ASSERT_TRUE(graphics->SetClip(top.get(), VGS_CLIP_INTERSECT));
  EXPECT_FALSE(graphics->SetClip(top.get(), 7)) << "an unknown mode";
  graphics->SetSmoothing(true);
  ASSERT_TRUE(graphics->FillRect({0, 0, 6, 6}, 0xFF0000FF));
  EXPECT_EQ(PixelsOf(graphics.get()),
            Expected(6, 6, 0xFF0000FF, [](uint32_t x, uint32_t y) { return x < 4 && y < 3; }));
  ASSERT_TRUE(graphics->RestoreState());
  EXPECT_FALSE(graphics->GetSmoothing()) << "smoothing restored with the clip";
  // The single save was used up by the restore above, so nothing is left to restore.
  EXPECT_FALSE(graphics->RestoreState());

  auto corner = RectPolygon(5, 5, 6, 6);
  // This clip and the corner do not overlap. If the second call intersected instead of replacing,
  // the clip would be empty and pixel 35 would stay unpainted.
  ASSERT_TRUE(graphics->SetClip(top.get(), VGS_CLIP_INTERSECT));
  ASSERT_TRUE(graphics->SetClip(corner.get(), VGS_CLIP_REPLACE));
  ASSERT_TRUE(graphics->FillRect({0, 0, 6, 6}, 0xFFFF0000));
  Pixels pixels = PixelsOf(graphics.get());
  EXPECT_EQ(pixels[35], 0xFFFF0000u) << "the replaced clip holds only the corner";
  // Index 5 is column 5 of row 0: inside the top clip but outside the earlier blue fill, so any
  // paint here would come from the red one.
  EXPECT_EQ(pixels[5], 0u) << "not the top row the first clip held";
}

TEST_F(DrawingTest, OnePixelLinesOnWholeRowsPaintExactlyThatRow) {
  // A gradient drawn as a button body would be: one line per row, square
  // caps, bevel joins; and the same with flat caps.
  for (uint32_t cap : {VGS_LINE_CAP_SQUARE, VGS_LINE_CAP_BUTT})
  for (bool smoothing : {false, true}) {
    const uint32_t width = 9, height = 12;
    VOSPtr<VGSGraphics> graphics = Context(width, height);
    graphics->SetSmoothing(smoothing);
    for (uint32_t y = 0; y < height; ++y) {
      // The line lies on the boundary between rows y - 1 and y, yet must paint row y fully instead
      // of half of each.
      const VOSPOINT line[] = {{0, float(y)}, {float(width), float(y)}};
      // The largest step is 11 * 20 = 220, so both channels fit in a byte. Neighbouring rows
      // differ in colour, so a line that spilled into the next row would show.
      const VOSCOLOR colour = 0xFF000000u | (y * 20 << 16) | (255 - y * 20);
      ASSERT_TRUE(graphics->DrawLines(line, 2, colour, 1.0f, VGS_LINE_DASH_SOLID, cap, cap,
                                      VGS_LINE_JOIN_BEVEL));
    }
    const Pixels pixels = PixelsOf(graphics.get());
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        ASSERT_EQ(pixels[y * width + x], 0xFF000000u | (y * 20 << 16) | (255 - y * 20))
            << "row " << y << " column " << x << " smoothing " << smoothing << " cap " << cap;
    WritePicture(graphics.get(), std::string(smoothing ? "rows-smooth" : "rows-aliased") +
                                     (cap == VGS_LINE_CAP_BUTT ? "-butt" : "-square"));
  }
  // A vertical 1-pixel line paints its column, a 3-pixel one the columns
  // on either side too.
  VOSPtr<VGSGraphics> graphics = Context(8, 4);
  const VOSPOINT column[] = {{2, 0}, {2, 4}};
  // The result is as if the line were centred at 6.5: 1.5 either way spans 5 to 8, which is
  // columns 5, 6 and 7.
  const VOSPOINT wide[] = {{6, 0}, {6, 4}};
  ASSERT_TRUE(graphics->DrawLines(column, 2, 0xFFFFFFFF, 1.0f, 0, 0, 0, 0));
  ASSERT_TRUE(graphics->DrawLines(wide, 2, 0xFFFFFFFF, 3.0f, 0, 0, 0, 0));
  EXPECT_EQ(PixelsOf(graphics.get()), Expected(8, 4, 0xFFFFFFFF, [](uint32_t x, uint32_t) {
              return x == 2 || (x >= 5 && x <= 7);
            }));
}

TEST_F(DrawingTest, GradientInARoundedClipGivesCleanRows) {
  // The rounded body of a button: a polygon of arcs, the gradient clipped
  // to it; rows inside the straight part must be uniform.
  const float width = 60, height = 24, radius = 8;
  std::vector<VOSPOINT> body;
  for (int corner = 0; corner < 4; ++corner)
    for (int i = 0; i <= 20; ++i) {
      // Each corner is a quarter turn in 20 steps, 21 points with both ends. Starting at the top
      // right, the arcs run anticlockwise on screen, and the jump from one to the next forms a
      // straight side.
      const double angle = M_PI / 2 * corner + M_PI / 2 * i / 20;
      const float cx = corner == 0 || corner == 3 ? width - 2 - radius : 2 + radius;
      const float cy = corner < 2 ? 2 + radius : height - 2 - radius;
      // Sine is subtracted because y grows downwards. The body spans x 2 to 58 and y 2 to 22.
      body.push_back({float(cx + radius * std::cos(angle)), float(cy - radius * std::sin(angle))});
    }
  auto shape = Polygon(body);
  VOSPtr<VGSGraphics> graphics = Context(uint32_t(width), uint32_t(height));
  ASSERT_TRUE(graphics->SaveState());
  ASSERT_TRUE(graphics->SetClip(shape.get(), VGS_CLIP_INTERSECT));
  for (uint32_t y = 0; y < height; ++y) {
    const VOSPOINT line[] = {{0, float(y)}, {width, float(y)}};
    // The last row, 23, gives 48 + 184 = 232, so the level never spills into the next channel.
    const uint32_t level = 0x30 + y * 8;
    ASSERT_TRUE(graphics->DrawLines(line, 2, 0xFF000000u | (level << 8) | level, 1.0f, 0, 2, 2, 2));
  }
  // The clip must be gone before the outline is drawn: the 2-pixel stroke straddles the path, and
  // the clip would cut off its outer half.
  ASSERT_TRUE(graphics->RestoreState());
  ASSERT_TRUE(graphics->DrawShape(shape.get(), 0xFF202020, 2.0f, VGS_LINE_DASH_SOLID,
                                  VGS_LINE_JOIN_BEVEL, 0));
  WritePicture(graphics.get(), "rounded-gradient");
  const Pixels pixels = PixelsOf(graphics.get());
  // Rows 4 to 19 and columns 12 to 47 keep clear of the arcs, which end at x 10 and resume at x
  // 50, and of the outline, which reaches 1 pixel inside the path.
  for (uint32_t y = 4; y < height - 4; ++y) {
    const uint32_t level = 0x30 + y * 8;
    for (uint32_t x = 12; x < width - 12; ++x)
      ASSERT_EQ(pixels[y * uint32_t(width) + x], 0xFF000000u | (level << 8) | level)
          << "row " << y << " column " << x;
  }
  EXPECT_EQ(pixels[0], 0u) << "outside the body nothing is painted";
}

TEST_F(DrawingTest, StrokesFollowTheirDashCapAndJoinValues) {
  const VOSPOINT line[] = {{4, 5}, {12, 5}};
  // A square cap adds half the line width, here 2 pixels, to its end: 4 becomes 2 and 12 becomes
  // 14. The mixed cases show that start and end are not swapped.
  struct Case {
    uint32_t startCap, endCap;
    uint32_t firstColumn, endColumn;  // painted columns [first, end)
  };
  // A 4-pixel line (even: centred on the path) from x 4 to 12 over rows 3-6.
  const Case cases[] = {
      {VGS_LINE_CAP_BUTT, VGS_LINE_CAP_BUTT, 4, 12},
      {VGS_LINE_CAP_SQUARE, VGS_LINE_CAP_SQUARE, 2, 14},
      {VGS_LINE_CAP_BUTT, VGS_LINE_CAP_SQUARE, 4, 14},
      {VGS_LINE_CAP_SQUARE, VGS_LINE_CAP_BUTT, 2, 12},
  };
  for (const Case& c : cases) {
    VOSPtr<VGSGraphics> graphics = Context(16, 10);
    graphics->SetSmoothing(false);
    // The half-transparent colour exposes overlaps: if a cap and the body were blended separately,
    // pixels painted twice would have an alpha above 0x80.
    ASSERT_TRUE(graphics->DrawLines(line, 2, 0x80FF0000, 4.0f, VGS_LINE_DASH_SOLID, c.startCap,
                                    c.endCap, VGS_LINE_JOIN_MITER));
    EXPECT_EQ(PixelsOf(graphics.get()), Expected(16, 10, 0x80FF0000, [&](uint32_t x, uint32_t y) {
                return x >= c.firstColumn && x < c.endColumn && y >= 3 && y < 7;
              })) << "caps " << c.startCap << ", " << c.endCap << ": alpha counted once";
  }

  VOSPtr<VGSGraphics> graphics = Context(40, 6);
  graphics->SetSmoothing(false);
  // Two pixels wide and centred on y 2, the line covers rows 1 and 2.
  const VOSPOINT longLine[] = {{0, 2}, {40, 2}};
  ASSERT_TRUE(graphics->DrawLines(longLine, 2, 0xFFFFFFFF, 2.0f, VGS_LINE_DASH_DASHED,
                                  VGS_LINE_CAP_BUTT, VGS_LINE_CAP_BUTT, VGS_LINE_JOIN_MITER));
  const Pixels pixels = PixelsOf(graphics.get());
  // Dashes of 6 on, 4 off along row 1.
  for (uint32_t x = 0; x < 40; ++x)
    EXPECT_EQ(pixels[40 + x], x % 10 < 6 ? 0xFFFFFFFFu : 0u) << "column " << x;

  EXPECT_FALSE(graphics->DrawLines(longLine, 2, 0xFFFFFFFF, 1.0f, 4, 0, 0, 0)) << "dash 4";
  EXPECT_FALSE(graphics->DrawLines(longLine, 2, 0xFFFFFFFF, 1.0f, 0, 3, 0, 0)) << "cap 3";
  EXPECT_FALSE(graphics->DrawLines(longLine, 2, 0xFFFFFFFF, 1.0f, 0, 0, 0, 3)) << "join 3";
  EXPECT_FALSE(graphics->DrawLines(nullptr, 2, 0xFFFFFFFF, 1.0f, 0, 0, 0, 0));
  // A single point or a zero width is accepted but paints nothing, whereas the bad values above
  // are errors. Red would stand out against the white dashes.
  EXPECT_TRUE(graphics->DrawLines(longLine, 1, 0xFFFF0000, 1.0f, 0, 0, 0, 0)) << "one point";
  EXPECT_TRUE(graphics->DrawLines(longLine, 2, 0xFFFF0000, 0.0f, 0, 0, 0, 0)) << "no width";
  EXPECT_EQ(PixelsOf(graphics.get()), pixels) << "refused and empty strokes draw nothing";
}

TEST_F(DrawingTest, TwoPixelOutlinesOnWholeCoordinatesAreCrisp) {
  for (bool smoothing : {true, false}) {
    VOSPtr<VGSGraphics> graphics = Context(10, 8);
    graphics->SetSmoothing(smoothing);
    auto outline = RectPolygon(2, 2, 8, 6);
    // The stroke reaches 1 pixel to each side of the path, giving the outer and inner rectangles
    // below. Mitred joins are needed for the corner pixels such as (1, 1), which a bevel would
    // cut.
    ASSERT_TRUE(graphics->DrawShape(outline.get(), 0xFF000000, 2.0f, 0, VGS_LINE_JOIN_MITER, 0));
    EXPECT_EQ(PixelsOf(graphics.get()), Expected(10, 8, 0xFF000000, [](uint32_t x, uint32_t y) {
                const bool outer = x >= 1 && x < 9 && y >= 1 && y < 7;
                const bool inner = x >= 3 && x < 7 && y >= 3 && y < 5;
                return outer && !inner;
              })) << "smoothing " << smoothing;
  }
}

// The exact mean of each factor x factor block of straight opaque pixels.
Pixels BlockMeans(const Pixels& source, uint32_t width, uint32_t factor) {
  // The height follows from the pixel count: 4096 / 64 / 4 = 16. Divisions round down, so columns
  // or rows that do not fill a block are ignored.
  const uint32_t outWidth = width / factor, outHeight = uint32_t(source.size()) / width / factor;
  Pixels out(size_t{outWidth} * outHeight);
  for (uint32_t y = 0; y < outHeight; ++y)
    for (uint32_t x = 0; x < outWidth; ++x) {
      uint32_t sums[3] = {0, 0, 0};
      for (uint32_t dy = 0; dy < factor; ++dy)
        for (uint32_t dx = 0; dx < factor; ++dx) {
          const VOSCOLOR p = source[(y * factor + dy) * width + x * factor + dx];
          sums[0] += Red(p), sums[1] += Green(p), sums[2] += Blue(p);
        }
      const uint32_t area = factor * factor;
      // Half the area is added to round to nearest: a sum of 104 over 16 pixels is 6.5 and gives
      // 7. Alpha is set to opaque, not averaged.
      out[y * outWidth + x] = 0xFF000000u | ((sums[0] + area / 2) / area << 16) |
                              ((sums[1] + area / 2) / area << 8) | (sums[2] + area / 2) / area;
    }
  return out;
}

TEST_F(DrawingTest, SmoothShrinkingAveragesAreasAndDoesNotAlias) {
  // Fine stripes and a noisy pattern, 64 x 64 to 16 x 16.
  const uint32_t size = 64;
  // Odd columns are white and even ones have no red, so each 4 x 4 block averages 2040 / 16 =
  // 127.5 in red. Picking single pixels would give 0 or 255 instead.
  Pixels source(size * size);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x)
      source[y * size + x] =
          x % 2 ? 0xFFFFFFFFu : 0xFF000000u | (((x * 37 + y * 91) % 251) << 8);
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(size, size, source);
  VOSPtr<VGSGraphics> graphics = Context(16, 16);
  graphics->SetSmoothing(true);
  ASSERT_TRUE(graphics->DrawImage(bitmap.get(), {0, 0, 16, 16}));
  WritePicture(graphics.get(), "shrink-area-average");
  const Pixels expected = BlockMeans(source, size, 4);
  const Pixels drawn = PixelsOf(graphics.get());
  for (size_t i = 0; i < drawn.size(); ++i)
    ASSERT_LE(ChannelDistance(drawn[i], expected[i]), 1) << "pixel " << i;

  // A factor that is not whole: 30 columns into 7, each output the mean of
  // the 30/7 columns it covers.
  Pixels ramp(30);
  for (uint32_t x = 0; x < 30; ++x) ramp[x] = 0xFF000000u | (x * 8);
  VOSPtr<VGSBitmapImage> row = Bitmap(30, 1, ramp);
  VOSPtr<VGSGraphics> narrow = Context(7, 1);
  narrow->SetSmoothing(true);
  ASSERT_TRUE(narrow->DrawImage(row.get(), {0, 0, 7, 1}));
  const Pixels shrunk = PixelsOf(narrow.get());
  const double step = 30.0 / 7;
  for (uint32_t i = 0; i < 7; ++i) {
    double sum = 0;
    for (uint32_t x = 0; x < 30; ++x) {
      // The overlap of source column x with output pixel i, negative when they are apart. For i 0
      // and x 4 it is 4.286 - 4 = 0.286, so that column counts for part of its width.
      const double covered = std::min(x + 1.0, (i + 1) * step) - std::max(double(x), i * step);
      if (covered > 0) sum += covered * x * 8;
    }
    // The overlaps of one output pixel add up to step, so dividing by it gives the weighted mean;
    // pixel 0 comes to about 13.3.
    EXPECT_NEAR(double(Blue(shrunk[i])), sum / step, 1.0) << "pixel " << i;
  }
}

TEST_F(DrawingTest, ShrinkingAveragesPremultipliedSoTransparentColourDoesNotBleed) {
  // Transparent red beside opaque blue: the average is half-transparent
  // blue, with no red in it.
  Pixels source(8 * 8);
  // A checkerboard: i has the parity of its column and i / 8 is its row. Each 4 x 4 block
  // therefore holds eight pixels of each kind.
  for (uint32_t i = 0; i < source.size(); ++i) source[i] = (i + i / 8) % 2 ? 0xFF0000FFu : 0x00FF0000u;
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(8, 8, source);
  for (bool drawnFirst : {false, true}) {
    // Also from a context's bitmap, whose pixels live premultiplied.
    VOSPtr<VGSGraphics> holder = Context(8, 8);
    holder->SetSmoothing(true);
    ASSERT_TRUE(holder->DrawImage(bitmap.get(), {0, 0, 8, 8}));
    // Lent by holder, which has to stay alive until the DrawImage below has used it.
    VGSBitmapImage* drawn = nullptr;
    ASSERT_TRUE(holder->GetImage(&drawn));
    VOSPtr<VGSGraphics> graphics = Context(2, 2);
    graphics->SetSmoothing(true);
    ASSERT_TRUE(graphics->DrawImage(drawnFirst ? drawn : bitmap.get(), {0, 0, 2, 2}));
    for (VOSCOLOR p : PixelsOf(graphics.get())) {
      // The mean alpha is exactly 127.5, so either 127 or 128 is accepted. Premultiplied blue
      // averages to the same value as alpha, which is why it reads back as 255.
      EXPECT_NEAR(double(Alpha(p)), 127.5, 0.5) << "from a context's bitmap: " << drawnFirst;
      EXPECT_EQ(Red(p), 0u);
      EXPECT_EQ(Green(p), 0u);
      EXPECT_EQ(Blue(p), 255u);
    }
  }
}

TEST_F(DrawingTest, ScalingWithoutSmoothingTakesNearestPixels) {
  const Pixels source = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(2, 2, source);
  VOSPtr<VGSGraphics> graphics = Context(4, 4);
  graphics->SetSmoothing(false);
  ASSERT_TRUE(graphics->DrawImage(bitmap.get(), {0, 0, 4, 4}));
  Pixels expected(16);
  // Each source pixel becomes a 2 x 2 block; (y / 2) * 2 is the start of its row in the source.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) expected[y * 4 + x] = source[(y / 2) * 2 + x / 2];
  EXPECT_EQ(PixelsOf(graphics.get()), expected);

  // Shrinking 8 x 8 to 2 x 2: every pixel is one of its block's pixels.
  Pixels big(64);
  // Each pixel carries its own index in blue, so a picked pixel tells where it came from.
  for (uint32_t i = 0; i < 64; ++i) big[i] = 0xFF000000u | i;
  VOSPtr<VGSBitmapImage> large = Bitmap(8, 8, big);
  VOSPtr<VGSGraphics> small = Context(2, 2);
  small->SetSmoothing(false);
  ASSERT_TRUE(small->DrawImage(large.get(), {0, 0, 2, 2}));
  const Pixels picked = PixelsOf(small.get());
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 2; ++x) {
      const uint32_t index = Blue(picked[y * 2 + x]);
      // Row and column are each reduced to a block number, so any pixel of the right block passes.
      // A blend would not: block 0 averages 13.5, and both 13 and 14 lie in columns of the block
      // beside it.
      EXPECT_EQ(index / 8 / 4, y);
      EXPECT_EQ(index % 8 / 4, x);
    }
}

TEST_F(DrawingTest, SmoothEnlargingInterpolatesWithPaddedEdges) {
  const Pixels source = {0xFF000000, 0xFFFFFFFF};
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(2, 1, source);
  VOSPtr<VGSGraphics> graphics = Context(8, 3);
  graphics->SetSmoothing(true);
  ASSERT_TRUE(graphics->DrawImage(bitmap.get(), {0, 0, 8, 3}));
  WritePicture(graphics.get(), "enlarge-bilinear");
  const Pixels pixels = PixelsOf(graphics.get());
  // The source has a single row, so all three output rows must show the same kind of ramp.
  for (uint32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(pixels[y * 8], 0xFF000000u) << "the edge is padded, not faded";
    EXPECT_EQ(pixels[y * 8 + 7], 0xFFFFFFFFu);
    // Starts at 1 because each pixel is compared with its left neighbour. The ramp may not fall,
    // but its exact weights are left open.
    for (uint32_t x = 1; x < 8; ++x) {
      EXPECT_EQ(Alpha(pixels[y * 8 + x]), 0xFFu);
      EXPECT_GE(Red(pixels[y * 8 + x]), Red(pixels[y * 8 + x - 1])) << "a ramp";
    }
    EXPECT_GT(Red(pixels[y * 8 + 3]), 0u);
    EXPECT_LT(Red(pixels[y * 8 + 3]), 255u) << "interpolated in the middle";
  }

  EXPECT_FALSE(graphics->DrawImage(nullptr, {0, 0, 1, 1}));
  VGSBitmapImage* own = nullptr;
  ASSERT_TRUE(graphics->GetImage(&own));
  // Swapped left and right must not mirror the picture, or the ramp would run backwards. At 1:1
  // with opaque pixels, drawing the bitmap onto itself has to leave it as it was.
  EXPECT_TRUE(graphics->DrawImage(own, {8, 0, 0, 3})) << "its own bitmap, corners in either order";
  EXPECT_EQ(PixelsOf(graphics.get()), pixels) << "drawn over itself unchanged";
}

}  // namespace
}  // namespace vgs_test
