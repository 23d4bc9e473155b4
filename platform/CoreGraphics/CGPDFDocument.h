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

// The page's box in its own units (points), not rotated. Every box is the
// page's visible area (its crop box, which is its media box unless the page
// says otherwise); the null rectangle (0, 0, 0, 0) for a null page.
CGRect CGPDFPageGetBoxRect(CGPDFPageRef page, CGPDFBox box);

// The transform that maps the page's box into `rect`: the page is turned by
// its own rotation plus `rotate` degrees clockwise (a multiple of 90; others
// are rounded to the nearest one), centred on the rectangle and scaled down
// to fit it, never up; with preserveAspectRatio both axes take the smaller
// scale, otherwise each fits on its own. Meant for CGContextDrawPDFPage: the
// page's own rotation is already part of the space it draws in, so only
// `rotate` turns it here. Identity for a null page.
CGAffineTransform CGPDFPageGetDrawingTransform(CGPDFPageRef page, CGPDFBox box, CGRect rect, int rotate,
                                               bool preserveAspectRatio);

// Draws the page, clipped to its box, into the current user space: the
// page's box (as CGPDFPageGetBoxRect gives it, but with width and height
// swapped for a page turned by 90 or 270 degrees) lies at its own
// coordinates, upright as the page is meant to be read. The background is
// not painted.
void CGContextDrawPDFPage(CGContextRef context, CGPDFPageRef page);
