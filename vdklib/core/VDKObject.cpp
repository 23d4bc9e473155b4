#include "vdklib/core/VDKObject.h"

#include <algorithm>
#include <limits>

int32_t VDKCompareAddresses(const void* self, const void* other) {
  // Unsigned subtraction wraps modulo 2^64; read back as signed it is the
  // exact distance, since user-space addresses lie far less than 2^63 apart.
  const auto distance = static_cast<int64_t>(reinterpret_cast<uintptr_t>(self) -
                                             reinterpret_cast<uintptr_t>(other));
  const int64_t units = distance >> 2;
  return static_cast<int32_t>(std::clamp<int64_t>(units, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
