// The subset of the platform's CoreGraphics that this system uses, over
// cairo (bitmaps, images, drawing) and poppler (PDF pages), with the
// framework's names.
#pragma once

#include "CoreGraphics/CGColorSpace.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGDataProvider.h"
#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPDFDocument.h"
