// The JPEG decoder on arbitrary bytes, through CreateBitmapImageFromIO.
#include "fuzz/GraphicsFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> valid = ValidFile(VGS_IMAGE_TYPE_JPEG);
  DecodeAndCheck(FuzzedFile(data, size, valid), VGS_IMAGE_TYPE_JPEG);
  return 0;
}
