// The graphics runtime's interfaces: images, bitmaps, drawing contexts, the
// graphics factory and the image services. Reached through the root with
// VGS_GRAPHICS_FACTORY_GUID, VGS_GRAPHICS_MANAGER_GUID and
// VGS_IMAGE_MANAGER_GUID; the image table comes from a resource's
// "IMAGETABLE" (VOSResource::GetTable).
//
// Pixels are VOSCOLOR words 0xAARRGGBB, not premultiplied, rows top to
// bottom with no gap: a 2 x 2 bitmap whose top row is opaque red, opaque
// green and whose bottom row is transparent black, opaque blue is the buffer
// { 0xFFFF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF }. Pixel sizes are 32-bit
// unsigned; coordinates are the float types of VOSGeometry.h, y downwards.
//
// Every numeric argument value has a named constant below, next to the
// operation that takes it; the kit passes the values its callers state.
//
// Coordinates: y grows downwards and pixel (x, y) covers the square
// [x, x + 1) x [y, y + 1). Fills (FillRect, FillShape, the clip) cover
// exactly the area of their shape, with the non-zero winding rule. Strokes
// (DrawLines, DrawShape) are centred on their path, except that a stroke
// whose width is an odd whole number of pixels (1, 3, ...) is moved by half
// a pixel across its direction, so that it covers whole pixels: a
// horizontal path down, a vertical one right, any other path both ways
// (its points then stand for pixel centres). So a 1-pixel line from (0, y)
// to (W, y) at a whole y paints exactly pixel row y, columns 0 to W - 1
// (with butt caps; square caps add half a pixel at each end). A 2-pixel
// stroke on whole coordinates covers the pixel on either side of the path.
//
// Sizes: a bitmap may have 0 columns or rows (an empty bitmap). A side above
// VGS_MAX_BITMAP_SIDE or more than VGS_MAX_BITMAP_PIXELS pixels is refused
// everywhere (creating a context or a bitmap, decoding a file) before
// anything is allocated or decoded.
#pragma once

#include "runtime/VOSIO.h"
#include "runtime/VOSShapes.h"
#include "runtime/VOSString.h"

inline constexpr uint32_t VGS_MAX_BITMAP_SIDE = 32767;
inline constexpr uint32_t VGS_MAX_BITMAP_PIXELS = 1u << 28;

// Image type names, as VGSImageManager::GetImageTypeFromExtension gives them
// and SaveToIO and CreateBitmapImageFromIO take them.
// "png": lossless, 8-bit RGBA, the straight pixel words as they are.
inline constexpr const VOSCHAR* VGS_IMAGE_TYPE_PNG = L"png";
// "jpeg": baseline, quality VGS_JPEG_QUALITY, 4:2:0 chroma, alpha dropped.
inline constexpr const VOSCHAR* VGS_IMAGE_TYPE_JPEG = L"jpeg";
inline constexpr int VGS_JPEG_QUALITY = 90;

// The family used for a font name that is null, empty or unknown to
// fontconfig.
inline constexpr const VOSCHAR* VGS_DEFAULT_FONT_FAMILY = L"DejaVu Sans";

// --- Text ------------------------------------------------------------------
// Font names are fontconfig family names; sizes are in pixels (the em size).
// Glyph outlines are neither hinted nor are their metrics or positions
// rounded, so a measurement depends only on the font files: a text measures
// the same in every context, with smoothing on or off, and widths scale
// linearly with the size. A size of 0 or below (or not a number) measures
// 0 x 0 and draws nothing, successfully; a size above VGS_MAX_TEXT_SIZE is
// refused. A null text is refused; an empty one measures 0 wide and one
// line high.
inline constexpr float VGS_MAX_TEXT_SIZE = 4096.0f;

