// The PNG decoder on arbitrary bytes, through CreateBitmapImageFromIO. For
// inputs built on a valid file, the chunks' checksums are mended, so that
// the fuzzer reaches the image data and not only the checksum test.
#include <zlib.h>

#include "fuzz/GraphicsFuzzing.h"

namespace {

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void MendChecksums(std::vector<uint8_t>& file) {
  size_t at = 8;  // after the signature
  while (at + 12 <= file.size()) {
    const uint32_t length = BigEndian(&file[at]);
    if (length > file.size() - at - 12) return;
    const uint32_t crc = uint32_t(crc32(0, &file[at + 4], length + 4));
    for (int i = 0; i < 4; ++i) file[at + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> valid = ValidFile(VGS_IMAGE_TYPE_PNG);
  std::vector<uint8_t> file = FuzzedFile(data, size, valid);
  if (size >= 2 && (data[0] & 1) && !(data[0] & 4)) MendChecksums(file);
  DecodeAndCheck(std::move(file), VGS_IMAGE_TYPE_PNG);
  return 0;
}
