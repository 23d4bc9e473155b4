// VDKString::Replace against the rule it implements, written out directly:
// the part before the first occurrence, the replacement, then the same rule
// applied to the rest.
#include <cstdlib>
#include <string>

#include "StringFuzzSupport.h"
#include "vdklib/core/VDKString.h"

namespace {

std::wstring ReferenceReplace(const std::wstring& text, const std::wstring& find, const std::wstring& replacement) {
  const size_t first = find.empty() ? std::wstring::npos : text.find(find);
  if (first == std::wstring::npos) return text;
  return text.substr(0, first) + replacement + ReferenceReplace(text.substr(first + find.size()), find, replacement);
}

}  // namespace

// Input: a byte giving the pattern length (0-5), a byte giving the
// replacement length (0-5), the pattern, the replacement, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureStringFuzzEnvironment();
  if (size < 2) return 0;
  const size_t findLength = data[0] % 6;
  const size_t replacementLength = data[1] % 6;
  data += 2;
  size -= 2;
  const std::wstring find = TakeFuzzText(data, size, findLength);
  const std::wstring replacement = TakeFuzzText(data, size, replacementLength);
  const std::wstring text = TakeFuzzText(data, size, size);
  const std::wstring expected = ReferenceReplace(text, find, replacement);

  const long objectsBefore = VOSLiveObjectCount();
  {
    VDKString string(text.c_str());
    string.Replace(VDKString(find.c_str()), VDKString(replacement.c_str()));
    if (string.GetCharArray() != expected) std::abort();
  }
  if (VOSLiveObjectCount() != objectsBefore) std::abort();
  return 0;
}