// Text styles: a bit set. Bold and italic choose the family's face of that
// weight and slant (slanted or emboldened by the renderer when the family
// has none) and change the text's extents; the decorations do not: a text
// measures the same with or without underline and strikethrough.
inline constexpr uint32_t VGS_TEXT_STYLE_PLAIN = 0;
inline constexpr uint32_t VGS_TEXT_STYLE_BOLD = 0x1;
inline constexpr uint32_t VGS_TEXT_STYLE_UNDERLINE = 0x2;
inline constexpr uint32_t VGS_TEXT_STYLE_ITALIC = 0x4;
inline constexpr uint32_t VGS_TEXT_STYLE_STRIKETHROUGH = 0x8;
// Other bits are ignored.

// Text alignment in the rectangle: one horizontal value (bits 0-1) plus one
// vertical value (bits 2-3). The text's logical box (its measured size) is
// placed in the rectangle accordingly, and each line of a text of several
// lines is aligned horizontally within that box. A text larger than its
// rectangle overflows on the side(s) its alignment leaves free: a centred
// text overflows equally on both.
inline constexpr uint32_t VGS_TEXT_ALIGN_LEFT = 0;    // against the left edge
inline constexpr uint32_t VGS_TEXT_ALIGN_RIGHT = 1;   // against the right edge
inline constexpr uint32_t VGS_TEXT_ALIGN_HCENTER = 2; // centred between left and right (3 too)
inline constexpr uint32_t VGS_TEXT_ALIGN_TOP = 0;     // against the top edge
inline constexpr uint32_t VGS_TEXT_ALIGN_VCENTER = 4; // centred between top and bottom (12 too)
inline constexpr uint32_t VGS_TEXT_ALIGN_BOTTOM = 8;  // against the bottom edge
// 6: centred both ways.
inline constexpr uint32_t VGS_TEXT_ALIGN_CENTER = VGS_TEXT_ALIGN_HCENTER | VGS_TEXT_ALIGN_VCENTER;

// Text flags: a bit set. A line feed always starts a new line, and no
// other line break is made unless asked for, so that what MeasureText
// measures is what DrawText draws whatever the rectangle's width.
inline constexpr uint32_t VGS_TEXT_FLAG_NONE = 0;
// DrawText wraps a line at word boundaries (within a word when a word alone
// is too wide) where it would pass the rectangle's width.
inline constexpr uint32_t VGS_TEXT_FLAG_WRAP = 0x1;
// DrawText shortens a line wider than the rectangle to fit, ending it with
// an ellipsis (instead of wrapping it).
inline constexpr uint32_t VGS_TEXT_FLAG_ELLIPSIS = 0x2;
// DrawText never wraps, even with VGS_TEXT_FLAG_WRAP: each line stays one
// line however wide it is.
inline constexpr uint32_t VGS_TEXT_FLAG_SINGLE_LINE = 0x10;
// 0x12: one line each, shortened with an ellipsis when too wide.
// Other bits are ignored. MeasureText lays the text out with no width limit,
// so no flag changes what it measures.

// --- Lines -------------------------------------------------------------------
// Dash patterns of DrawLines and DrawShape, in multiples of the line width,
// starting at the first point with a dash.
inline constexpr uint32_t VGS_LINE_DASH_SOLID = 0;     // unbroken
inline constexpr uint32_t VGS_LINE_DASH_DASHED = 1;    // 3 on, 2 off
inline constexpr uint32_t VGS_LINE_DASH_DOTTED = 2;    // 1 on, 1 off
inline constexpr uint32_t VGS_LINE_DASH_DASH_DOT = 3;  // 3 on, 1 off, 1 on, 1 off
// Caps at the ends of an open line, and of each dash when both ends have the
// same cap (with different caps, dashes end flat).
inline constexpr uint32_t VGS_LINE_CAP_BUTT = 0;    // flat, at the end point
inline constexpr uint32_t VGS_LINE_CAP_ROUND = 1;   // a half disc beyond the end point
inline constexpr uint32_t VGS_LINE_CAP_SQUARE = 2;  // flat, half the width beyond the end point
// Joins where two segments meet.
inline constexpr uint32_t VGS_LINE_JOIN_MITER = 0;  // pointed (bevelled past 10 x the width)
inline constexpr uint32_t VGS_LINE_JOIN_ROUND = 1;  // rounded
inline constexpr uint32_t VGS_LINE_JOIN_BEVEL = 2;  // cut straight across
// Other dash, cap and join values are refused (false, nothing drawn).

