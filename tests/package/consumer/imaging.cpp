// Builds the kit's environment and its graphics environment over both
// installed runtimes, with the kit included through its umbrella header
// only, makes a rounded button and a grey copy of it, and tears everything
// down again. Exit 0 on success.
#include <cstdio>

#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "vdklib/VDK.h"

namespace {

int MakeButton() {
  VOSPtr<VGSBitmapImage> button;
  if (!VDKCreateRoundedButtonImage(6.0f, VOSSIZE{4, 4}, L"OK", L"DejaVu Sans", 12.0f, VGS_TEXT_STYLE_PLAIN,
                                   0xFFE0E0E0, 0xFFA0A0A0, 0xFF202020, 0xFF000000, button.put()))
    return 4;
  if (button->GetWidth() == 0 || button->GetHeight() == 0) return 5;
  VOSPtr<VGSBitmapImage> grey;
  if (!VDKCreateGrayscaleBitmap(button.get(), grey.put()) || grey->GetWidth() != button->GetWidth()) return 6;
  return 0;
}

}  // namespace

int main() {
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put()) || !VGSRegisterGraphicsRuntime(root.get())) return 1;
  if (!VDKSetupEnvironment(root.get(), nullptr)) return 2;
  if (!VDKSetupGraphicsEnvironment()) return 3;
  const int status = MakeButton();
  VDKTakedownGraphicsEnvironment();
  VDKTakedownEnvironment();
  root.reset();
  if (status == 0 && VOSLiveObjectCount() != 0) return 9;
  if (status == 0) std::puts("imaging consumer: ok");
  return status;
}
