// Composite bitmaps of an image and a caption, and text drawn at the largest
// size that fits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/core/VDKObject.h"
#include "vdklib/core/VDKServices.h"
#include "vdklib/imaging/VDKGraphicsComposite.h"
#include "vdklib/imaging/VDKGraphicsTransforms.h"
#include "vdklib/imaging/internal/VDKGraphicsSupport.h"
#include "vdklib/imaging/internal/VDKPixelBuffer.h"

namespace {

using TextLines = VDKArray<VGS_GRAPHICS_TEXT_INFO>;

constexpr float kEdge = 5.0f;            // from the bitmap's edges, and between image and caption
constexpr unsigned long kBorders = 10;   // both edges of one axis
constexpr uint32_t kMeasureWidth = 1000;  // the context each caption line is measured in
constexpr uint32_t kMeasureHeight = 50;
constexpr VOSCOLOR kOpaqueWhite = 0xFFFFFFFF;
// The system flags under which the caption becomes a black mask, and under
// which it is drawn smoothed in its colour.
constexpr uint32_t kMaskSystem = 0;
constexpr uint32_t kSmoothSystem = 0x100000;

enum class Position { Right, Left, Below, Above };

Position PositionOf(unsigned long flags) {
  if (flags & kVDKCaptionLeft) return Position::Left;
  if (flags & kVDKCaptionBelow) return Position::Below;
  if (flags & kVDKCaptionAbove) return Position::Above;
  return Position::Right;
}

// A measured size rounded up to whole pixels (never below 0).
unsigned long CeilToPixels(float size) { return VDKTruncateToPixels(std::ceil(size)); }

struct Caption {
  TextLines lines;
  uint32_t count = 0;
  float totalHeight = 0.0f;  // T: the sum of the lines' heights
  float widest = 0.0f;
  unsigned long widestCeil = 0;        // the largest ceil(width)
  unsigned long sumOfHeightCeils = 0;  // the sum of every ceil(height)
};

VOSSIZE MeasureLine(const VDKString& line, const VOSCHAR* font, float fontSize) {
  VOSSIZE size{0.0f, 0.0f};
  const VOSPtr<VGSGraphics> measuring = VDKCreateGraphics(kMeasureWidth, kMeasureHeight);
  if (measuring)
    measuring->MeasureText(line.GetCharArray(), font, fontSize, VGS_TEXT_ALIGN_LEFT,
                           VGS_TEXT_STYLE_UNDERLINE, VGS_TEXT_FLAG_SINGLE_LINE | VGS_TEXT_FLAG_ELLIPSIS,
                           &size);
  return size;
}

void AddLine(Caption& caption, std::wstring_view text, const VOSCHAR* font, float fontSize) {
  const VDKString line(std::wstring(text).c_str());
  const VOSSIZE size = MeasureLine(line, font, fontSize);
  caption.lines.Add(VGS_GRAPHICS_TEXT_INFO{line, size, VOSRECT{0.0f, 0.0f, 0.0f, 0.0f}});
  ++caption.count;
  caption.totalHeight += size.height;
  caption.widest = std::max(caption.widest, size.width);
  caption.widestCeil = std::max(caption.widestCeil, CeilToPixels(size.width));
  caption.sumOfHeightCeils += CeilToPixels(size.height);
}

// Splits at every line feed; a line feed at the very end adds no empty line.
void SplitCaption(Caption& caption, const VOSCHAR* text, const VOSCHAR* font, float fontSize) {
  std::wstring_view rest(text ? text : L"");
  while (!rest.empty()) {
    const size_t feed = rest.find(L'\n');
    AddLine(caption, rest.substr(0, feed), font, fontSize);
    rest = feed == std::wstring_view::npos ? std::wstring_view() : rest.substr(feed + 1);
  }
  caption.lines.GetArray();  // the array exists even without lines
}

struct Layout {
  unsigned long width = 0;
  unsigned long height = 0;
  VOSPtr<VGSBitmapImage> sized;          // the scaled copy, when one was made
  const VGSBitmapImage* image = nullptr;  // what is drawn: the image, its copy or nothing
  float imageWidth = 0.0f;
  float imageHeight = 0.0f;
  float imageLeft = 0.0f;
  float imageTop = 0.0f;
};

void SetImage(Layout& layout, const VGSBitmapImage* image) {
  layout.image = image;
  layout.imageWidth = image ? static_cast<float>(image->GetWidth()) : 0.0f;
  layout.imageHeight = image ? static_cast<float>(image->GetHeight()) : 0.0f;
}

void AutomaticSize(Layout& layout, const Caption& caption, Position position) {
  const auto iw = static_cast<unsigned long>(layout.imageWidth);
  const auto ih = static_cast<unsigned long>(layout.imageHeight);
  if (position == Position::Above || position == Position::Below) {
    layout.width = std::max(iw, caption.widestCeil);
    layout.height = ih + caption.sumOfHeightCeils;
  } else {
    layout.width = iw + CeilToPixels(caption.widest) + (iw != 0 ? 5 : 0);
    layout.height = std::max(ih, CeilToPixels(caption.totalHeight));
  }
  layout.width += kBorders;
  layout.height += kBorders;
}

// Scales an image too large for the given size down to fit inside the
// borders. Without a copy (an image with no rows or columns, or a failed
// copy) the caption is laid out and drawn alone.
void FitImageToGivenSize(Layout& layout) {
  if (!layout.image) return;
  const unsigned long room = layout.width - kBorders;
  const unsigned long roomHeight = layout.height - kBorders;
  const uint32_t iw = layout.image->GetWidth();
  const uint32_t ih = layout.image->GetHeight();
  if (iw <= room && ih <= roomHeight) return;
  if (iw != 0 && ih != 0) {
    const float scale = std::min(std::min(static_cast<float>(room) / static_cast<float>(iw),
                                          static_cast<float>(roomHeight) / static_cast<float>(ih)),
                                 1.0f);
    const VOSSIZE size{scale * static_cast<float>(iw), scale * static_cast<float>(ih)};
    VDKCreateSizedImage(layout.image, size, layout.sized.put());
  }
  SetImage(layout, layout.sized.get());
}

// Where each line goes, written back into its element.
void PlaceLines(Caption& caption, float left, float right, float y, float gap) {
  for (uint32_t i = 0; i < caption.count; ++i) {
    VGS_GRAPHICS_TEXT_INFO line = caption.lines[i];
    line.rect = VOSRECT{left, y, right, y + line.size.height};
    y = y + line.size.height + gap;
    caption.lines.SetAt(i, line);
  }
}

void LayOutStacked(Layout& layout, Caption& caption, Position position, bool spread) {
  const auto width = static_cast<float>(layout.width);
  const auto height = static_cast<float>(layout.height);
  const float iw = layout.imageWidth;
  const float ih = layout.imageHeight;
  layout.imageLeft = (width - iw) * 0.5f;
  const float free = (height - ih) - caption.totalHeight;
  const float start = spread ? 0.0f : (free - 5.0f) * 0.5f;
  const float gap = spread ? (free - 10.0f) / static_cast<float>(caption.count - 1) : 0.0f;
  float y;
  if (position == Position::Below) {
    layout.imageTop = kEdge;
    y = start + ih + kEdge;
  } else {
    layout.imageTop = height - kEdge - ih;
    y = spread ? kEdge : start;
  }
  PlaceLines(caption, kEdge, width - kEdge, y, gap);
}

void LayOutSideBySide(Layout& layout, Caption& caption, Position position, bool spread) {
  const auto width = static_cast<float>(layout.width);
  const auto height = static_cast<float>(layout.height);
  const float iw = layout.imageWidth;
  const float ih = layout.imageHeight;
  layout.imageTop = (height - ih) * 0.5f;
  const float free = height - caption.totalHeight;
  const float y = spread ? kEdge : free * 0.5f;
  const float gap = spread ? (free - 10.0f) / static_cast<float>(caption.count - 1) : 0.0f;
  const float apart = layout.image ? 2.0f * kEdge : kEdge;  // image to caption, or the edge alone
  if (position == Position::Right) {
    layout.imageLeft = kEdge;
    PlaceLines(caption, iw + apart, width - kEdge, y, gap);
  } else {
    layout.imageLeft = width - kEdge - iw;
    PlaceLines(caption, kEdge, width - apart - iw, y, gap);
  }
}

// The rendering on white turned into a black mask: alpha 255 - the
// average of red, green and blue. Null when it cannot be made.
VOSPtr<VGSBitmapImage> MaskOf(VGSGraphics* rendered, uint32_t width, uint32_t height) {
  VOSPtr<VGSBitmapImage> mask;
  VGSBitmapImage* bitmap = nullptr;  // lent by the context
  if (!rendered->GetImage(&bitmap) || !bitmap) return mask;
  VDKPixelBuffer pixels(size_t{width} * height);
  if (pixels.empty() || !bitmap->GetPixels(pixels.data())) return mask;
  VOSCOLOR* words = pixels.data();
  for (size_t i = 0; i < pixels.size(); ++i) {
    const VOSCOLOR p = words[i];
    const uint32_t average = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    words[i] = (255 - average) << 24;
  }
  g_oGraphicsFactory->CreateBitmapImage(width, height, words, mask.put());
  return mask;
}

bool Render(const Layout& layout, const Caption& caption, const VOSCHAR* font, float fontSize,
            VOSCOLOR textColour, VGSBitmapImage** result) {
  const auto width = static_cast<uint32_t>(layout.width);
  const auto height = static_cast<uint32_t>(layout.height);
  VOSPtr<VGSGraphics> graphics = VDKCreateGraphics(width, height);
  if (!graphics) return false;
  const uint32_t system = g_oSystem->GetFlags();
  if (system == kMaskSystem)
    graphics->FillRect(VOSRECT{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, kOpaqueWhite);
  if (system == kSmoothSystem) graphics->SetSmoothing(true);
  for (uint32_t i = 0; i < caption.count; ++i) {
    const VGS_GRAPHICS_TEXT_INFO line = caption.lines[i];
    graphics->DrawText(line.text.GetCharArray(), line.rect, font, fontSize, VGS_TEXT_STYLE_PLAIN,
                       VGS_TEXT_ALIGN_CENTER, VGS_TEXT_FLAG_SINGLE_LINE | VGS_TEXT_FLAG_ELLIPSIS,
                       textColour);
  }
  if (system == kMaskSystem) {
    const VOSPtr<VGSBitmapImage> mask = MaskOf(graphics.get(), width, height);
    graphics.reset();
    if (mask) graphics = VDKCreateGraphics(width, height);
    if (!graphics) return false;
    graphics->DrawImage(mask.get(), VOSRECT{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
  }
  if (layout.image) {
    const float left = VDKRoundFloat(layout.imageLeft);
    const float top = VDKRoundFloat(layout.imageTop);
    graphics->DrawImage(layout.image,
                        VOSRECT{left, top, left + layout.imageWidth, top + layout.imageHeight});
  }
  return VDKCopyContextBitmap(graphics.get(), result);
}

}  // namespace

bool VDKCreateCompositeBitmap(const VGSBitmapImage* image, const VOSCHAR* caption,
                              const VOSCHAR* font, float fontSize, VOSCOLOR textColour,
                              unsigned long flags, unsigned long width, unsigned long height,
                              VGSBitmapImage** result) {
  *result = nullptr;
  const bool automatic = width == kVDKAutomaticSize && height == kVDKAutomaticSize;
  // Below 10 the room inside the borders would be negative; past 32 bits no
  // bitmap can be asked for.
  if (!automatic && (width < kBorders || height < kBorders || width > UINT32_MAX || height > UINT32_MAX))
    return false;

  Caption lines;
  SplitCaption(lines, caption, font, fontSize);
  const Position position = PositionOf(flags);
  const bool spread = lines.count != 1 && (flags & kVDKCaptionSpread);

  Layout layout;
  SetImage(layout, image);
  if (automatic) {
    AutomaticSize(layout, lines, position);
  } else {
    layout.width = width;
    layout.height = height;
    FitImageToGivenSize(layout);
  }
  if (position == Position::Above || position == Position::Below)
    LayOutStacked(layout, lines, position, spread);
  else
    LayOutSideBySide(layout, lines, position, spread);
  if (layout.width > UINT32_MAX || layout.height > UINT32_MAX) return false;
  return Render(layout, lines, font, fontSize, textColour, result);
}

// ---------------------------------------------------------------------------

namespace {

constexpr int kLargestFittedSize = 72;
constexpr VOSCOLOR kFormattedTextColour = 0xFF212121;

// The largest whole size up to 72 whose next size no longer fits the height.
float FittedSize(VGSGraphics* measuring, const VOSCHAR* text, float height) {
  int size = 0;
  while (size < kLargestFittedSize) {
    VOSSIZE measured{0.0f, 0.0f};
    measuring->MeasureText(text, VDKGetDefaultFont().GetCharArray(), static_cast<float>(size + 1),
                           VGS_TEXT_ALIGN_CENTER, VGS_TEXT_STYLE_BOLD, VGS_TEXT_FLAG_SINGLE_LINE,
                           &measured);
    if (!(measured.height < height)) break;
    ++size;
  }
  return static_cast<float>(size);
}

}  // namespace

void VDKDrawFormattedText(VGSGraphics* graphics, float fontSize, unsigned long flags,
                          const VOSCHAR* text, VDKRect rect) {
  if (!text || !*text) return;
  const bool smoothing = graphics->GetSmoothing();
  graphics->SetSmoothing(true);
  const VOSPtr<VGSGraphics> measuring = VDKCreateGraphics(1, 1);
  const bool searched = fontSize == 0.0f;
  if (searched && measuring) fontSize = FittedSize(measuring.get(), text, rect.bottom - rect.top);
  if (!searched || measuring) {
    graphics->DrawText(text, rect, VDKGetDefaultFont().GetCharArray(), fontSize, VGS_TEXT_STYLE_BOLD,
                       VGS_TEXT_ALIGN_CENTER, static_cast<uint32_t>(flags), kFormattedTextColour);
  }
  graphics->SetSmoothing(smoothing);
}
