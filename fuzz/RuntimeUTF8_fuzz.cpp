// The system service's UTF-8 decoder on arbitrary bytes: the counting and
// writing passes agree, every character is a Unicode scalar value, and
// well-formed input survives a round trip. The input is copied into a
// buffer of its exact size plus the terminator, so any over-read is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/RuntimeFuzzing.h"

namespace {

bool IsScalar(VOSCHAR c) {
  const auto value = static_cast<uint32_t>(c);
  return value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<VOSCHAR8> bytes(data, data + size);
  bytes.push_back(0);
  VOSSystem* system = FuzzedSystem();
  const long count = system->ConvertFromUTF8(nullptr, bytes.data());
  std::vector<VOSCHAR> text(static_cast<size_t>(count) + 1, L'#');
  if (system->ConvertFromUTF8(text.data(), bytes.data()) != count) __builtin_trap();
  if (text[static_cast<size_t>(count)] != 0) __builtin_trap();
  bool replaced = false;
  for (long i = 0; i < count; ++i) {
    if (!IsScalar(text[static_cast<size_t>(i)])) __builtin_trap();
    replaced |= text[static_cast<size_t>(i)] == 0xFFFD;
  }
  // Without replacements the text encodes back to the bytes up to the first zero.
  if (!replaced) {
    std::vector<VOSCHAR8> back(static_cast<size_t>(system->ConvertToUTF8(nullptr, text.data())) + 1);
    system->ConvertToUTF8(back.data(), text.data());
    for (size_t i = 0; back[i] != 0 || bytes[i] != 0; ++i)
      if (back[i] != bytes[i]) __builtin_trap();
  }
  return 0;
}
