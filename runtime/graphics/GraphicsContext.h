// The drawing context: cairo on a bitmap's premultiplied surface.
#pragma once

#include "runtime/VGSGraphics.h"
#include "runtime/graphics/GraphicsBitmap.h"

namespace vgs_local {

// A new context (one reference) drawing into `bitmap`, which it keeps a
// reference to; null when the bitmap's surface cannot be made.
VGSGraphics* NewGraphics(Bitmap* bitmap);

}  // namespace vgs_local
