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
// The meaning of the numeric style, alignment and flag arguments of the text
// and line operations belongs to the graphics runtime; the kit passes the
// values its callers state.
#pragma once

#include "runtime/VOSIO.h"
#include "runtime/VOSShapes.h"
#include "runtime/VOSString.h"

class VGSImage : public VOSObject {
 public:
  // Encodes the image into the stream in the named type (an image type name
  // as VGSImageManager::GetImageTypeFromExtension gives it). False for an
  // unknown type or a failed write.
  virtual bool SaveToIO(VOSIO* stream, const VOSCHAR* type) const = 0;
  virtual uint32_t GetWidth() const = 0;
  virtual uint32_t GetHeight() const = 0;
};

class VGSBitmapImage : public VGSImage {
 public:
  // Copies the width x height pixels into `buffer`.
  virtual bool GetPixels(VOSCOLOR* buffer) const = 0;
};

// A drawing context on a bitmap.
class VGSGraphics : public VOSInterface {
 public:
  // Draws the whole image scaled into the rectangle.
  virtual bool DrawImage(const VGSImage* image, VOSRECT rect) = 0;
  // Lends the context's bitmap: it stays the context's (no reference is
  // added; the caller Copies it to keep it).
  virtual bool GetImage(VGSBitmapImage** bitmap) = 0;
  virtual bool DrawText(const VOSCHAR* text, VOSRECT rect, const VOSCHAR* font, float fontSize,
                        uint32_t style, uint32_t alignment, uint32_t flags, VOSCOLOR colour) = 0;
  // The size the text would take: *size receives width and height.
  virtual bool MeasureText(const VOSCHAR* text, const VOSCHAR* font, float fontSize,
                           uint32_t alignment, uint32_t style, uint32_t flags, VOSSIZE* size) = 0;
  // A line through `count` points.
  virtual bool DrawLines(const VOSPOINT* points, uint32_t count, VOSCOLOR colour, float width,
                         uint32_t dash, uint32_t startCap, uint32_t endCap, uint32_t join) = 0;
  // Strokes the shape's outline.
  virtual bool DrawShape(const VOSShape* shape, VOSCOLOR colour, float width, uint32_t dash,
                         uint32_t join, uint32_t flags) = 0;
  virtual bool FillShape(const VOSShape* shape, VOSCOLOR colour) = 0;
  virtual bool FillRect(VOSRECT rect, VOSCOLOR colour) = 0;
  // Antialiasing and smooth image scaling, on or off.
  virtual void SetSmoothing(bool smoothing) = 0;
  virtual bool GetSmoothing() const = 0;
  // Limits drawing to the shape (intersected with the current clip).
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
  // A context that draws into the given bitmap (which it keeps a reference to).
  virtual bool CreateImageGraphics(VGSBitmapImage* bitmap, VGSGraphics** result) = 0;
  // A context on a new width x height bitmap, all pixels transparent black.
  virtual bool CreateGraphics(uint32_t width, uint32_t height, VGSGraphics** result) = 0;
  // Decodes an image of the named type from the stream's current position.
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
  // The image named `name`, with a reference added (the caller releases
  // it). False and *image null for an unknown name or an undecodable file.
  virtual bool GetImage(const VOSCHAR* name, VGSImage** image) const = 0;
};

class VGSImageManager : public VOSInterface {
 public:
  // The image type name for a file extension (given without its dot,
  // compared without regard to case), a new string in *type. False and
  // *type null for an extension no coder knows.
  virtual bool GetImageTypeFromExtension(const VOSCHAR* extension, VOSString** type) = 0;
};

// Held by the kit; nothing of its own is called.
class VGSGraphicsManager : public VOSInterface {};
