// The kit's imaging: the graphics environment (the three graphics holders,
// their set-up and take-down), resource images and image files, image
// transforms, export of an image as C source text, rounded buttons, and
// composite bitmaps of an image and a caption.
//
// Everything is drawn by the graphics runtime (runtime/VGSGraphics.h); the
// kit rasterises nothing itself. The kit's environment (VDKSetupEnvironment)
// must be built first, and the graphics environment set up after it and
// taken down before it.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/VDKGeometry.h"
#include "vdklib/VDKGraphicsHolders.h"
#include "vdklib/VDKString.h"

// Empties and refetches the factory and the manager from g_oRoot. With both,
// and when g_oResource is held, empties g_oImageTable and takes the
// resource's "IMAGETABLE" into it (a missing table is no failure); true.
// Without both, empties the two and returns false; the image table is then
// left as it was.
bool VDKSetupGraphicsEnvironment();

// Releases and empties the factory, the manager and the image table, in that
// order. Harmless when they are empty.
void VDKTakedownGraphicsEnvironment();

// Appends to the host's list of required components one data object for
// each of VGS_GRAPHICS_FACTORY_GUID and VGS_GRAPHICS_MANAGER_GUID, holding
// the identifier's 16 bytes. What the creation and the list answer is not
// looked at.
void VDKAddGraphicsRequirements(VOSList* list);

// The image named `name` in g_oImageTable, in `table`, or in the
// "IMAGETABLE" of `resource`. *image is set on every path (null when nothing
// was found) to what the table's GetImage hands out, unchanged; the result is
// whether it is non-null. `resource` must not be null.
bool VDKGetResImage(const VOSCHAR* name, VGSImage** image);
bool VDKGetResImage(const VOSCHAR* name, const VGSImageTable* table, VGSImage** image);
bool VDKGetResImage(const VOSCHAR* name, const VOSResource* resource, VGSImage** image);

// The graphics runtime's image type name for a file extension (the image
// manager's answer, fetched anew for every call), or an empty string.
VDKString VDKGetImageTypeFromExtension(const VOSCHAR* extension);

// Writes the image to the file at `path`, in the type its extension names.
// The image is written to a new file beside the path, which then replaces
// the path's file in one step (a rename): a failed save (no type for the
// extension, an encoder failure, a full disk) leaves a file already at the
// path exactly as it was and leaves no partial file behind. A null path
// gives false without touching the file system. The new file gets the
// stream's creation mode (0644 before the umask), not the old file's, and a
// symbolic link at the path is replaced by the file, not followed. Needs
// the kit's environment (system object, stream factory) and a non-null
// image.
bool VDKSaveImageToFile(VGSImage* image, const VOSCHAR* path);

// ---------------------------------------------------------------------------
// Transforms. Each creating operation clears *result first and returns
// whether it holds a new bitmap, which belongs to the caller. None changes
// its input. They need g_oGraphicsFactory.

// A copy of the image drawn, smoothed, over the rectangle 0, 0, size.width,
// size.height into a new bitmap of the size's sides truncated to whole
// pixels: 10.7 x 5.2 makes a 10 x 5 bitmap. A negative or not-a-number side
// counts as 0 pixels, a side past 32 bits as the most there are (which the
// runtime refuses).
bool VDKCreateSizedImage(const VGSBitmapImage* image, VOSSIZE size, VGSBitmapImage** result);

// A sized copy scaled uniformly (single precision) to fit into `size`,
// never enlarged: 400 x 100 into 200 x 200 gives 200 x 50, into 1000 x 1000
// a same-size copy. False for an image with no rows or columns.
bool VDKCreateAspectRatioImage(const VGSBitmapImage* image, VOSSIZE size, VGSBitmapImage** result);

// A grey copy with the same size and alpha: every pixel's red, green and
// blue become trunc((R x 0.299 + G x 0.587) + B x 0.114), evaluated in
// double precision in that order (so 128, 128, 128 gives 127: the sum comes
// out just below 128). False for an image with no rows or columns.
bool VDKCreateGrayscaleBitmap(const VGSBitmapImage* image, VGSBitmapImage** result);

// Draws the image into `rect` of the context, scaled uniformly to fit,
// never enlarged, centred: a 100 x 50 image in 0, 0, 300, 300 goes to 100,
// 125, 200, 175. The image is measured against the normalised rectangle and
// placed from the left and top as passed. Nothing for a null image or one
// with no rows or columns. `graphics` must not be null.
void VDKDrawAspectRatioImage(const VGSBitmapImage* image, VOSRECT rect, VGSGraphics* graphics);

// ---------------------------------------------------------------------------
// Export as source text

