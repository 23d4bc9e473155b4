// Draws "Hello" into a 200 x 60 bitmap and saves it as hello.png.
#include "runtime/VGSGraphics.h"
#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSQuery.h"

int main() {
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put()) || !VGSRegisterGraphicsRuntime(root.get())) return 1;
  auto graphics = VOSGetInterface<VGSGraphicsFactory>(root.get(), VGS_GRAPHICS_FACTORY_GUID);
  auto streams = VOSGetInterface<VOSIOFactory>(root.get(), VOS_IO_FACTORY_GUID);

  VOSPtr<VGSGraphics> context;                       // a 200 x 60 bitmap, transparent black
  if (!graphics || !streams || !graphics->CreateGraphics(200, 60, context.put())) return 2;
  context->FillRect({0, 0, 200, 60}, 0xFFFFFFFF);    // 0xAARRGGBB, straight alpha
  context->DrawText(L"Hello", {0, 0, 200, 60}, L"DejaVu Sans", 24, VGS_TEXT_STYLE_BOLD,
                    VGS_TEXT_ALIGN_CENTER, VGS_TEXT_FLAG_SINGLE_LINE, 0xFF204080);

  VGSBitmapImage* bitmap = nullptr;                  // lent: the context keeps it
  VOSPtr<VOSIO> file;
  context->GetImage(&bitmap);
  streams->CreateIO(file.put());
  if (!file->Open(L"hello.png", VOS_IO_MODE_READ_WRITE) ||
      !bitmap->SaveToIO(file.get(), VGS_IMAGE_TYPE_PNG)) return 3;

  file.reset(), context.reset(), graphics.reset(), streams.reset(), root.reset();
  return VOSLiveObjectCount() == 0 ? 0 : 4;          // both runtimes' objects are counted
}
