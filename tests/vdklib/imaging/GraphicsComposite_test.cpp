// Rounded buttons and composite bitmaps through the real graphics runtime,
// read back as pixels and through contexts that record what the kit asked.
#include <cmath>

#include "tests/vdklib/imaging/GraphicsTesting.h"
#include "vdklib/imaging/VDKGraphicsButtons.h"
#include "vdklib/imaging/VDKGraphicsComposite.h"

namespace {

using vdk_test::ContextRecord;
using vdk_test::GraphicsCall;
using vdk_test::ImagingTest;

void ExpectRect(const VOSRECT& got, VOSRECT want, const char* what) {
  EXPECT_FLOAT_EQ(got.left, want.left) << what;
  EXPECT_FLOAT_EQ(got.top, want.top) << what;
  EXPECT_FLOAT_EQ(got.right, want.right) << what;
  EXPECT_FLOAT_EQ(got.bottom, want.bottom) << what;
}

class ButtonTest : public ImagingTest {
 protected:
  // Measures through real_ so that the expected sizes add no context to those the tests count. A 1
  // x 1 context is enough, as nothing is drawn.
  VOSSIZE Measure(const VOSCHAR* text, float size, uint32_t style = 0) {
    VOSPtr<VGSGraphics> measuring;
    EXPECT_TRUE(real_->CreateGraphics(1, 1, measuring.put()));
    VOSSIZE measured{0, 0};
    measuring->MeasureText(text, L"DejaVu Sans", size, VGS_TEXT_ALIGN_CENTER, style, VGS_TEXT_FLAG_SINGLE_LINE,
                           &measured);
    return measured;
  }
  // A button of no text whose bitmap is exactly `rows` high.
  VOSPtr<VGSBitmapImage> GradientButton(uint32_t rows, VOSCOLOR top, VOSCOLOR bottom) {
    const float lineHeight = Measure(L"", 4).height;
    // With radius 0 the button's height is the line height plus 2 plus the margin, cut to a whole
    // number. The margin makes that sum rows + 0.5: for 10 rows, 10.5, which cuts to 10. The half
    // keeps float rounding from landing just under 10 and losing a row.
    const VOSSIZE margin{40, static_cast<float>(rows) + 0.5f - 2 - lineHeight};
    VOSPtr<VGSBitmapImage> button;
    EXPECT_TRUE(VDKCreateRoundedButtonImage(0, margin, L"", L"DejaVu Sans", 4, 0, top, bottom, 0xFF808080,
                                            0xFF000000, button.put()));
    if (button) {
      EXPECT_EQ(button->GetHeight(), rows);
    }
    return button;
  }
};

TEST_F(ButtonTest, GradientRowsFromTheTopColourTruncatingEachStep) {
  struct Case {
    VOSCOLOR top, bottom;
    uint32_t levels[10];
    const char* picture;
  };
  const Case cases[] = {
      {0xFF000000, 0xFFFFFFFF, {0, 25, 51, 76, 102, 127, 153, 178, 204, 229}, "button-gradient-black-to-white"},
      {0xFFFFFFFF, 0xFF000000, {255, 230, 204, 179, 153, 128, 102, 77, 51, 26}, "button-gradient-white-to-black"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Starts a new recording for each case; the count of two contexts and the index 1 below rely
    // on it.
    vdk_test::RecordingFactory& recording = Record();
    const VOSPtr<VGSBitmapImage> button = GradientButton(10, c.top, c.bottom);
    ASSERT_TRUE(button);
    Picture(button.get(), c.picture);
    ASSERT_EQ(recording.contexts().size(), 2u) << "the measuring context and the drawing one";
    const auto lines = recording.contexts()[1].Named("DrawLines");
    ASSERT_EQ(lines.size(), 10u) << "one line per pixel row";
    for (uint32_t y = 0; y < 10; ++y) {
      const GraphicsCall& line = *lines[y];
      // Multiplying by 0x010101 copies one grey level into the three colour channels: 25 is 0x19
      // and gives 0xFF191919.
      const VOSCOLOR want = 0xFF000000 | c.levels[y] * 0x010101u;
      EXPECT_EQ(line.colour, want) << "row " << y;
      ASSERT_EQ(line.points.size(), 2u);
      EXPECT_EQ(line.points[0].y, static_cast<float>(y));
      EXPECT_EQ(line.points[1].y, static_cast<float>(y));
      EXPECT_EQ(line.size, 1.0f);
      EXPECT_EQ((std::vector<uint32_t>(line.values, line.values + 4)), (std::vector<uint32_t>{0, 2, 2, 2}));
    }
    // The rows inside the body, between the outline's strokes, show the
    // gradient as it was drawn.
    const std::vector<VOSCOLOR> pixels = Pixels(button.get());
    const uint32_t width = button->GetWidth();
    for (uint32_t y = 3; y <= 6; ++y)
      EXPECT_EQ(PixelAt(pixels, width, width / 2, y), 0xFF000000 | c.levels[y] * 0x010101u) << "row " << y;
  }
}

// Equal top and bottom colours lead to a single FillShape instead of a line per row. The size is
// the measured text plus 2, plus the radius 8, plus the margin of 16 or 10, and the label is
// centred in it: its left is (8 + 16) / 2 = 12, its top (8 + 10) / 2 = 9.
TEST_F(ButtonTest, SolidButtonIsOneFillThenTextThenOutline) {
  vdk_test::RecordingFactory& recording = Record();
  const VOSSIZE margin{16, 10};
  VOSPtr<VGSBitmapImage> button;
  ASSERT_TRUE(VDKCreateRoundedButtonImage(8, margin, L"Install", L"DejaVu Sans", 14, VGS_TEXT_STYLE_BOLD,
                                          0xFF2A7BE4, 0xFF2A7BE4, 0xFF123A6E, 0xFFFFFFFF, button.put()));
  Picture(button.get(), "button-solid");
  ASSERT_EQ(recording.contexts().size(), 2u);
  const std::vector<GraphicsCall>& measuring = recording.contexts()[0].calls;
  ASSERT_EQ(measuring.size(), 1u);
  EXPECT_EQ(measuring[0].name, "MeasureText");
  // MeasureText records alignment, style, flags, while DrawText further down records the style
  // first, so the two lists cannot be compared as they stand.
  EXPECT_EQ((std::vector<uint32_t>(measuring[0].values, measuring[0].values + 3)),
            (std::vector<uint32_t>{6, VGS_TEXT_STYLE_BOLD, 0x10}));
  const VOSSIZE text = Measure(L"Install", 14, VGS_TEXT_STYLE_BOLD);
  std::vector<std::string> order;
  for (const GraphicsCall& call : recording.contexts()[1].calls) order.push_back(call.name);
  EXPECT_EQ(order, (std::vector<std::string>{"SaveState", "FillShape", "RestoreState", "SetSmoothing", "DrawText",
                                             "DrawShape"}));
  const ContextRecord& drawing = recording.contexts()[1];
  const GraphicsCall& label = *drawing.Named("DrawText")[0];
  // The bitmap has whole pixels, so the fraction of the measured text is cut off here; the label's
  // rectangle keeps it.
  EXPECT_EQ(button->GetWidth(), static_cast<uint32_t>(text.width + 2 + 8 + 16));
  EXPECT_EQ(button->GetHeight(), static_cast<uint32_t>(text.height + 2 + 8 + 10));
  EXPECT_FLOAT_EQ(label.rect.right - label.rect.left, text.width + 2) << "the measured text plus 2";
  EXPECT_FLOAT_EQ(label.rect.bottom - label.rect.top, text.height + 2);
  EXPECT_EQ(label.rect.left, 12.0f);
  EXPECT_EQ(label.rect.top, 9.0f);
  EXPECT_EQ((std::vector<uint32_t>(label.values, label.values + 3)), (std::vector<uint32_t>{VGS_TEXT_STYLE_BOLD, 6, 0x10}));
  const GraphicsCall& outline = *drawing.Named("DrawShape")[0];
  EXPECT_EQ(outline.size, 2.0f);
  EXPECT_EQ((std::vector<uint32_t>(outline.values, outline.values + 3)), (std::vector<uint32_t>{0, 2, 0}));

  const std::vector<VOSCOLOR> pixels = Pixels(button.get());
  const uint32_t bw = button->GetWidth();
  EXPECT_EQ(PixelAt(pixels, bw, 0, 0), 0u) << "outside the rounded corner";
  // Column 5 lies left of the label, which starts at 12, so no glyph can change the colour read.
  EXPECT_EQ(PixelAt(pixels, bw, 5, button->GetHeight() / 2), 0xFF2A7BE4u) << "the body's fill";
  EXPECT_EQ(PixelAt(pixels, bw, bw / 2, 2), 0xFF123A6Eu) << "the outline";
}

// Contexts are counted from 1: the first measures the text, the second draws. Losing either must
// return false and leave the output empty.
TEST_F(ButtonTest, FailsWithoutItsMeasuringOrDrawingContext) {
  for (const int refused : {1, 2}) {
    SCOPED_TRACE(refused);
    Record().refuseContext = refused;
    VOSPtr<VGSBitmapImage> button;
    EXPECT_FALSE(VDKCreateRoundedButtonImage(4, {4, 4}, L"x", L"DejaVu Sans", 12, 0, 0xFF000000, 0xFF000000,
                                             0xFF000000, 0xFF000000, button.put()));
    EXPECT_FALSE(button);
  }
}

// ---------------------------------------------------------------------------

class CompositeTest : public ImagingTest {
 protected:
  // The host flag under which the caption is drawn smoothed in its colour.
  CompositeTest() { settings_.systemFlags = 0x100000; }
  // The image is made once the base fixture is ready, and TearDown lets go of it before the base
  // is taken down.
  void SetUp() override {
    ImagingTest::SetUp();
    image_ = Solid(32, 32, 0xFF20A040);
  }
  void TearDown() override {
    image_.reset();
    ImagingTest::TearDown();
  }
  // Composes through recording contexts in which every line measures 20 x 10.
  VOSPtr<VGSBitmapImage> Compose(const VGSBitmapImage* image, const VOSCHAR* caption, unsigned long flags,
                                 unsigned long width = kVDKAutomaticSize, unsigned long height = kVDKAutomaticSize) {
    // Fixed line sizes make the expected rectangles plain arithmetic, independent of the font. The
    // measurer belongs to the recording just started, so it has to be set again on each call.
    Record().measurer = [](const std::wstring&, float) { return VOSSIZE{20, 10}; };
    VOSPtr<VGSBitmapImage> result;
    EXPECT_TRUE(VDKCreateCompositeBitmap(image, caption, L"DejaVu Sans", 9, 0xFF000000, flags, width, height,
                                         result.put()));
    return result;
  }
  // The composite is drawn in the last context made, after those for measuring and for a scaled
  // copy. Call it only once something has been composed, as back() needs a non-empty list.
  const ContextRecord& Render() const { return recording_->contexts().back(); }
  std::vector<VOSRECT> LineRects() const {
    std::vector<VOSRECT> rects;
    for (const GraphicsCall* call : Render().Named("DrawText")) rects.push_back(call->rect);
    return rects;
  }
  // The image is the last DrawImage, because a caption mask is drawn with DrawImage before it.
  // ASSERT cannot be used in a function that returns a value, so a missing image is reported and
  // an empty rectangle handed back.
  VOSRECT ImageRect() const {
    const auto images = Render().Named("DrawImage");
    EXPECT_FALSE(images.empty());
    return images.empty() ? VOSRECT{} : images.back()->rect;
  }
  VOSPtr<VGSBitmapImage> image_;
};

// The numbers follow from a 32 x 32 image, a 20 x 10 line and gaps of 5. Beside the image: 5 + 32
// + 5 + 20 + 5 = 67 wide, 5 + 32 + 5 = 42 high, line top (42 - 10) / 2 = 16. Below it: 5 + 32 + 10
// + 5 = 52 high, with the line centred between the image's edge at 37 and the bottom at 52, so
// from 39.5 to 49.5.
TEST_F(CompositeTest, FourPositionsOfTheWorkedExample) {
  struct Case {
    unsigned long flags;
    uint32_t width, height;
    VOSRECT image, line;
    const char* note;
  };
  const Case cases[] = {
      {0, 67, 42, {5, 5, 37, 37}, {42, 16, 62, 26}, "right"},
      {0x10, 67, 42, {5, 5, 37, 37}, {42, 16, 62, 26}, "right, spread has no effect on one line"},
      {1, 67, 42, {30, 5, 62, 37}, {5, 16, 25, 26}, "left"},
      {3, 67, 42, {30, 5, 62, 37}, {5, 16, 25, 26}, "3 acts as 1"},
      {2, 42, 52, {5, 5, 37, 37}, {5, 39.5f, 37, 49.5f}, "below"},
      {4, 42, 52, {5, 15, 37, 47}, {5, 2.5f, 37, 12.5f}, "above"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const VOSPtr<VGSBitmapImage> result = Compose(image_.get(), L"Line", c.flags);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetWidth(), c.width);
    EXPECT_EQ(result->GetHeight(), c.height);
    EXPECT_EQ(Render().width, c.width);
    ASSERT_EQ(LineRects().size(), 1u);
    ExpectRect(LineRects()[0], c.line, "line");
    ExpectRect(ImageRect(), c.image, "image");
    const GraphicsCall& text = *Render().Named("DrawText")[0];
    EXPECT_EQ((std::vector<uint32_t>(text.values, text.values + 3)), (std::vector<uint32_t>{0, 6, 0x12}));
    const GraphicsCall& measure = *recording_->contexts()[0].Named("MeasureText")[0];
    EXPECT_EQ(recording_->contexts()[0].width, 1000u);
    EXPECT_EQ(recording_->contexts()[0].height, 50u);
    EXPECT_EQ((std::vector<uint32_t>(measure.values, measure.values + 3)), (std::vector<uint32_t>{0, 2, 0x12}));
  }
}

// The free height is shared out between the lines. Below: the area runs from 37 to 140 - 5 = 135,
// 98 high; three lines of 10 leave 68, so the two gaps are 34 each and the tops 37, 81 and 125. To
// the right the area runs from 5 to 135, which leaves 100 and gaps of 50.
TEST_F(CompositeTest, SpreadLinesFillTheirAreaEvenly) {
  struct Case {
    unsigned long flags;
    float first, gap, left, right;
    VOSRECT image;
    const char* note;
  };
  const Case cases[] = {
      {0x12, 37, 34, 5, 95, {34, 5, 66, 37}, "below: from the image's edge to 5 from the bottom"},
      {0x14, 5, 34, 5, 95, {34, 103, 66, 135}, "above: from 5 to the image's edge"},
      {0x10, 5, 50, 42, 95, {5, 54, 37, 86}, "right: from 5 to 5 from the bottom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const VOSPtr<VGSBitmapImage> result = Compose(image_.get(), L"one\ntwo\nthree\n", c.flags, 100, 140);
    ASSERT_TRUE(result);
    const std::vector<VOSRECT> lines = LineRects();
    ASSERT_EQ(lines.size(), 3u) << "a final line feed adds no line";
    for (size_t i = 0; i < 3; ++i) {
      const float top = c.first + static_cast<float>(i) * (10 + c.gap);
      ExpectRect(lines[i], {c.left, top, c.right, top + 10}, "line");
    }
    ExpectRect(ImageRect(), c.image, "image");
  }
}

// Margins of 5 leave 90 x 90. The 400 x 200 image is scaled by 90 / 400 = 0.225 to 90 x 45 and
// fills rows 5 to 50; the line is centred in the rest, (50 + 100 - 10) / 2 = 70. The 50 x 50 image
// fits already and is not enlarged.
TEST_F(CompositeTest, GivenSizeScalesALargeImageDown) {
  const VOSPtr<VGSBitmapImage> large = Solid(400, 200, 0xFF336699);
  const VOSPtr<VGSBitmapImage> result = Compose(large.get(), L"Caption", 2, 100, 100);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetWidth(), 100u);
  bool copied = false;
  // The copy is looked for by its size, so the test does not depend on how many contexts were made
  // before it.
  for (const ContextRecord& context : recording_->contexts()) copied |= context.width == 90 && context.height == 45;
  EXPECT_TRUE(copied) << "a 90 x 45 copy was made";
  ExpectRect(ImageRect(), {5, 5, 95, 50}, "the copy, centred");
  ASSERT_EQ(LineRects().size(), 1u);
  ExpectRect(LineRects()[0], {5, 70, 95, 80}, "the line below it");
  EXPECT_EQ(PixelAt(Pixels(result.get()), 100, 50, 27), 0xFF336699u);

  const VOSPtr<VGSBitmapImage> small = Solid(50, 50, 0xFF336699);
  ASSERT_TRUE(Compose(small.get(), L"Caption", 2, 100, 100));
  // Compose started a new recording after the small image was made, so a context 50 wide could
  // only come from a needless copy.
  for (const ContextRecord& context : recording_->contexts()) EXPECT_NE(context.width, 50u) << "nothing scaled";
  ExpectRect(ImageRect(), {25, 5, 75, 55}, "drawn as it is");
}

// With neither image nor caption just the two margins of 5 remain, hence 10 x 10. A given size
// below that is refused: 9 is one short, and 0 counts as a given size, not as a request for the
// automatic one.
TEST_F(CompositeTest, EdgeSizes) {
  VOSPtr<VGSBitmapImage> result = Compose(nullptr, nullptr, 0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetWidth(), 10u);
  EXPECT_EQ(result->GetHeight(), 10u);

  for (const auto& size : {std::pair<unsigned long, unsigned long>{9, 100}, {100, 0}, {0, 0}}) {
    Record();
    VOSPtr<VGSBitmapImage> refused;
    EXPECT_FALSE(VDKCreateCompositeBitmap(image_.get(), L"x", L"DejaVu Sans", 9, 0xFF000000, 0, size.first,
                                          size.second, refused.put()));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(recording_->contexts().empty()) << "refused before anything is made";
  }
}

// A failed copy does not fail the composition: the caption is still drawn and the result is true.
// The function is called directly because Compose would start a new recording and lose
// refuseContext.
TEST_F(CompositeTest, ImageWhoseCopyCannotBeMadeIsLeftOut) {
  const VOSPtr<VGSBitmapImage> large = Solid(400, 200, 0xFF336699);
  vdk_test::RecordingFactory& recording = Record();
  recording.refuseContext = 2;  // after the one line's measuring context: the copy's
  VOSPtr<VGSBitmapImage> result;
  ASSERT_TRUE(VDKCreateCompositeBitmap(large.get(), L"Caption only", L"DejaVu Sans", 12, 0xFF000000, 2, 100, 100,
                                       result.put()));
  EXPECT_TRUE(Render().Named("DrawImage").empty());
  EXPECT_EQ(Render().Named("DrawText").size(), 1u);
  Picture(result.get(), "composite-copy-refused-caption-only");
}

class MaskTest : public CompositeTest {
 protected:
  // Runs after the CompositeTest constructor, so 0 replaces the host flag set there, still before
  // SetUp.
  MaskTest() { settings_.systemFlags = 0; }
};

// Without the host flag the caption is drawn on white in a context of its own, then turned into
// black with an alpha of 255 minus the brightness: white gives 0, red, averaging 255 / 3 = 85,
// gives 170. The last context takes this mask first and the image after it.
TEST_F(MaskTest, SystemFlagsZeroTurnTheCaptionIntoABlackMask) {
  Record();
  VOSPtr<VGSBitmapImage> result;
  ASSERT_TRUE(VDKCreateCompositeBitmap(image_.get(), L"Mask\nline two", L"DejaVu Sans", 14, 0xFFFF0000, 2,
                                       kVDKAutomaticSize, kVDKAutomaticSize, result.put()));
  Picture(result.get(), "composite-mask-flags-0");
  const auto& contexts = recording_->contexts();
  ASSERT_GE(contexts.size(), 2u);
  // Counted from the end, so the number of measuring contexts does not matter; the size check
  // above keeps the subtraction from wrapping round.
  const ContextRecord& first = contexts[contexts.size() - 2];
  ASSERT_FALSE(first.calls.empty());
  EXPECT_EQ(first.calls[0].name, "FillRect");
  EXPECT_EQ(first.calls[0].colour, 0xFFFFFFFFu);
  EXPECT_TRUE(first.Named("SetSmoothing").empty());
  EXPECT_EQ(Render().calls[0].name, "DrawImage") << "the mask first, over the new context";
  const VOSRECT picture = ImageRect();
  const std::vector<VOSCOLOR> pixels = Pixels(result.get());
  const uint32_t w = result->GetWidth();
  bool opaque = false;
  for (uint32_t y = 0; y < result->GetHeight(); ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const VOSCOLOR p = PixelAt(pixels, w, x, y);
      const bool inImage = x >= picture.left && x < picture.right && y >= picture.top && y < picture.bottom;
      if (inImage) continue;
      EXPECT_EQ(p & 0xFFFFFF, 0u) << "black, whatever the caption's colour: " << x << "," << y;
      // One dark pixel will do, since partly covered ones at the glyph edges stay lighter. 0xA0 is
      // 160, a little under the 170 of full cover.
      opaque |= (p >> 24) >= 0xA0;  // red text: 255 - 85 = 170 at its darkest
    }
  EXPECT_TRUE(opaque) << "the caption shows in the mask";
  EXPECT_EQ(PixelAt(pixels, w, 0, 0), 0u) << "white became transparent";
}

// Unlike a scaled copy, the mask cannot be left out: losing its context fails the whole
// composition, although the render context was already made.
TEST_F(MaskTest, FailsWhenTheMaskContextCannotBeMade) {
  Record().refuseContext = 3;  // one line measured, the render context, then the mask's
  VOSPtr<VGSBitmapImage> result;
  EXPECT_FALSE(VDKCreateCompositeBitmap(image_.get(), L"x", L"DejaVu Sans", 12, 0xFF000000, 0, kVDKAutomaticSize,
                                        kVDKAutomaticSize, result.put()));
  EXPECT_FALSE(result);
}

TEST_F(CompositeTest, SmoothedColourTextUnderTheHostFlag) {
  Record();
  VOSPtr<VGSBitmapImage> result;
  ASSERT_TRUE(VDKCreateCompositeBitmap(image_.get(), L"Colour\nline two", L"DejaVu Sans", 24, 0xFFC02020, 0,
                                       kVDKAutomaticSize, kVDKAutomaticSize, result.put()));
  Picture(result.get(), "composite-colour-flags-100000");
  EXPECT_TRUE(Render().Named("FillRect").empty());
  ASSERT_FALSE(Render().Named("SetSmoothing").empty());
  EXPECT_TRUE(Render().Named("SetSmoothing")[0]->flag);
  bool red = false;
  // Smoothed glyph edges are blended, so the exact colour appears just where a glyph covers a
  // pixel fully.
  for (const VOSCOLOR p : Pixels(result.get())) red |= p == 0xFFC02020;
  EXPECT_TRUE(red) << "the caption keeps its colour";
}

}  // namespace

namespace {

using FormattedTextDrawingTest = vdk_test::ImagingTest;

// The font size is searched upwards from 1 in steps of 1 until the line no longer fits the 44 - 4
// = 40 rows. The last measurement is the one that failed, so with n measurements the chosen size
// is n - 1.
TEST_F(FormattedTextDrawingTest, FittedSizeFillsTheHeightInDarkGrey) {
  VOSPtr<VGSGraphics> canvas;
  ASSERT_TRUE(real_->CreateGraphics(320, 48, canvas.put()));
  // The white ground is painted before recording starts, so the one context recorded is the
  // measuring one.
  canvas->FillRect({0, 0, 320, 48}, 0xFFFFFFFF);
  vdk_test::RecordingFactory& recording = Record();
  VDKDrawFormattedText(canvas.get(), 0, VGS_TEXT_FLAG_SINGLE_LINE, L"Fitted", {0, 4, 320, 44});
  VGSBitmapImage* drawn = nullptr;
  ASSERT_TRUE(canvas->GetImage(&drawn));
  Picture(drawn, "formatted-text-fitted-40-high");

  ASSERT_EQ(recording.contexts().size(), 1u);
  const auto measures = recording.contexts()[0].Named("MeasureText");
  ASSERT_FALSE(measures.empty());
  const float chosen = static_cast<float>(measures.size() - 1);
  // The next size no longer fits the 40 rows; the chosen one does.
  VOSPtr<VGSGraphics> measuring;
  ASSERT_TRUE(real_->CreateGraphics(1, 1, measuring.put()));
  VOSSIZE size{}, next{};
  measuring->MeasureText(L"Fitted", L"DejaVu Sans", chosen, 6, 1, 0x10, &size);
  measuring->MeasureText(L"Fitted", L"DejaVu Sans", chosen + 1, 6, 1, 0x10, &next);
  // The limit is strict: a line exactly 40 high already counts as too large.
  EXPECT_LT(size.height, 40.0f);
  EXPECT_GE(next.height, 40.0f);
  bool darkGrey = false;
  for (const VOSCOLOR p : Pixels(drawn)) darkGrey |= p == 0xFF212121;
  EXPECT_TRUE(darkGrey);
}

}  // namespace