// --- Clipping ----------------------------------------------------------------
// Modes of SetClip.
inline constexpr uint32_t VGS_CLIP_INTERSECT = 0;  // the clip becomes its intersection with the shape
inline constexpr uint32_t VGS_CLIP_REPLACE = 1;    // the clip becomes the shape alone
// Other modes are refused (false, clip unchanged).

// 9D4E2C71-6B3A-4F85-A0C2-5E1F7B8D3A64: this project's own identifier for
// the type of the runtime's bitmaps (VOSObject::GetType). Bitmaps compare by
// width, then height, then their pixel words in order. Copy makes an
// independent bitmap with the same pixels.
inline constexpr VOSGUID VGS_BITMAP_IMAGE_GUID = {
    0x9D4E2C71, 0x6B3A, 0x4F85, {0xA0, 0xC2, 0x5E, 0x1F, 0x7B, 0x8D, 0x3A, 0x64}};

class VGSImage : public VOSObject {
 public:
  // Encodes the image into the stream at its current position in the named
  // type (VGS_IMAGE_TYPE_PNG or VGS_IMAGE_TYPE_JPEG). False, with nothing
  // written, for a null, empty or unknown type and for an empty image (no
  // format holds 0 rows or columns); false for a failed write, after which
  // the stream may hold part of the file.
  virtual bool SaveToIO(VOSIO* stream, const VOSCHAR* type) const = 0;
  virtual uint32_t GetWidth() const = 0;
  virtual uint32_t GetHeight() const = 0;
};

class VGSBitmapImage : public VGSImage {
 public:
  // Copies the width x height pixels into `buffer`. A bitmap made from
  // pixels gives them back bit for bit, whatever their alpha; what a context
  // drew (premultiplied inside) reads back unpremultiplied, each channel
  // rounded to nearest. A context's bitmap shows everything drawn so far.
  virtual bool GetPixels(VOSCOLOR* buffer) const = 0;
};

// A drawing context on a bitmap. It starts with smoothing off (callers
// switch it on before they draw scaled images or text), no clip and
// its bitmap as it was (a new bitmap is transparent black). Everything is
// drawn over what is there (source over), in premultiplied colour.
// Rectangles may come with their corners in either order; an empty one
// draws nothing (and succeeds). A bitmap and the contexts drawing on it are
// used by one thread at a time.
class VGSGraphics : public VOSInterface {
 public:
  // Draws the whole image scaled into the rectangle. With smoothing: when
  // enlarging (or shrinking by no more than half), bilinear, the edge pixels
  // padded outwards; when shrinking by more than half along an axis, every
  // output pixel is the average of the source area it covers. Without
  // smoothing: nearest neighbour. A null image is refused.
  virtual bool DrawImage(const VGSImage* image, VOSRECT rect) = 0;
  // Lends the context's bitmap: it stays the context's (no reference is
  // added; the caller Copies it to keep it).
  virtual bool GetImage(VGSBitmapImage** bitmap) = 0;
  // Draws the text in the rectangle: style VGS_TEXT_STYLE_*, alignment
  // VGS_TEXT_ALIGN_*, flags VGS_TEXT_FLAG_* (see Text above); the colour's
  // alpha applies. Not clipped to the rectangle.
  virtual bool DrawText(const VOSCHAR* text, VOSRECT rect, const VOSCHAR* font, float fontSize,
                        uint32_t style, uint32_t alignment, uint32_t flags, VOSCOLOR colour) = 0;
  // The size the text takes: *size receives the width and height of its
  // logical box (the widest line's advance; the lines' height from the
  // font's ascent to descent plus line gap), the box DrawText with the same
  // font, size and style places in its rectangle. The alignment and flags
  // do not change it. *size is 0 x 0 on failure.
  virtual bool MeasureText(const VOSCHAR* text, const VOSCHAR* font, float fontSize,
                           uint32_t alignment, uint32_t style, uint32_t flags, VOSSIZE* size) = 0;
  // A line through `count` points (fewer than 2 draw nothing): dash
  // VGS_LINE_DASH_*, caps VGS_LINE_CAP_*, join VGS_LINE_JOIN_*. A width of
  // 0 or below draws nothing.
  virtual bool DrawLines(const VOSPOINT* points, uint32_t count, VOSCOLOR colour, float width,
                         uint32_t dash, uint32_t startCap, uint32_t endCap, uint32_t join) = 0;
  // Strokes the shape's outline: dash VGS_LINE_DASH_*, join
  // VGS_LINE_JOIN_*; `flags` is the cap (VGS_LINE_CAP_*) of both ends of an
  // open shape (VOS_POLYGON_OPEN), which closed shapes do not have.
  virtual bool DrawShape(const VOSShape* shape, VOSCOLOR colour, float width, uint32_t dash,
                         uint32_t join, uint32_t flags) = 0;
  // Fills the shape (an open polygon as if closed), non-zero winding.
  virtual bool FillShape(const VOSShape* shape, VOSCOLOR colour) = 0;
  virtual bool FillRect(VOSRECT rect, VOSCOLOR colour) = 0;
  // Antialiasing of shapes, clip edges and text, and smooth image scaling,
  // on or off. A new context starts with smoothing off.
  virtual void SetSmoothing(bool smoothing) = 0;
  virtual bool GetSmoothing() const = 0;
  // Limits drawing to the shape, as VGS_CLIP_INTERSECT or VGS_CLIP_REPLACE
  // says; the clip's edge is antialiased when smoothing is on.
  virtual bool SetClip(const VOSShape* shape, uint32_t mode) = 0;
  // Saves and restores the clip, smoothing and other state; a restore
  // without a matching save does nothing and returns false.
  virtual bool SaveState() = 0;
  virtual bool RestoreState() = 0;
};

