#include "vdklib/VDKObject.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#include "vdklib/VDKString.h"

int32_t VDKCompareAddresses(const void* self, const void* other) {
  // Unsigned subtraction wraps modulo 2^64; read back as signed it is the
  // exact distance, since user-space addresses lie far less than 2^63 apart.
  const auto distance = static_cast<int64_t>(reinterpret_cast<uintptr_t>(self) -
                                             reinterpret_cast<uintptr_t>(other));
  const int64_t units = distance >> 2;
  return static_cast<int32_t>(std::clamp<int64_t>(units, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t VDKCompareValues(const VDKString& self, const VDKString& other) {
  if (self == other) return 0;  // makes self's runtime string
  const VOSString& mine = *self.string_;
  const wchar_t* theirs = other.GetCharArray();
  if (!mine.IsGreaterThan(theirs)) return -1;
  // The order is that of self's text up to its first NUL. The whole text
  // orders the same way unless a NUL was set inside it; only then is a
  // string cut at that NUL needed.
  if (std::wcslen(mine.GetCharArray()) == static_cast<size_t>(mine.GetLength())) return 1;
  VOSPtr<VOSString> cut;
  g_oObjectFactory->CreateStringFromChars(mine.GetCharArray(), cut.put());
  return cut && cut->IsGreaterThan(theirs) ? 1 : -1;
}