// Decodes the file at `path` as the type of the extension "png" (whatever
// its own extension) and emits, through g_oDebug's Trace (source
// "vdklib/VDKGraphics", function "VDKCreateImageStructFromFile",
// attributes 0, 2, 0, 0), one piece per call:
//
//   #define icon_WIDTH 2
//   #define icon_HEIGHT 2
//
//   VOSCOLOR icon_DATA[] =
//   {   0xff000000, 0xffffffff,
//     0x00000000, 0xff0000ff };
//
// (and an empty last line): each row one line of eight-digit lower-case
// words, 2 x w x h + 2 x h + 5 calls in all. C has no empty array, so an
// image with no rows or no columns emits its two defines and the array
// "{ 0 };" (a one-word placeholder outside its width x height of 0): the
// two defines, the array line, "{ ", "0 };", a line feed and the last line
// feed, seven calls. Nothing at all when the file cannot be opened or
// decoded.
void VDKCreateImageStructFromFile(const VOSCHAR* path, const VOSCHAR* name);

// ---------------------------------------------------------------------------
// Rounded shapes and buttons

// A closed polygon of 600 points (four corner arcs of 150) around `rect`
// with corners of radius |radius|, cut to half the shorter side; made by
// g_oGeometryFactory. Clears *shape first; true when it holds the shape.
bool CreateRoundedRectPolygon(VDKRect rect, float radius, VOSPolygonShape** shape);

// A button bitmap: the rounded body (radius) filled with fillTop, or with a
// vertical gradient from fillTop to fillBottom (one line per pixel row), the
// text centred on it in textColour (font, fontSize, `style` as the runtime's
// VGS_TEXT_STYLE_* bits), then a 2-pixel outline. The bitmap is the measured
// text plus 2 + radius + margin on each axis. Clears *result first; true
// when it holds the new bitmap, which belongs to the caller. False when a
// context, the body or the bitmap cannot be made.
bool VDKCreateRoundedButtonImage(float radius, VOSSIZE margin, const VOSCHAR* text,
                                 const VOSCHAR* font, float fontSize, unsigned long style,
                                 VOSCOLOR fillTop, VOSCOLOR fillBottom, VOSCOLOR outline,
                                 VOSCOLOR textColour, VGSBitmapImage** result);

// ---------------------------------------------------------------------------
// Composite bitmaps and formatted text

// One caption line of a composite bitmap.
struct VGS_GRAPHICS_TEXT_INFO {
  VDKString text;  // the line, without its line feed
  VOSSIZE size;    // measured width and height
  VOSRECT rect;    // where the line is drawn; all 0 until laid out
};

// Caption positions and options of VDKCreateCompositeBitmap's flags: the
// lowest of the bits 1, 2 and 4 decides the position (3 acts as 1); with
// none of them the caption goes right of the image.
inline constexpr unsigned long kVDKCaptionLeft = 0x1;
inline constexpr unsigned long kVDKCaptionBelow = 0x2;
inline constexpr unsigned long kVDKCaptionAbove = 0x4;
inline constexpr unsigned long kVDKCaptionSpread = 0x10;  // lines spread over the height
// Width and height both this: the bitmap takes the size it needs.
inline constexpr unsigned long kVDKAutomaticSize = 0xFFFFFFFF;

// The image (may be null) and the caption's lines (split at line feeds; a
// null or empty caption has none) laid out side by side or one above the
// other, 5 pixels from the edges and apart, in a bitmap of the given size
// (an image too large for it is scaled down to fit) or, with both sides
// kVDKAutomaticSize, of the size they need. Rendered in a new context: with
// system flags 0 the caption becomes a black mask (alpha 255 minus the
// rendered grey; its colour is not kept) over a transparent bitmap, with
// flags exactly 0x100000 it is drawn smoothed in textColour. A given width
// or height below 10 leaves no room inside the margins: false, and nothing
// is made. When the image would need a scaled copy that cannot be made, the
// caption is rendered without it. Clears *result first; true when it holds
// the new bitmap, which belongs to the caller.
bool VDKCreateCompositeBitmap(const VGSBitmapImage* image, const VOSCHAR* caption,
                              const VOSCHAR* font, float fontSize, VOSCOLOR textColour,
                              unsigned long flags, unsigned long width, unsigned long height,
                              VGSBitmapImage** result);

// Draws the text into `rect` of the context in the kit's default font
// (VDKGetDefaultFont), bold, centred, in opaque dark grey 0xFF212121, with
// `flags` handed to DrawText. A fontSize of exactly 0 picks the largest
// whole size up to 72 whose next size no longer fits the rectangle's height
// (0 when size 1 does not fit). Smoothing is on while drawing and restored
// afterwards. Nothing for a null or empty text, or when no measuring
// context can be made for the size search.
void VDKDrawFormattedText(VGSGraphics* graphics, float fontSize, unsigned long flags,
                          const VOSCHAR* text, VDKRect rect);
