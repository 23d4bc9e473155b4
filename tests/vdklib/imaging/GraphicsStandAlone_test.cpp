// Imaging that needs no drawing runtime: the grey formula on every colour,
// the rounded polygon (made by the component runtime's geometry factory),
// and the formatted text's size search through a stand-in measurer.
#include <cmath>
#include <vector>

#include "tests/support/KitEnvironment.h"
#include "tests/vdklib/imaging/GraphicsRecording.h"
#include "tests/vdklib/imaging/GreyFormula.h"
#include "vdklib/imaging/VDKGraphicsButtons.h"
#include "vdklib/imaging/VDKGraphicsComposite.h"
#include "vdklib/imaging/internal/VDKGreyPixels.h"

namespace {

using vdk_test::StatedGrey;

TEST(GreyPixels, EveryColourAsTheStatedFormulaSays) {
  // The index fills the low 24 bits, so each colour occurs once; the alpha is the low byte of
  // index * 37, so index 2 becomes 0x4A000002.
  std::vector<VOSCOLOR> pixels(size_t{1} << 24);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<VOSCOLOR>(i) | static_cast<VOSCOLOR>((i * 37) & 0xFF) << 24;  // varied alpha
  // The conversion works in place, so the input is kept for comparison.
  std::vector<VOSCOLOR> grey = pixels;
  VDKGreyPixels(grey.data(), grey.size());
  // Every mismatch is counted but only the first five are printed, since a broken formula could
  // otherwise report millions.
  size_t wrong = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (grey[i] != StatedGrey(pixels[i]) && wrong++ < 5)
      ADD_FAILURE() << std::hex << pixels[i] << " gave " << grey[i] << ", not " << StatedGrey(pixels[i]);
  EXPECT_EQ(wrong, 0u);
}

TEST(GreyPixels, KnownValuesAndEveryTailLength) {
  struct Case {
    VOSCOLOR in, out;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0xFFFFFFFF},  // white stays white
      {0xFF808080, 0xFF7F7F7F},  // 128 grey sums just below 128
      {0xFF010101, 0xFF000000},  // and 1 just below 1
      {0x80FF0000, 0x804C4C4C},  // red at half alpha: 76, alpha kept
      {0x00000000, 0x00000000},
  };
  // Lengths around the vector width reach the scalar tail at every offset.
  for (size_t length = 1; length <= 19; ++length) {
    // The five cases repeat along the buffer, so length 7 ends with the first two again. A value
    // therefore meets different positions, and the result must not depend on which loop handled
    // it.
    std::vector<VOSCOLOR> pixels(length);
    for (size_t i = 0; i < length; ++i) pixels[i] = cases[i % std::size(cases)].in;
    VDKGreyPixels(pixels.data(), length);
    for (size_t i = 0; i < length; ++i) EXPECT_EQ(pixels[i], cases[i % std::size(cases)].out) << length << " " << i;
  }
}

class RoundedPolygonTest : public vdk_test::KitEnvironmentTest {
 protected:
  // The points are copied out because the shape is released on return. A failed creation gives an
  // empty list, which the callers' size assertions then stop on.
  std::vector<VOSPOINT> Points(VDKRect rect, float radius) {
    VOSPtr<VOSPolygonShape> shape;
    EXPECT_TRUE(CreateRoundedRectPolygon(rect, radius, shape.put()));
    if (!shape) return {};
    EXPECT_TRUE(shape->IsClosed());
    return {shape->GetPoints(), shape->GetPoints() + shape->GetPointCount()};
  }
};

void ExpectPoint(VOSPOINT p, float x, float y, const char* what) {
  EXPECT_FLOAT_EQ(p.x, x) << what;
  EXPECT_FLOAT_EQ(p.y, y) << what;
}

