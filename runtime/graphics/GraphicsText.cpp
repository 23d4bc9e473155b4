/*
 * Measures text and draws it into a rectangle with a single pango layout that is reused from call
 * to call. Measure and Draw both go through Prepare, which applies the font and hands over the
 * text as UTF-8. The layout keeps its width and ellipsis settings between calls, so each of the
 * two sets them again before asking for extents. Font and smoothing are compared with what was
 * last applied, and the layout is touched only when they differ.
 */
#include "runtime/graphics/GraphicsText.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

namespace vgs_local {

namespace {

// An alignment value packs two fields: bits 0 and 1 are horizontal, bits 2 and 3 vertical. Draw
// masks each out before comparing.
constexpr uint32_t kHorizontalMask = 0x3;
constexpr uint32_t kVerticalMask = 0xC;
// Pango measures in 1/1024 pixel in an int: wider rectangles set no limit.
constexpr double kMaxLayoutWidth = 1 << 20;

// Appends the text as UTF-8; code points that are not characters
// (surrogates, above U+10FFFF) become U+FFFD.
void AppendUtf8(const VOSCHAR* text, std::string& out) {
  // Earlier content is replaced, not extended: Prepare passes the same member string for every
  // text.
  out.clear();
  for (; *text; ++text) {
    auto c = static_cast<uint32_t>(*text);
    // Done before the size tests, so the four-byte branch never sees a value too large for it.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // For example U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
}

struct FontOptionsFree {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

void SetFontOptions(PangoContext* context, bool smoothing) {
  std::unique_ptr<cairo_font_options_t, FontOptionsFree> options(cairo_font_options_create());
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options.get(),
                                   smoothing ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Pango copies the options, so they can be freed on return.
  pango_cairo_context_set_font_options(context, options.get());
}

// Where the logical box starts along one axis of the rectangle.
double Offset(uint32_t placement, uint32_t start, uint32_t end, double room) {
  // Room is negative when the text is larger than the rectangle: with -40, end alignment starts 40
  // pixels before the edge and centring 20 before it, so the overhang is shared.
  if (placement == start) return 0.0;
  if (placement == end) return room;
  return room / 2.0;
}

}  // namespace

TextLayout::TextLayout() {
  context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  pango_context_set_round_glyph_positions(context_, FALSE);
  SetFontOptions(context_, smoothing_);
  layout_ = pango_layout_new(context_);
}

TextLayout::~TextLayout() {
  // The layout holds its own reference to the context; this class gives back the two it received
  // on creation.
  g_object_unref(layout_);
  g_object_unref(context_);
}

void TextLayout::SetFont(const TextFont& font) {
  // Resolved before the comparison below, so a null family and the default name count as the same
  // font.
  const VOSCHAR* family = font.family && *font.family ? font.family : VGS_DEFAULT_FONT_FAMILY;
  // The initial size of -1 matches no valid font, so the first call gets past this test.
  if (family_ == family && size_ == font.size && style_ == font.style) return;
  family_ = family;
  size_ = font.size;
  style_ = font.style;
  // The default family stands behind every name, so that an unknown name
  // falls back to it whatever fontconfig's own default is.
  std::string families;
  AppendUtf8(family, families);
  std::string fallback;
  AppendUtf8(VGS_DEFAULT_FONT_FAMILY, fallback);
  families += "," + fallback;
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, families.c_str());
  // An absolute size is in device units and ignores the font map's resolution: 12 pixels are
  // passed as 12288.
  pango_font_description_set_absolute_size(description, double(font.size) * PANGO_SCALE);
  pango_font_description_set_weight(
      description, font.style & VGS_TEXT_STYLE_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(
      description, font.style & VGS_TEXT_STYLE_ITALIC ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout_, description);
  pango_font_description_free(description);

  // The attributes span the whole text, whatever its length, so they stay right when only the text
  // changes. An empty list is set as well, to clear the previous font's decorations.
  PangoAttrList* decorations = pango_attr_list_new();
  if (font.style & VGS_TEXT_STYLE_UNDERLINE)
    pango_attr_list_insert(decorations, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.style & VGS_TEXT_STYLE_STRIKETHROUGH)
    pango_attr_list_insert(decorations, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout_, decorations);
  pango_attr_list_unref(decorations);
}

void TextLayout::SetSmoothing(bool smoothing) {
  if (smoothing == smoothing_) return;
  smoothing_ = smoothing;
  SetFontOptions(context_, smoothing);
  // Lines already laid out under the old options are discarded; changing the context alone does
  // not tell the layout.
  pango_layout_context_changed(layout_);
}

void TextLayout::Prepare(const VOSCHAR* text, const TextFont& font) {
  SetFont(font);
  AppendUtf8(text, utf8_);
  pango_layout_set_text(layout_, utf8_.data(), static_cast<int>(utf8_.size()));
}

bool TextLayout::Measure(const VOSCHAR* text, const TextFont& font, VOSSIZE* size) {
  Prepare(text, font);
  // Lifts any limit left by an earlier Draw.
  pango_layout_set_width(layout_, -1);
  pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  size->width = float(logical.width) / PANGO_SCALE;
  size->height = float(logical.height) / PANGO_SCALE;
  return true;
}

bool TextLayout::Draw(cairo_t* cairo, bool smoothing, const VOSCHAR* text, const TextFont& font,
                      VOSRECT rect, uint32_t alignment, uint32_t flags) {
  SetSmoothing(smoothing);
  Prepare(text, font);
  const double width = double(rect.right) - rect.left, height = double(rect.bottom) - rect.top;
  // The single-line flag wins over wrapping, but an ellipsis still needs the width limit.
  const bool wraps = (flags & VGS_TEXT_FLAG_WRAP) && !(flags & VGS_TEXT_FLAG_SINGLE_LINE);
  const bool limited = wraps || (flags & VGS_TEXT_FLAG_ELLIPSIS);
  // Rounded up, so that a rectangle exactly as wide as the measured text
  // holds it on one line; wider than any text pango can lay out is no limit.
  const bool bounded = limited && width > 0 && width < kMaxLayoutWidth;
  pango_layout_set_width(layout_, bounded ? int(std::ceil(width * PANGO_SCALE)) : -1);
  pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_ellipsize(layout_, flags & VGS_TEXT_FLAG_ELLIPSIS ? PANGO_ELLIPSIZE_END
                                                                     : PANGO_ELLIPSIZE_NONE);
  const uint32_t horizontal = alignment & kHorizontalMask;
  // Positions lines relative to each other inside the layout; Offset below places the box as a
  // whole. Both treat any value other than left or right as centred.
  pango_layout_set_alignment(layout_, horizontal == VGS_TEXT_ALIGN_LEFT    ? PANGO_ALIGN_LEFT
                                      : horizontal == VGS_TEXT_ALIGN_RIGHT ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_CENTER);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  const double boxWidth = double(logical.width) / PANGO_SCALE;
  const double boxHeight = double(logical.height) / PANGO_SCALE;
  // With a width set, pango already shifts aligned lines, and logical.x reports that shift;
  // subtracting it avoids counting it twice. For text 60 wide centred in 100 at left 10, logical.x
  // is 20 and the offset 20, so the origin is 10 and the glyphs start at 30.
  const double left = rect.left - double(logical.x) / PANGO_SCALE +
                      Offset(horizontal, VGS_TEXT_ALIGN_LEFT, VGS_TEXT_ALIGN_RIGHT, width - boxWidth);
  const double top = rect.top - double(logical.y) / PANGO_SCALE +
                     Offset(alignment & kVerticalMask, VGS_TEXT_ALIGN_TOP, VGS_TEXT_ALIGN_BOTTOM,
                            height - boxHeight);
  cairo_move_to(cairo, left, top);
  pango_cairo_show_layout(cairo, layout_);
  // Drops the current point, so that the caller's next path does not continue from the text.
  cairo_new_path(cairo);
  // Cairo errors stick to the context, so an earlier failure also returns false here.
  return cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
}

}  // namespace vgs_local
