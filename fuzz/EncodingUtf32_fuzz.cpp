// UTF-32 to UTF-8: every path agrees, counting equals writing, the writing
// pass stays inside count + 1 bytes, a value of 0x110000 or more anywhere
// fails, and on valid text (no surrogate values) the bytes are ICU's.

#include <unicode/ustring.h>

#include "fuzz/EncodingFuzzing.h"

using encoding_fuzzing::Require;

namespace {

std::vector<unsigned char> IcuUtf8(const uint32_t* units, size_t length) {
  std::vector<UChar> utf16(length * 2 + 1);
  int32_t length16 = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF32(utf16.data(), static_cast<int32_t>(utf16.size()), &length16,
                 reinterpret_cast<const UChar32*>(units), static_cast<int32_t>(length), &status);
  Require(U_SUCCESS(status));
  std::vector<char> out(length * 4 + 1);
  int32_t written = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, utf16.data(), length16, &status);
  Require(U_SUCCESS(status));
  return std::vector<unsigned char>(out.begin(), out.begin() + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0;
  std::vector<uint32_t> storage = encoding_fuzzing::UnitsFrom<uint32_t>(data, size, offset);
  // Raw 32-bit values are mostly far too large; fold most of them into the
  // code point range so that valid texts are common.
  const bool keepRaw = size > 0 && (data[0] & 0x80);
  if (!keepRaw)
    for (size_t i = offset; i + 1 < storage.size(); ++i) storage[i] = storage[i] % 0x110000 ? storage[i] % 0x110000 : 1;
  const uint32_t* text = storage.data() + offset;
  const size_t length = storage.size() - 1 - offset;
  bool failed = false;
  const std::vector<unsigned char> bytes = encoding_fuzzing::EncodeOnEveryPath(
      [&](unsigned char* destination) { return INKConvertVOSCHAR32ToVOSCHAR8(destination, text); }, failed);
  bool tooLarge = false, surrogate = false;
  for (size_t i = 0; i < length; ++i) {
    tooLarge |= text[i] >= 0x110000;
    surrogate |= text[i] >= 0xD800 && text[i] <= 0xDFFF;
  }
  Require(failed == (tooLarge || length == 0));
  if (!tooLarge && !surrogate) Require(bytes == IcuUtf8(text, length));
  return 0;
}
