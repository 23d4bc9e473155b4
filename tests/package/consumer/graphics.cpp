// Sets up both installed runtimes, draws a filled rectangle, a line and a
// text, saves the picture as a PNG (the path given first), decodes it again
// and checks a pixel. Exit 0 on success.
#include <cstdio>
#include <cstdlib>

#include "runtime/VGSGraphics.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSQuery.h"

namespace {

// Draws through the graphics factory, writes the result through one stream and reads it back
// through another, so the pixel check covers the PNG encoder and decoder as well as the drawing.
// Each stage that fails has its own exit code, 2 to 8 here, while main uses 1 for setup and 9 for
// objects still alive at the end.
int Draw(VOSRoot* root, const wchar_t* path) {
  VOSPtr<VGSGraphicsFactory> graphics =
      VOSGetInterface<VGSGraphicsFactory>(root, VGS_GRAPHICS_FACTORY_GUID);
  VOSPtr<VOSIOFactory> streams = VOSGetInterface<VOSIOFactory>(root, VOS_IO_FACTORY_GUID);
  if (!graphics || !streams) return 2;

  VOSPtr<VGSGraphics> context;
  if (!graphics->CreateGraphics(160, 48, context.put())) return 3;
  context->FillRect({0, 0, 160, 48}, 0xFFFFFFFF);
  context->FillRect({4, 4, 28, 44}, 0xFF2060C0);
  const VOSPOINT line[] = {{32, 40}, {156, 40}};
  context->DrawLines(line, 2, 0xFFC02020, 1.0f, VGS_LINE_DASH_SOLID, VGS_LINE_CAP_BUTT,
                     VGS_LINE_CAP_BUTT, VGS_LINE_JOIN_MITER);
  if (!context->DrawText(L"installed", {32, 4, 156, 36}, L"DejaVu Sans", 20,
                         VGS_TEXT_STYLE_PLAIN, VGS_TEXT_ALIGN_CENTER, VGS_TEXT_FLAG_SINGLE_LINE,
                         0xFF000000))
    return 4;

  VGSBitmapImage* drawn = nullptr;  // lent by the context
  VOSPtr<VOSIO> out;
  if (!context->GetImage(&drawn) || !streams->CreateIO(out.put()) ||
      !out->Open(path, VOS_IO_MODE_READ_WRITE) || !drawn->SaveToIO(out.get(), VGS_IMAGE_TYPE_PNG))
    return 5;
  // Lets go of the writing stream before the same path is opened for reading.
  out.reset();

  VOSPtr<VOSIO> in;
  VOSPtr<VGSBitmapImage> decoded;
  if (!streams->CreateIO(in.put()) || !in->Open(path, VOS_IO_MODE_READ) ||
      !graphics->CreateBitmapImageFromIO(in.get(), VGS_IMAGE_TYPE_PNG, decoded.put()))
    return 6;
  VOSCOLOR pixels[160 * 48];
  // The checks below index rows of 160 pixels, so the width must match first.
  if (decoded->GetWidth() != 160 || !decoded->GetPixels(pixels)) return 7;
  // Index 10 * 160 + 10 is the point (10, 10), inside the blue rectangle; 40 * 160 + 100 is (100,
  // 40), on the red line and below the text box, which ends at 36.
  if (pixels[10 * 160 + 10] != 0xFF2060C0 || pixels[40 * 160 + 100] != 0xFFC02020) return 8;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  wchar_t path[1024];
  if (std::mbstowcs(path, argv[1], 1023) == size_t(-1)) return 1;
  // mbstowcs adds no terminator when it fills all 1023 places, so the last one is set here.
  path[1023] = 0;
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put()) || !VGSRegisterGraphicsRuntime(root.get())) return 1;
  const int status = Draw(root.get(), path);
  // The root must go before the count, or it would itself be counted as alive.
  root.reset();
  if (status == 0 && VOSLiveObjectCount() != 0) return 9;
  if (status == 0) std::puts("graphics consumer: ok");
  return status;
}
