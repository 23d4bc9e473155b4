// The system service's UTF-16 decoder on arbitrary units, in both byte
// orders: the passes agree, the output is scalar values, and re-encoding
// gives the units back when nothing was replaced.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/RuntimeFuzzing.h"

namespace {

void Check(VOSSystem* system, const std::vector<VOSCHAR16>& units, uint32_t mode) {
  const long count = system->ConvertFromUTF16(nullptr, units.data(), mode);
  std::vector<VOSCHAR> text(static_cast<size_t>(count) + 1, L'#');
  if (system->ConvertFromUTF16(text.data(), units.data(), mode) != count) __builtin_trap();
  if (text[static_cast<size_t>(count)] != 0) __builtin_trap();
  bool replaced = false;
  for (long i = 0; i < count; ++i) {
    const auto c = static_cast<uint32_t>(text[static_cast<size_t>(i)]);
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) __builtin_trap();
    replaced |= c == 0xFFFD;
  }
  if (replaced) return;
  std::vector<VOSCHAR16> back(static_cast<size_t>(system->ConvertToUTF16(nullptr, text.data(), mode)) + 1);
  system->ConvertToUTF16(back.data(), text.data(), mode);
  for (size_t i = 0; back[i] != 0 || units[i] != 0; ++i)
    if (back[i] != units[i]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<VOSCHAR16> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  units.push_back(0);
  VOSSystem* system = FuzzedSystem();
  Check(system, units, VOS_BYTE_ORDER_LITTLE_ENDIAN);
  Check(system, units, VOS_BYTE_ORDER_BIG_ENDIAN);
  return 0;
}
