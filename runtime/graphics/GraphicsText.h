// Text through pango: one layout per drawing context, laid out with
// hinting, metric hinting and glyph position rounding off, so that what a
// text measures depends only on the font files and scales with its size.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string>

#include "runtime/VGSGraphics.h"

namespace vgs_local {

// What selects the glyphs and decorations of a text.
struct TextFont {
  const VOSCHAR* family;  // null or empty: VGS_DEFAULT_FONT_FAMILY
  float size;             // pixels, above 0 and at most VGS_MAX_TEXT_SIZE
  uint32_t style;         // VGS_TEXT_STYLE_*
};

class TextLayout {
 public:
  TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;
  ~TextLayout();

  // The logical size of the text laid out without a width limit.
  bool Measure(const VOSCHAR* text, const TextFont& font, VOSSIZE* size);
  // Draws the text in the rectangle (normalised) with the cairo context's
  // source, as VGSGraphics::DrawText describes, antialiased when `smoothing`.
  bool Draw(cairo_t* cairo, bool smoothing, const VOSCHAR* text, const TextFont& font,
            VOSRECT rect, uint32_t alignment, uint32_t flags);

 private:
  void Prepare(const VOSCHAR* text, const TextFont& font);
  void SetFont(const TextFont& font);
  void SetSmoothing(bool smoothing);

  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
  std::string utf8_;
  // The font now set on the layout.
  std::wstring family_;
  float size_ = -1.0f;
  uint32_t style_ = ~0u;
  bool smoothing_ = true;
};

}  // namespace vgs_local
