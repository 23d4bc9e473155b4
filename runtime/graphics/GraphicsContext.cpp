/*
 * Draws images, text, lines and polygons on a bitmap's premultiplied surface through one cairo
 * context. A drawing call refuses bad arguments, returns true early when there is nothing to draw,
 * then calls WillDraw on the target bitmap before it touches cairo, so that the straight words are
 * later read back from the surface. Strokes of lines and shapes share Stroke, and images pass
 * through ImagePattern, which scales the source onto the box. The smoothing flag is kept beside
 * cairo's own state because image filtering and text need it too, so the two are saved and
 * restored together.
 */
#include "runtime/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/VOSPtr.h"
#include "runtime/graphics/GraphicsPool.h"
#include "runtime/graphics/GraphicsResample.h"
#include "runtime/graphics/GraphicsText.h"

namespace vgs_local {

namespace {

// A mitre longer than ten line widths, at corners sharper than about 11.5 degrees, is drawn as a
// bevel.
constexpr double kMiterLimit = 10.0;
// Whole-pixel widths are told apart from others within this.
constexpr double kWholeWidthTolerance = 1e-3;
// Smooth scaling averages areas below this factor, and interpolates above.
constexpr double kAreaAverageBelow = 0.5;

// A rectangle in doubles; Normalized builds it with left <= right and top <= bottom, which the
// size arithmetic below relies on.
struct Box {
  double left, top, right, bottom;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  // Written as a negated test so that a NaN extent would count as empty too.
  bool IsEmpty() const { return !(Width() > 0 && Height() > 0); }
};

bool IsFinite(VOSRECT rect) {
  return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
         std::isfinite(rect.bottom);
}

// Accepts corners in either order: left 30, right 10 becomes 10 to 30. An image drawn into a
// reversed rectangle is therefore not mirrored.
Box Normalized(VOSRECT rect) {
  return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
          std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
}

// The colour is a straight 0xAARRGGBB word and cairo multiplies by alpha itself: 0x80FF0000 gives
// red 1.0 at alpha 128 / 255, about 0.5.
void SetColour(cairo_t* cairo, VOSCOLOR colour) {
  cairo_set_source_rgba(cairo, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                        (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
}

// Saves the context's drawing state for a scope and restores it on every
// way out (an unmatched restore would break the context for good).
class SavedState {
 public:
  explicit SavedState(cairo_t* cairo) : cairo_(cairo) { cairo_save(cairo_); }
  // A copy would restore a second time for one save.
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  ~SavedState() { cairo_restore(cairo_); }

 private:
  cairo_t* const cairo_;
};

struct PatternDestroy {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDestroy>;

struct Shift {
  double x = 0, y = 0;
};

// An odd whole width is moved by half a pixel across its direction, so that
// it covers whole pixels: a horizontal path down, a vertical one right, any
// other both ways. Other widths stay centred on the path.
Shift StrokeShift(double width, const VOSPOINT* points, uint32_t count) {
  // With width 3 on y = 10 the line spans 8.5 to 11.5; moved by 0.5 it spans 9 to 12, three whole
  // rows. A width of 0.4 rounds to 0, which is not odd, so it stays put.
  const double whole = std::round(width);
  const bool odd = std::fmod(whole, 2.0) == 1.0;
  if (!odd || std::fabs(width - whole) >= kWholeWidthTolerance) return {};
  // The comparison is exact and reads points[0], so there must be at least one point; Stroke
  // passes two or more.
  const auto sameY = [&](VOSPOINT p) { return p.y == points[0].y; };
  const auto sameX = [&](VOSPOINT p) { return p.x == points[0].x; };
  if (std::all_of(points, points + count, sameY)) return {0.0, 0.5};
  if (std::all_of(points, points + count, sameX)) return {0.5, 0.0};
  return {0.5, 0.5};
}

// A null shape gives null as well, so callers refuse null and other kinds of shape with one test.
const VOSPolygonShape* AsPolygon(const VOSShape* shape) {
  return dynamic_cast<const VOSPolygonShape*>(shape);
}

// True for a count of 0, without reading `points`.
bool ArePointsFinite(const VOSPOINT* points, uint32_t count) {
  return std::all_of(points, points + count,
                     [](VOSPOINT p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

void AddPath(cairo_t* cairo, const VOSPOINT* points, uint32_t count, Shift shift, bool closed) {
  // Drops any path left over; with no current point, the first cairo_line_to then acts as a move.
  cairo_new_path(cairo);
  for (uint32_t i = 0; i < count; ++i)
    cairo_line_to(cairo, points[i].x + shift.x, points[i].y + shift.y);
  // Closing joins the last point to the first with a line join; merely returning to the first
  // point would leave two capped ends.
  if (closed && count > 0) cairo_close_path(cairo);
}

// `dash` is one of the VGS_LINE_DASH_* values (Stroke refuses others).
void SetDash(cairo_t* cairo, uint32_t dash, double width) {
  // On and off lengths in line widths: dash-dot at width 2 becomes 6 on, 2 off, 2 on, 2 off.
  static const double kDashed[] = {3, 2}, kDotted[] = {1, 1}, kDashDot[] = {3, 1, 1, 1};
  const double* pattern = nullptr;
  int length = 0;
  switch (dash) {
    case VGS_LINE_DASH_SOLID: break;
    case VGS_LINE_DASH_DASHED: pattern = kDashed, length = 2; break;
    case VGS_LINE_DASH_DOTTED: pattern = kDotted, length = 2; break;
    case VGS_LINE_DASH_DASH_DOT: pattern = kDashDot, length = 4; break;
    default: break;
  }
  double scaled[4];
  for (int i = 0; i < length; ++i) scaled[i] = pattern[i] * width;
  // A length of 0 turns dashing off and `scaled` is not read. For the other patterns the width
  // must be above 0, as cairo goes into an error state on a pattern of zeros; Stroke has returned
  // before that.
  cairo_set_dash(cairo, scaled, length, 0.0);
}

// `out` is written only for a known value; the caller must not use it after false.
bool ToCairoCap(uint32_t cap, cairo_line_cap_t* out) {
  switch (cap) {
    case VGS_LINE_CAP_BUTT: *out = CAIRO_LINE_CAP_BUTT; return true;
    case VGS_LINE_CAP_ROUND: *out = CAIRO_LINE_CAP_ROUND; return true;
    case VGS_LINE_CAP_SQUARE: *out = CAIRO_LINE_CAP_SQUARE; return true;
    default: return false;
  }
}

bool ToCairoJoin(uint32_t join, cairo_line_join_t* out) {
  switch (join) {
    case VGS_LINE_JOIN_MITER: *out = CAIRO_LINE_JOIN_MITER; return true;
    case VGS_LINE_JOIN_ROUND: *out = CAIRO_LINE_JOIN_ROUND; return true;
    case VGS_LINE_JOIN_BEVEL: *out = CAIRO_LINE_JOIN_BEVEL; return true;
    default: return false;
  }
}

// Adds the cap shape at `end`, the line leaving it towards `next`.
void AddCapShape(cairo_t* cairo, VOSPOINT end, VOSPOINT next, Shift shift, double width,
                 cairo_line_cap_t cap) {
  // Shifted like the path itself, so that the cap sits exactly on the stroke's end.
  const double x = end.x + shift.x, y = end.y + shift.y, half = width / 2;
  if (cap == CAIRO_LINE_CAP_ROUND) {
    // Without a new sub-path cairo_arc would draw a line from the current point to the start of
    // the circle.
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x, y, half, 0, 2 * M_PI);
  } else if (cap == CAIRO_LINE_CAP_SQUARE) {
    double dx = double(next.x) - end.x, dy = double(next.y) - end.y;
    const double length = std::hypot(dx, dy);
    // All points coincide, so a square cap has no direction, and the division below would be by
    // zero.
    if (length == 0) return;
    dx = dx / length * half, dy = dy / length * half;  // along the line, half a width
    // For an end at (10, 10), next at (20, 10) and width 4, the corners are (10, 12), (8, 12), (8,
    // 8) and (10, 8): half a width beyond the end. They run the same way round as cairo_arc, so
    // under the winding rule overlapping caps add up and do not cancel.
    cairo_move_to(cairo, x - dy, y + dx);
    cairo_line_to(cairo, x - dy - dx, y + dx - dy);
    cairo_line_to(cairo, x + dy - dx, y - dx - dy);
    cairo_line_to(cairo, x + dy, y - dx);
    cairo_close_path(cairo);
  }
}

// The first point after points[0] that is not on it, or points[1].
VOSPOINT NextDistinct(const VOSPOINT* points, uint32_t count, int step) {
  // A positive step searches forward from the first point, any other backward from the last: (5,
  // 5), (5, 5), (9, 5) with step 1 gives (9, 5). Repeated points at an end would otherwise hide
  // the line's direction.
  const VOSPOINT& from = step > 0 ? points[0] : points[count - 1];
  for (uint32_t i = 1; i < count; ++i) {
    const VOSPOINT& p = step > 0 ? points[i] : points[count - 1 - i];
    if (p.x != from.x || p.y != from.y) return p;
  }
  // Needs a count of at least 2. The point returned equals the end itself, which AddCapShape sees
  // as a line of no length.
  return step > 0 ? points[1] : points[count - 2];
}

// Owns the cairo context from construction on and holds a reference to the bitmap it draws into.
class Graphics final : public vos_impl::RefCounted<VGSGraphics>, private PoolUser {
 public:
  Graphics(Bitmap* bitmap, cairo_t* cairo) : bitmap_(bitmap), cairo_(cairo) {
    // Parts of a polygon that overlap in the same direction stay filled; the rule also serves
    // clips and cap shapes.
    cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
    cairo_set_miter_limit(cairo_, kMiterLimit);
    SetSmoothing(false);
  }

  bool DrawImage(const VGSImage* image, VOSRECT rect) override;
  bool GetImage(VGSBitmapImage** bitmap) override {
    if (!bitmap) return false;
    *bitmap = bitmap_.get();
    return true;
  }
  bool DrawText(const VOSCHAR* text, VOSRECT rect, const VOSCHAR* font, float fontSize,
                uint32_t style, uint32_t alignment, uint32_t flags, VOSCOLOR colour) override;
  bool MeasureText(const VOSCHAR* text, const VOSCHAR* font, float fontSize, uint32_t alignment,
                   uint32_t style, uint32_t flags, VOSSIZE* size) override;
  bool DrawLines(const VOSPOINT* points, uint32_t count, VOSCOLOR colour, float width,
                 uint32_t dash, uint32_t startCap, uint32_t endCap, uint32_t join) override;
  bool DrawShape(const VOSShape* shape, VOSCOLOR colour, float width, uint32_t dash,
                 uint32_t join, uint32_t flags) override;
  bool FillShape(const VOSShape* shape, VOSCOLOR colour) override;
  bool FillRect(VOSRECT rect, VOSCOLOR colour) override;
  void SetSmoothing(bool smoothing) override {
    // Kept as well as cairo's antialias setting, which does not choose the image filter;
    // ImagePattern and DrawText read this flag.
    smoothing_ = smoothing;
    cairo_set_antialias(cairo_, smoothing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  }
  bool GetSmoothing() const override { return smoothing_; }
  bool SetClip(const VOSShape* shape, uint32_t mode) override;
  bool SaveState() override {
    cairo_save(cairo_);
    // cairo_save covers the antialias setting but not this flag, so each save pushes one entry
    // here.
    savedSmoothing_.push_back(smoothing_);
    return true;
  }
  bool RestoreState() override {
    // cairo would stay in an error state after a restore without a save.
    if (savedSmoothing_.empty()) return false;
    cairo_restore(cairo_);
    // cairo has already brought back the matching antialias setting, so only the flag is copied.
    smoothing_ = savedSmoothing_.back();
    savedSmoothing_.pop_back();
    return true;
  }

 protected:
  // Runs before the members are destroyed, so the context goes while the bitmap is still held.
  ~Graphics() override { cairo_destroy(cairo_); }

 private:
  // False once cairo has failed (out of memory), which it does for good.
  bool IsUsable() const { return cairo_status(cairo_) == CAIRO_STATUS_SUCCESS; }
  bool Stroke(const VOSPOINT* points, uint32_t count, bool closed, VOSCOLOR colour, float width,
              uint32_t dash, uint32_t startCap, uint32_t endCap, uint32_t join);
  cairo_pattern_t* ImagePattern(const Bitmap& source, const Box& box, PixelBuffer& shrunk);
  TextLayout& Text() {
    // Made on first use, so a context that never handles text has no layout.
    if (!text_) text_ = std::make_unique<TextLayout>();
    return *text_;
  }

  VOSPtr<Bitmap> bitmap_;
  cairo_t* const cairo_;
  bool smoothing_ = false;
  // One entry for each SaveState not yet restored; the SavedState scopes inside a call are
  // balanced on their own and do not count here.
  std::vector<bool> savedSmoothing_;
  std::unique_ptr<TextLayout> text_;
};

// A pattern that maps the whole source onto the box. With smoothing, a
// shrink by more than half along an axis is first area-averaged to the
// box's pixel size on that axis, into `shrunk`.
cairo_pattern_t* Graphics::ImagePattern(const Bitmap& source, const Box& box, PixelBuffer& shrunk) {
  uint32_t width = source.GetWidth(), height = source.GetHeight();
  // Both divisors are above 0 because DrawImage returns early for an empty image, and the box is
  // not empty either.
  const double scaleX = box.Width() / width, scaleY = box.Height() / height;
  cairo_surface_t* surface = nullptr;
  if (smoothing_ && (scaleX < kAreaAverageBelow || scaleY < kAreaAverageBelow)) {
    const auto target = [](double scale, double extent, uint32_t size) {
      // Each axis is decided alone: 800 x 100 into a 200 x 100 box averages to 200 x 100, leaving
      // the height as it is. An extent of 0.3 rounds to 0 and is raised to 1, as a surface needs a
      // pixel.
      return scale < kAreaAverageBelow ? std::max<uint32_t>(1, uint32_t(std::lround(extent))) : size;
    };
    const uint32_t targetWidth = target(scaleX, box.Width(), width);
    const uint32_t targetHeight = target(scaleY, box.Height(), height);
    // Read the straight words when they are current, so that a new bitmap
    // needs no premultiplied copy of its own.
    const bool straight = source.HasCurrentStraight();
    const uint32_t* pixels = straight ? source.Straight() : nullptr;
    if (!straight) {
      cairo_surface_t* premultiplied = source.SourceSurface();
      if (!premultiplied) return nullptr;
      // Finishes pending drawing before the pixels are read directly from memory.
      cairo_surface_flush(premultiplied);
      pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(premultiplied));
    }
    if (!pixels || !shrunk.Allocate(size_t{targetWidth} * targetHeight, PixelFill::kNone))
      return nullptr;
    // The flag tells which kind of words `pixels` holds; the result is used as premultiplied
    // ARGB32 in both cases.
    AreaAverage(pixels, straight, width, height, shrunk.data(), targetWidth, targetHeight);
    width = targetWidth, height = targetHeight;
    // cairo does not copy these words, so `shrunk` must outlive the pattern.
    surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(shrunk.data()),
                                                  CAIRO_FORMAT_ARGB32, int(width), int(height),
                                                  SurfaceStride(width));
  } else {
    surface = source.SourceSurface();
    if (!surface) return nullptr;
    // Matches the surface created in the other branch, so that the one destroy below is right for
    // both.
    cairo_surface_reference(surface);
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_surface_destroy(surface);  // the pattern holds it
  cairo_matrix_t matrix;
  // A pattern matrix goes from the drawing to the source, hence the inverse scale. For a box from
  // 10 to 110 and a source 50 wide, x = 60 becomes (60 - 10) x 0.5 = 25, the middle.
  cairo_matrix_init_scale(&matrix, width / box.Width(), height / box.Height());
  cairo_matrix_translate(&matrix, -box.left, -box.top);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_filter(pattern, smoothing_ ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // no fading at the edges
  return pattern;
}

bool Graphics::DrawImage(const VGSImage* image, VOSRECT rect) {
  if (!image || !IsFinite(rect)) return false;
  const Box box = Normalized(rect);
  if (box.IsEmpty() || image->GetWidth() == 0 || image->GetHeight() == 0) return true;
  const Bitmap* source = AsBitmap(image);
  VOSPtr<Bitmap> copy;
  if (!source || source == bitmap_.get()) {
    // A foreign bitmap is read through its pixels; this context's own
    // bitmap is copied first, as it cannot be read while drawn on.
    const auto* pixels = dynamic_cast<const VGSBitmapImage*>(image);
    if (!pixels) return false;
    const uint32_t width = pixels->GetWidth(), height = pixels->GetHeight();
    // Checked before the allocation, since the size comes from the image object.
    if (!IsAllowedSize(width, height)) return false;
    PixelBuffer words;
    if (!words.Allocate(size_t{width} * height, PixelFill::kNone) ||
        !pixels->GetPixels(words.data()))
      return false;
    // FromStraight returns one reference, which is adopted here without adding another.
    copy = VOSPtr<Bitmap>(Bitmap::FromStraight(width, height, std::move(words)), VOSAdopt);
    if (!copy) return false;
    source = copy.get();
  }
  // Declared before the pattern so that it is destroyed after it.
  PixelBuffer shrunk;
  const Pattern pattern(ImagePattern(*source, box, shrunk));
  if (!pattern) return false;
  // Marked only after the last step that can refuse the image, so a failure up to here leaves the
  // straight words current.
  bitmap_->WillDraw();
  {
    // The restore lets go of the pattern, and so of its pixels.
    const SavedState saved(cairo_);
    cairo_set_source(cairo_, pattern.get());
    cairo_rectangle(cairo_, box.left, box.top, box.Width(), box.Height());
    cairo_fill(cairo_);
  }
  return IsUsable();
}

bool Graphics::DrawText(const VOSCHAR* text, VOSRECT rect, const VOSCHAR* font, float fontSize,
                        uint32_t style, uint32_t alignment, uint32_t flags, VOSCOLOR colour) {
  if (!text || !IsFinite(rect) || fontSize > VGS_MAX_TEXT_SIZE) return false;
  // Zero, negative and NaN sizes succeed without drawing; NaN passes the upper limit test above
  // because the comparison is false.
  if (!(fontSize > 0)) return true;
  const Box box = Normalized(rect);
  bitmap_->WillDraw();
  // Not restored afterwards: each drawing operation sets its own source first.
  SetColour(cairo_, colour);
  return Text().Draw(cairo_, smoothing_, text, TextFont{font, fontSize, style},
                     VOSRECT{float(box.left), float(box.top), float(box.right), float(box.bottom)},
                     alignment, flags);
}

bool Graphics::MeasureText(const VOSCHAR* text, const VOSCHAR* font, float fontSize,
                           uint32_t /*alignment*/, uint32_t style, uint32_t /*flags*/,
                           VOSSIZE* size) {
  if (!size) return false;
  *size = VOSSIZE{0, 0};
  if (!text || fontSize > VGS_MAX_TEXT_SIZE) return false;
  if (!(fontSize > 0)) return true;
  return Text().Measure(text, TextFont{font, fontSize, style}, size);
}

bool Graphics::Stroke(const VOSPOINT* points, uint32_t count, bool closed, VOSCOLOR colour,
                      float width, uint32_t dash, uint32_t startCap, uint32_t endCap,
                      uint32_t join) {
  cairo_line_cap_t firstCap, lastCap;
  cairo_line_join_t cairoJoin;
  // Checked before the early return below, so an unknown cap, join or dash is refused even when
  // nothing would be drawn.
  if (!ToCairoCap(startCap, &firstCap) || !ToCairoCap(endCap, &lastCap) ||
      !ToCairoJoin(join, &cairoJoin) || dash > VGS_LINE_DASH_DASH_DOT)
    return false;
  if (count > 0 && !points) return false;
  if (!std::isfinite(width) || !ArePointsFinite(points, count)) return false;
  // From here on there are at least two points and a positive width, as StrokeShift, NextDistinct
  // and SetDash need.
  if (!(width > 0) || count < 2) return true;
  const Shift shift = StrokeShift(width, points, count);
  bitmap_->WillDraw();
  // Keeps the dash, width, join, cap and source of this stroke from reaching later calls.
  const SavedState saved(cairo_);
  SetDash(cairo_, dash, width);
  cairo_set_line_width(cairo_, width);
  cairo_set_line_join(cairo_, cairoJoin);
  // A closed path has no ends to tell apart; its one cap still shapes the ends of dashes.
  const bool sameCaps = closed || firstCap == lastCap;
  if (sameCaps) {
    SetColour(cairo_, colour);
    cairo_set_line_cap(cairo_, firstCap);
    AddPath(cairo_, points, count, shift, closed);
    cairo_stroke(cairo_);
  } else {
    // cairo has one cap per stroke: stroke with flat ends, add each end's
    // own cap, and blend the whole at once so that overlaps count once.
    cairo_push_group(cairo_);
    // Drawn opaque inside the group, with the alpha applied once at the end. Drawn directly at
    // alpha 0x80, a cap over its line would reach about 0.75 where they overlap, against 0.5
    // elsewhere.
    SetColour(cairo_, colour | 0xFF000000u);
    // Dashes get flat ends too when the two caps differ.
    cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_BUTT);
    AddPath(cairo_, points, count, shift, false);
    cairo_stroke(cairo_);
    AddCapShape(cairo_, points[0], NextDistinct(points, count, 1), shift, width, firstCap);
    AddCapShape(cairo_, points[count - 1], NextDistinct(points, count, -1), shift, width, lastCap);
    cairo_fill(cairo_);
    cairo_pop_group_to_source(cairo_);
    // Paints the group through the current clip.
    cairo_paint_with_alpha(cairo_, (colour >> 24) / 255.0);
  }
  return IsUsable();
}

bool Graphics::DrawLines(const VOSPOINT* points, uint32_t count, VOSCOLOR colour, float width,
                         uint32_t dash, uint32_t startCap, uint32_t endCap, uint32_t join) {
  return Stroke(points, count, false, colour, width, dash, startCap, endCap, join);
}

bool Graphics::DrawShape(const VOSShape* shape, VOSCOLOR colour, float width, uint32_t dash,
                         uint32_t join, uint32_t flags) {
  const VOSPolygonShape* polygon = AsPolygon(shape);
  if (!polygon) return false;
  // `flags` serves as the cap of both ends, so a value that is not a VGS_LINE_CAP_* one makes the
  // call fail.
  return Stroke(polygon->GetPoints(), polygon->GetPointCount(), polygon->IsClosed(), colour, width,
                dash, flags, flags, join);
}

bool Graphics::FillShape(const VOSShape* shape, VOSCOLOR colour) {
  const VOSPolygonShape* polygon = AsPolygon(shape);
  if (!polygon || !ArePointsFinite(polygon->GetPoints(), polygon->GetPointCount())) return false;
  bitmap_->WillDraw();
  SetColour(cairo_, colour);
  // An open polygon is filled as if closed, and without the half-pixel shift, which is for strokes
  // only.
  AddPath(cairo_, polygon->GetPoints(), polygon->GetPointCount(), Shift{}, true);
  cairo_fill(cairo_);
  return IsUsable();
}

bool Graphics::FillRect(VOSRECT rect, VOSCOLOR colour) {
  if (!IsFinite(rect)) return false;
  const Box box = Normalized(rect);
  // Returns before WillDraw, so an empty rectangle leaves the straight words current.
  if (box.IsEmpty()) return true;
  bitmap_->WillDraw();
  SetColour(cairo_, colour);
  cairo_rectangle(cairo_, box.left, box.top, box.Width(), box.Height());
  cairo_fill(cairo_);
  return IsUsable();
}

bool Graphics::SetClip(const VOSShape* shape, uint32_t mode) {
  const VOSPolygonShape* polygon = AsPolygon(shape);
  // Both this and the next check come before the reset, so a refused call leaves the old clip in
  // place.
  if (!polygon || (mode != VGS_CLIP_INTERSECT && mode != VGS_CLIP_REPLACE)) return false;
  if (!ArePointsFinite(polygon->GetPoints(), polygon->GetPointCount())) return false;
  // Drops clips set before the last SaveState too; RestoreState brings them back.
  if (mode == VGS_CLIP_REPLACE) cairo_reset_clip(cairo_);
  AddPath(cairo_, polygon->GetPoints(), polygon->GetPointCount(), Shift{}, true);
  // cairo can only narrow a clip, by intersecting it with the path, so replacing means the reset
  // above. A polygon without points leaves nothing to draw on. No pixel changes here, so WillDraw
  // is not called.
  cairo_clip(cairo_);
  return IsUsable();
}

}  // namespace

VGSGraphics* NewGraphics(Bitmap* bitmap) {
  cairo_surface_t* surface = bitmap ? bitmap->TargetSurface() : nullptr;
  if (!surface) return nullptr;
  cairo_t* cairo = cairo_create(surface);
  // cairo_create reports failure through the status of the object it returns, not by null, and
  // that object still has to be destroyed.
  if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cairo);
    return nullptr;
  }
  return new Graphics(bitmap, cairo);
}

}  // namespace vgs_local