// Every Create operation clears its result first and stores a new object
// with one reference, the caller's.
class VGSGraphicsFactory : public VOSInterface {
 public:
  // A context that draws into the given bitmap (which it keeps a reference
  // to); the bitmap must be one this runtime made.
  virtual bool CreateImageGraphics(VGSBitmapImage* bitmap, VGSGraphics** result) = 0;
  // A context on a new width x height bitmap, all pixels transparent black.
  virtual bool CreateGraphics(uint32_t width, uint32_t height, VGSGraphics** result) = 0;
  // Decodes an image of the named type from the stream's current position:
  // "png" of every colour type and bit depth (palette, grey, with alpha or
  // transparency chunks, 16-bit samples reduced to their high 8 bits,
  // interlaced or not); "jpeg" baseline or progressive, grey, RGB or CMYK
  // (Adobe-inverted, as such files are written; red = C x K / 255 and so
  // on). The pixels are the file's samples as stored: no gamma or colour
  // profile conversion. False and no bitmap for an unknown type and for a
  // truncated, damaged or oversized file; never a partial image.
  virtual bool CreateBitmapImageFromIO(VOSIO* stream, const VOSCHAR* type,
                                       VGSBitmapImage** result) = 0;
  // A bitmap holding a copy of width x height pixels; null pixels give a
  // transparent black bitmap.
  virtual bool CreateBitmapImage(uint32_t width, uint32_t height, const VOSCOLOR* pixels,
                                 VGSBitmapImage** result) = 0;
};

// The images of a resource's "IMAGETABLE".
class VGSImageTable : public VOSInterface {
 public:
  // The image named `name`, decoded from its file (the type from the file's
  // extension) on every call: a new bitmap with one reference, the
  // caller's. False and *image null for an unknown name or an undecodable
  // file.
  virtual bool GetImage(const VOSCHAR* name, VGSImage** image) const = 0;
};

class VGSImageManager : public VOSInterface {
 public:
  // The image type name for a file extension (with or without a leading
  // dot, compared without regard to case), a new string in *type: "png"
  // for png; "jpeg" for jpg, jpeg and jpe. False and *type null for any
  // other extension.
  virtual bool GetImageTypeFromExtension(const VOSCHAR* extension, VOSString** type) = 0;
};

// Held by the kit; nothing of its own is called.
class VGSGraphicsManager : public VOSInterface {};
