// Rounded-rectangle polygons and rounded button bitmaps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/imaging/VDKGraphicsButtons.h"
#include "vdklib/imaging/internal/VDKGraphicsSupport.h"

namespace {

constexpr int kArcPoints = 150;
constexpr int kCorners = 4;
// pi / 300 (0.6 degrees) as the single-precision value the arcs step by.
constexpr float kArcStep = 0.010471975f;

// Margins of the button body inside its bitmap, and its outline's width.
constexpr float kBodyInset = 2.0f;
constexpr float kOutlineWidth = 2.0f;

// The 150 offsets (r cos a, r sin a) for a = 0, -s, -2s, ..., the angle
// accumulated by single-precision additions of -s.
std::vector<VOSPOINT> ArcOffsets(float radius) {
  std::vector<VOSPOINT> offsets;
  offsets.reserve(kArcPoints);
  float angle = 0.0f;
  for (int i = 0; i < kArcPoints; ++i) {
    offsets.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    angle += -kArcStep;
  }
  return offsets;
}

// The top, bottom and step colour of one gradient row: each channel is the
// top one plus trunc((difference x row) / rows) in single precision, added
// as an 8-bit value; always opaque.
VOSCOLOR GradientRow(VOSCOLOR top, VOSCOLOR bottom, uint32_t row, uint32_t rows) {
  VOSCOLOR colour = 0xFF000000;
  for (const int shift : {16, 8, 0}) {
    const int from = static_cast<int>((top >> shift) & 0xFF);
    const int to = static_cast<int>((bottom >> shift) & 0xFF);
    const float step = (static_cast<float>(to - from) * static_cast<float>(row)) / static_cast<float>(rows);
    const auto channel = static_cast<uint8_t>(from + static_cast<int>(step));
    colour |= static_cast<VOSCOLOR>(channel) << shift;
  }
  return colour;
}

// Fills the body with one colour, or with one line per pixel row clipped to it.
void PaintBody(VGSGraphics* graphics, const VOSPolygonShape* body, float width, uint32_t rows,
               VOSCOLOR top, VOSCOLOR bottom) {
  graphics->SaveState();
  if (top == bottom) {
    graphics->FillShape(body, top);
  } else {
    graphics->SetClip(body, VGS_CLIP_INTERSECT);
    for (uint32_t y = 0; y < rows; ++y) {
      const float row = static_cast<float>(y);
      const VOSPOINT line[2] = {{0.0f, row}, {width, row}};
      graphics->DrawLines(line, 2, GradientRow(top, bottom, y, rows), 1.0f, VGS_LINE_DASH_SOLID,
                          VGS_LINE_CAP_SQUARE, VGS_LINE_CAP_SQUARE, VGS_LINE_JOIN_BEVEL);
    }
  }
  graphics->RestoreState();
}

}  // namespace

bool CreateRoundedRectPolygon(VDKRect rect, float radius, VOSPolygonShape** shape) {
  *shape = nullptr;
  const float wanted = std::fabs(radius);
  const float r = std::min(std::min(rect.Width(), rect.Height()) * 0.5f, wanted);
  const float left = rect.left + r;
  const float top = rect.top + r;
  const float right = rect.right - r;
  const float bottom = rect.bottom - r;

  const std::vector<VOSPOINT> arc = ArcOffsets(r);
  std::vector<VOSPOINT> points;
  points.reserve(kArcPoints * kCorners);
  for (const VOSPOINT& o : arc) points.push_back({right + o.x, top + o.y});     // top right
  for (const VOSPOINT& o : arc) points.push_back({left + o.y, top - o.x});      // top left
  for (const VOSPOINT& o : arc) points.push_back({left - o.x, bottom - o.y});   // bottom left
  for (const VOSPOINT& o : arc) points.push_back({right - o.y, bottom + o.x});  // bottom right
  g_oGeometryFactory->CreatePolygonShape(points.data(), static_cast<uint32_t>(points.size()),
                                         VOS_POLYGON_CLOSED, shape);
  return *shape != nullptr;
}

bool VDKCreateRoundedButtonImage(float radius, VOSSIZE margin, const VOSCHAR* text,
                                 const VOSCHAR* font, float fontSize, unsigned long style,
                                 VOSCOLOR fillTop, VOSCOLOR fillBottom, VOSCOLOR outline,
                                 VOSCOLOR textColour, VGSBitmapImage** result) {
  *result = nullptr;
  const auto textStyle = static_cast<uint32_t>(style);
  const VOSPtr<VGSGraphics> measuring = VDKCreateGraphics(1, 1);
  if (!measuring) return false;
  VOSSIZE measured{0.0f, 0.0f};
  measuring->MeasureText(text, font, fontSize, VGS_TEXT_ALIGN_CENTER, textStyle,
                         VGS_TEXT_FLAG_SINGLE_LINE, &measured);

  const float width = measured.width + (kBodyInset + radius + margin.width);
  const float height = measured.height + (kBodyInset + radius + margin.height);
  const uint32_t rows = VDKTruncateToPixels(height);
  VOSPtr<VGSBitmapImage> bitmap;
  g_oGraphicsFactory->CreateBitmapImage(VDKTruncateToPixels(width), rows, nullptr, bitmap.put());
  if (!bitmap) return false;
  VOSPtr<VGSGraphics> graphics;
  g_oGraphicsFactory->CreateImageGraphics(bitmap.get(), graphics.put());
  VOSPtr<VOSPolygonShape> body;
  const VDKRect bodyRect(kBodyInset, kBodyInset, width - kBodyInset, height - kBodyInset);
  if (!graphics || !CreateRoundedRectPolygon(bodyRect, radius, body.put())) return false;

  PaintBody(graphics.get(), body.get(), width, rows, fillTop, fillBottom);
  graphics->SetSmoothing(true);
  const float insetX = (margin.width + radius) * 0.5f;
  const float insetY = (margin.height + radius) * 0.5f;
  graphics->DrawText(text, VOSRECT{insetX, insetY, width - insetX, height - insetY}, font, fontSize,
                     textStyle, VGS_TEXT_ALIGN_CENTER, VGS_TEXT_FLAG_SINGLE_LINE, textColour);
  graphics->DrawShape(body.get(), outline, kOutlineWidth, VGS_LINE_DASH_SOLID, VGS_LINE_JOIN_BEVEL,
                      VGS_LINE_CAP_BUTT);
  *result = bitmap.detach();
  return true;
}