// Each arc covers a quarter turn in 150 steps of 0.6 degrees, so its last point is at 149 * 0.6 =
// 89.4 degrees. The arcs run anticlockwise as seen on screen, with y growing downwards.
TEST_F(RoundedPolygonTest, FourArcsOf150PointsStartingOnTheRightEdge) {
  const VDKRect rect(10, 20, 110, 60);  // 100 x 40
  const std::vector<VOSPOINT> points = Points(rect, 8);
  ASSERT_EQ(points.size(), 600u);
  // Each arc starts where its angle is 0, in the stated order.
  ExpectPoint(points[0], 110, 28, "top right starts on the right edge");
  ExpectPoint(points[150], 18, 20, "top left starts on the top edge");
  ExpectPoint(points[300], 10, 52, "bottom left starts on the left edge");
  ExpectPoint(points[450], 102, 60, "bottom right starts on the bottom edge");
  // The last offset is at -89.4 degrees: just short of a quarter turn.
  const float c = 8 * std::cos(89.4f * 3.14159265f / 180), s = 8 * std::sin(89.4f * 3.14159265f / 180);
  // The top right arc has its centre at (110 - 8, 20 + 8) = (102, 28), so this point is near
  // (102.084, 20.0004). The tolerance allows for rounding in the trigonometry.
  EXPECT_NEAR(points[149].x, 102 + c, 1e-3);
  EXPECT_NEAR(points[149].y, 28 - s, 1e-3);
  EXPECT_NEAR(points[599].x, 102 + s, 1e-3);
  EXPECT_NEAR(points[599].y, 52 + c, 1e-3);
}

TEST_F(RoundedPolygonTest, RadiusIsCutToHalfTheShorterSideAndTakenAbsolute) {
  const VDKRect square(0, 0, 50, 50);
  const std::vector<VOSPOINT> circle = Points(square, 400);
  ASSERT_EQ(circle.size(), 600u);
  // A radius of 400 is cut to 25, which puts all four arc centres at (25, 25), and the polygon
  // becomes a circle.
  for (const VOSPOINT& p : circle) EXPECT_NEAR(std::hypot(p.x - 25, p.y - 25), 25, 1e-3);
  // The sign has to go before the cut: the smaller of -400 and 25 would still be -400.
  const std::vector<VOSPOINT> negative = Points(square, -400);
  ASSERT_EQ(negative.size(), 600u);
  for (size_t i = 0; i < 600; ++i) ExpectPoint(negative[i], circle[i].x, circle[i].y, "|radius|");
}

TEST_F(RoundedPolygonTest, ZeroRadiusPutsEachArcOnItsCorner) {
  const std::vector<VOSPOINT> points = Points(VDKRect(1, 2, 31, 12), 0);
  ASSERT_EQ(points.size(), 600u);
  const VOSPOINT corners[] = {{31, 2}, {1, 2}, {1, 12}, {31, 12}};
  // Points 0 to 149 share the first corner, 150 to 299 the second, and so on. The count stays 600
  // even though the arcs have no length.
  for (size_t i = 0; i < 600; ++i) {
    EXPECT_EQ(points[i].x, corners[i / 150].x) << i;
    EXPECT_EQ(points[i].y, corners[i / 150].y) << i;
  }
}

// The formatted text through a factory of stand-in contexts.
class FormattedTextTest : public vdk_test::KitEnvironmentTest {
 protected:
  // The target is the first context made, which is why Target() can use index 0 and a later test
  // can refuse number 2. The factory has no real one behind it, so calls are recorded and nothing
  // is drawn.
  void SetUp() override {
    settings_.defaultFontName = L"Test Sans";
    KitEnvironmentTest::SetUp();
    g_oGraphicsFactory = VOSPtr<VGSGraphicsFactory>(&factory_);
    ASSERT_TRUE(factory_.CreateGraphics(200, 30, target_.put()));
  }
  void TearDown() override {
    // The test's own context goes first, so a count above zero means that the kit kept one of its
    // measuring contexts.
    target_.reset();
    g_oGraphicsFactory.reset();
    EXPECT_EQ(vdk_test::RecordingGraphics::Live(), 0) << "every context was released";
    KitEnvironmentTest::TearDown();
  }
  // Ask again after each kit call: a new context can move the records, and a new call can move the
  // entries that Named() points to.
  const vdk_test::ContextRecord& Target() const { return factory_.contexts()[0]; }

  vdk_test::RecordingFactory factory_{nullptr};
  VOSPtr<VGSGraphics> target_;
  const VDKRect rect_{0, 0, 200, 30};  // 30 high
};

