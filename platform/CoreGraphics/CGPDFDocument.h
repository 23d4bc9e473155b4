// PDF documents and their pages.
//
// A document may be used from several threads, one at a time: every call on
// a document or on one of its pages takes the document's lock.
#pragma once

#include "CoreFoundation/CFURL.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGDataProvider.h"

struct CGPDFDocument;
using CGPDFDocumentRef = CGPDFDocument*;
struct CGPDFPage;
using CGPDFPageRef = CGPDFPage*;

CFTypeID CGPDFDocumentGetTypeID();

// A document read from the provider's bytes (the document keeps the
// provider); null when they are no PDF, or one that needs a password.
CGPDFDocumentRef CGPDFDocumentCreateWithProvider(CGDataProviderRef provider);
// A document read from the file a file URL names; null as above, or when
// the file cannot be read.
CGPDFDocumentRef CGPDFDocumentCreateWithURL(CFURLRef url);
// As CFRetain and CFRelease (null is ignored).
CGPDFDocumentRef CGPDFDocumentRetain(CGPDFDocumentRef document);
void CGPDFDocumentRelease(CGPDFDocumentRef document);
size_t CGPDFDocumentGetNumberOfPages(CGPDFDocumentRef document);
// Page `pageNumber`, counted from 1, lent for the life of the document;
// null outside 1 to the number of pages.
CGPDFPageRef CGPDFDocumentGetPage(CGPDFDocumentRef document, size_t pageNumber);

CGPDFDocumentRef CGPDFPageGetDocument(CGPDFPageRef page);
size_t CGPDFPageGetPageNumber(CGPDFPageRef page);

using CGPDFBox = int32_t;
enum : CGPDFBox {
  kCGPDFMediaBox = 0,
  kCGPDFCropBox = 1,
  kCGPDFBleedBox = 2,
  kCGPDFTrimBox = 3,
  kCGPDFArtBox = 4,
};

// The page's box of that kind in its own unturned units (points), as the
// PDF format defines it: the media box; the crop box, the media box unless
// the page names one; the bleed, trim and art boxes, the crop box unless
// named; each clipped to the media box. The null rectangle (0, 0, 0, 0) for
// a null page, an unknown kind, and a box with a number that is not finite
// (a number too long for a double or too large for a CGFloat), which is
// taken as empty.
CGRect CGPDFPageGetBoxRect(CGPDFPageRef page, CGPDFBox box);

// How the page turns itself when shown (its /Rotate): 0, 90, 180 or 270
// degrees clockwise; 0 for a null page.
int CGPDFPageGetRotationAngle(CGPDFPageRef page);

// The transform that maps the page's box (as CGPDFPageGetBoxRect gives it)
// into `rect`: the box is turned by the page's own rotation plus `rotate`
// degrees clockwise (a multiple of 90; others are rounded to the nearest
// one), centred on the rectangle and scaled down to fit it, never up; with
// preserveAspectRatio both axes take the smaller scale, otherwise each fits
// on its own. Identity for a null page, an unknown kind or a box of no size.
CGAffineTransform CGPDFPageGetDrawingTransform(CGPDFPageRef page, CGPDFBox box, CGRect rect, int rotate,
                                               bool preserveAspectRatio);

// Draws the page, clipped to its crop box, into the current user space,
// taken as the page's own unturned space: the page's content lands at its
// own coordinates, and the page's rotation is left to the transform (so
// CGPDFPageGetDrawingTransform shows it as it is meant to be read). The
// background is not painted.
void CGContextDrawPDFPage(CGContextRef context, CGPDFPageRef page);
