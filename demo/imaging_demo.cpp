// Renders, into PNG files in the folder given first, what the kit's imaging
// makes of the pictures given next (a small photograph, then a larger
// picture), and prints each file's path:
//   - a composite bitmap for each caption position, with the photograph and
//     a two-line caption, under the system flags 0 (the caption as a black
//     mask) and 0x100000 (the caption smoothed, in its colour);
//   - a solid and a gradient button;
//   - the grey and the aspect-fitted copies of the larger picture.
#include <cstdio>
#include <string>

#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSLocalRuntime.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/imaging/VDKGraphicsButtons.h"
#include "vdklib/imaging/VDKGraphicsComposite.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/imaging/VDKGraphicsFiles.h"
#include "vdklib/imaging/VDKGraphicsTransforms.h"

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool Save(VGSImage* image, const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + ".png";
  if (!image || !VDKSaveImageToFile(image, Wide(path).c_str())) {
    std::fprintf(stderr, "could not make %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

VOSPtr<VGSBitmapImage> Load(const std::string& path) {
  VOSPtr<VOSIO> stream;
  VOSPtr<VGSBitmapImage> bitmap;
  if (g_oIOFactory->CreateIO(stream.put()) && stream->Open(Wide(path).c_str(), VOS_IO_MODE_READ))
    g_oGraphicsFactory->CreateBitmapImageFromIO(stream.get(), VDKGetImageTypeFromExtension(L"png").GetCharArray(),
                                                bitmap.put());
  return bitmap;
}

struct Position {
  unsigned long flags;
  const char* name;
};
constexpr Position kPositions[] = {
    {0, "right"}, {kVDKCaptionLeft, "left"}, {kVDKCaptionBelow, "below"}, {kVDKCaptionAbove, "above"}};

// The composites of one setting of the system flags, in a root of its own.
bool Composites(uint32_t systemFlags, const char* setting, const std::string& photoPath, const std::string& folder) {
  VOSRuntimeSettings settings;
  settings.systemFlags = systemFlags;
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(settings, root.put()) || !VGSRegisterGraphicsRuntime(root.get()) ||
      !VDKSetupEnvironment(root.get(), nullptr) || !VDKSetupGraphicsEnvironment())
    return false;
  bool ok = true;
  {
    const VOSPtr<VGSBitmapImage> photo = Load(photoPath);
    ok = static_cast<bool>(photo);
    for (const Position& position : kPositions) {
      VOSPtr<VGSBitmapImage> composite;
      VDKCreateCompositeBitmap(photo.get(), L"A rose\nin the garden", L"DejaVu Sans", 13, 0xFFB0203C,
                               position.flags, kVDKAutomaticSize, kVDKAutomaticSize, composite.put());
      ok = Save(composite.get(), folder, std::string("composite-") + position.name + "-" + setting) && ok;
    }
  }
  VDKTakedownGraphicsEnvironment();
  VDKTakedownEnvironment();
  return ok;
}

bool ButtonsAndCopies(const std::string& picturePath, const std::string& folder) {
  VOSRuntimeSettings settings;
  settings.systemFlags = 0x100000;
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(settings, root.put()) || !VGSRegisterGraphicsRuntime(root.get()) ||
      !VDKSetupEnvironment(root.get(), nullptr) || !VDKSetupGraphicsEnvironment())
    return false;
  bool ok = true;
  {
    VOSPtr<VGSBitmapImage> solid, gradient, grey, fitted;
    VDKCreateRoundedButtonImage(10, VOSSIZE{28, 14}, L"Install", L"DejaVu Sans", 16, VGS_TEXT_STYLE_BOLD, 0xFF2A7BE4,
                                0xFF2A7BE4, 0xFF123A6E, 0xFFFFFFFF, solid.put());
    VDKCreateRoundedButtonImage(14, VOSSIZE{28, 14}, L"Update now", L"DejaVu Sans", 16, VGS_TEXT_STYLE_BOLD,
                                0xFFFDFDFD, 0xFF9AA7B8, 0xFF4A5566, 0xFF1A2230, gradient.put());
    ok = Save(solid.get(), folder, "button-solid") && ok;
    ok = Save(gradient.get(), folder, "button-gradient") && ok;
    const VOSPtr<VGSBitmapImage> picture = Load(picturePath);
    VDKCreateGrayscaleBitmap(picture.get(), grey.put());
    VDKCreateAspectRatioImage(picture.get(), VOSSIZE{160, 160}, fitted.put());
    ok = Save(grey.get(), folder, "copy-grey") && ok;
    ok = Save(fitted.get(), folder, "copy-fitted-160") && ok;
  }
  VDKTakedownGraphicsEnvironment();
  VDKTakedownEnvironment();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <output folder> <photograph.png> <picture.png>\n", argv[0]);
    return 2;
  }
  bool ok = Composites(0, "flags-0", argv[2], argv[1]);
  ok = Composites(0x100000, "flags-100000", argv[2], argv[1]) && ok;
  ok = ButtonsAndCopies(argv[3], argv[1]) && ok;
  return ok ? 0 : 1;
}
