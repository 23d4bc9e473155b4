// Renders the first page of a PDF file, at twice its size in points, into a
// PNG file through the kit's bridges: pdf_page <file.pdf> <file.png>
#include <CoreGraphics/CoreGraphics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "vdklib/VDK.h"
#include "vdklib/mac/VDKMac.h"

namespace {

std::wstring Wide(const char* text) {
  std::wstring wide(std::strlen(text), L'\0');  // never more characters than bytes
  // mbstowcs returns size_t(-1) when the bytes are not valid in the current locale. The result
  // then becomes empty, which main answers with the usage text.
  const size_t length = std::mbstowcs(wide.data(), text, wide.size());
  wide.resize(length == size_t(-1) ? 0 : length);
  return wide;
}

bool RenderFirstPage(const char* pdf, const std::wstring& png) {
  CGDataProviderRef file = CGDataProviderCreateWithFilename(pdf);
  CGPDFDocumentRef document = file ? CGPDFDocumentCreateWithProvider(file) : nullptr;
  // The document holds its own reference to the provider, so this one can go at once, whether or
  // not the document was made.
  CGDataProviderRelease(file);
  VOSPtr<VGSImage> page;
  // The chain stops at the first failure, so a missing document or one without pages is never
  // drawn from. Page numbers start at 1. The document is released only after the page has been
  // drawn and saved.
  const bool saved = document && CGPDFDocumentGetNumberOfPages(document) > 0 &&
                     CreateBitmapImageFromCGPDFPage(CGPDFDocumentGetPage(document, 1), 0, page.put()) &&
                     VDKSaveImageToFile(page.get(), png.c_str());
  CGPDFDocumentRelease(document);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const std::wstring png = argc == 3 ? Wide(argv[2]) : std::wstring();
  if (png.empty()) {
    std::fprintf(stderr, "usage: pdf_page <file.pdf> <file.png>\n");
    return 1;
  }
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put()) || !VGSRegisterGraphicsRuntime(root.get()) ||
      !VDKSetupEnvironment(root.get(), nullptr) || !VDKSetupGraphicsEnvironment())
    return 2;
  const bool rendered = RenderFirstPage(argv[1], png);
  // Teardown runs in the reverse order of setup, with the root last. The page image is already
  // gone, as RenderFirstPage released it on return.
  VDKTakedownGraphicsEnvironment();
  VDKTakedownEnvironment();
  root.reset();
  if (!rendered) {
    std::fprintf(stderr, "pdf_page: cannot render the first page of %s\n", argv[1]);
    return 3;
  }
  std::printf("pdf_page: %s\n", argv[2]);
  // An object still alive in either count gives 4, even though the PNG was written.
  return VOSLiveObjectCount() == 0 && CFLiveObjectCount() == 0 ? 0 : 4;
}