// A size of 0 asks for the search, which tries 1, 2, 3 and so on against the rectangle's height of
// 30. At 1.2 per size, 24 measures 28.8 and fits while 25 does not, so 25 measurements choose 24.
// If even size 1 is too high, the text is still passed to DrawText, with size 0.
TEST_F(FormattedTextTest, SearchPicksTheLargestSizeWhoseNextNoLongerFits) {
  struct Case {
    float heightPerSize;  // every size s measures this x s high
    float chosen;
    size_t measurements;
  };
  const Case cases[] = {
      {1.2f, 24, 25},  // 25 measures 30, which no longer fits the 30 rows
      {0.0f, 72, 72},  // everything fits: the search stops at 72
      {40.0f, 0, 1},   // even size 1 is too high
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Contexts hold a pointer to this member, so a new measurer also reaches those made earlier.
    // It refers to the current case and is replaced in each pass before anything is measured.
    factory_.measurer = [&](const std::wstring&, float size) { return VOSSIZE{10 * size, c.heightPerSize * size}; };
    const size_t before = factory_.contexts().size();
    VDKDrawFormattedText(target_.get(), 0, 0x12, L"Title", rect_);

    ASSERT_EQ(factory_.contexts().size(), before + 1) << "one measuring context";
    const vdk_test::ContextRecord& measuring = factory_.contexts().back();
    EXPECT_EQ(measuring.width, 1u);
    EXPECT_EQ(measuring.height, 1u);
    const auto measures = measuring.Named("MeasureText");
    ASSERT_EQ(measures.size(), c.measurements);
    for (size_t i = 0; i < measures.size(); ++i) {
      EXPECT_EQ(measures[i]->size, static_cast<float>(i + 1));
      EXPECT_EQ(measures[i]->font, L"Test Sans");
      // MeasureText records alignment, style, flags, while DrawText records style, alignment,
      // flags, hence 6, 1 here and 1, 6 below. The flags differ too: measuring uses 0x10, drawing
      // the caller's 0x12.
      EXPECT_EQ((std::vector<uint32_t>(measures[i]->values, measures[i]->values + 3)),
                (std::vector<uint32_t>{6, 1, 0x10}));
    }
    // The target's record grows over the passes, so the last entry is the current one. The
    // expected sizes all differ, so an entry left from an earlier pass could not match.
    const auto drawn = Target().Named("DrawText");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back()->size, c.chosen);
    EXPECT_EQ(drawn.back()->colour, 0xFF212121u);
    EXPECT_EQ(drawn.back()->font, L"Test Sans");
    EXPECT_EQ((std::vector<uint32_t>(drawn.back()->values, drawn.back()->values + 3)),
              (std::vector<uint32_t>{1, 6, 0x12}));
  }
}

TEST_F(FormattedTextTest, GivenSizeIsDrawnAsItIsAndSmoothingIsRestored) {
  target_->SetSmoothing(false);
  VDKDrawFormattedText(target_.get(), 13.5f, 0, L"Hello", rect_);
  const auto drawn = Target().Named("DrawText");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->size, 13.5f);
  EXPECT_EQ(drawn[0]->text, L"Hello");
  EXPECT_FALSE(target_->GetSmoothing()) << "the smoothing it found";
  const auto smoothing = Target().Named("SetSmoothing");
  // The first call is the test's own, the second switches smoothing on for the drawing, the third
  // puts back the false it found.
  ASSERT_EQ(smoothing.size(), 3u);
  EXPECT_TRUE(smoothing[1]->flag) << "on while drawing";

  // The size of 0 would start a search if there were text. The count below is still 1, from the
  // "Hello" drawn above.
  VDKDrawFormattedText(target_.get(), 0, 0, L"", rect_);
  VDKDrawFormattedText(target_.get(), 0, 0, nullptr, rect_);
  EXPECT_EQ(Target().Named("DrawText").size(), 1u) << "no text, nothing drawn";
}

TEST_F(FormattedTextTest, NoMeasuringContextDrawsNothingButRestoresSmoothing) {
  // Contexts are counted from 1 and SetUp made the first. The size of 0 below matters, because
  // only the search needs a second context.
  factory_.refuseContext = 2;  // the one after the target
  target_->SetSmoothing(false);
  VDKDrawFormattedText(target_.get(), 0, 0, L"Title", rect_);
  EXPECT_TRUE(Target().Named("DrawText").empty());
  EXPECT_FALSE(target_->GetSmoothing());
}

}  // namespace
