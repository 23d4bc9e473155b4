// UTF-16 to UTF-8: every path agrees, counting equals writing, the writing
// pass stays inside count + 1 bytes, a trailing high surrogate fails, and on
// valid text (no unpaired surrogates) the bytes are ICU's.

#include <unicode/ustring.h>

#include "fuzz/EncodingFuzzing.h"

using encoding_fuzzing::Require;

namespace {

// The mask keeps the top six bits, so 0xD800 to 0xDBFF match: 0xD83D & 0xFC00 is 0xD800.
bool IsHigh(uint16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool IsLow(uint16_t unit) { return (unit & 0xFC00) == 0xDC00; }

bool HasUnpairedSurrogate(const uint16_t* units, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (IsHigh(units[i]) && i + 1 < length && IsLow(units[i + 1])) {
      // Steps over the low half of a pair, which the next round would otherwise report as
      // unpaired.
      ++i;
    } else if (IsHigh(units[i]) || IsLow(units[i])) {
      return true;
    }
  }
  return false;
}

std::vector<unsigned char> IcuUtf8(const uint16_t* units, size_t length) {
  // A unit needs at most three bytes, since a surrogate pair takes four for its two units. The
  // extra byte keeps the buffer from being empty when length is 0.
  std::vector<char> out(length * 3 + 1);
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, reinterpret_cast<const UChar*>(units),
              static_cast<int32_t>(length), &status);
  Require(U_SUCCESS(status));
  return std::vector<unsigned char>(out.begin(), out.begin() + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0;
  const std::vector<uint16_t> storage = encoding_fuzzing::UnitsFrom<uint16_t>(data, size, offset);
  const uint16_t* text = storage.data() + offset;
  // Leaves out the filler units before the text and the closing zero: 6 stored units at offset 3
  // give a length of 2.
  const size_t length = storage.size() - 1 - offset;
  bool failed = false;
  const std::vector<unsigned char> bytes = encoding_fuzzing::EncodeOnEveryPath(
      [&](unsigned char* destination) { return INKConvertVOSCHAR16ToVOSCHAR8(destination, text); }, failed);
  const bool endsInHigh = length > 0 && IsHigh(text[length - 1]);
  // EncodeOnEveryPath reports an empty result as failed, so empty text counts as a failure here
  // too.
  Require(failed == (endsInHigh || length == 0));
  // ICU reports an error for unpaired surrogates, which would trip the Require in IcuUtf8, so such
  // texts are not compared.
  if (!HasUnpairedSurrogate(text, length)) Require(bytes == IcuUtf8(text, length));
  return 0;
}
