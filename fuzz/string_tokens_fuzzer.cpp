// VDKString::GetTokens against its rule written out directly: cut the rest
// at its first separator until none is left, then keep a non-empty remainder.
#include <cstdlib>
#include <string>
#include <vector>

#include "StringFuzzSupport.h"
#include "vdklib/core/VDKObject.h"
#include "vdklib/core/VDKString.h"

namespace {

std::vector<std::wstring> ReferenceTokens(const std::wstring& text, wchar_t separator, bool skipEmpty) {
  std::vector<std::wstring> tokens;
  std::wstring rest = text;
  for (size_t at = rest.find(separator); at != std::wstring::npos; at = rest.find(separator)) {
    const std::wstring token = rest.substr(0, at);
    if (!token.empty() || !skipEmpty) tokens.push_back(token);
    rest = rest.substr(at + 1);
  }
  if (!rest.empty()) tokens.push_back(rest);
  return tokens;
}

}  // namespace

// Input: a byte choosing the separator (and, by its top bit, skipEmpty), then
// the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureStringFuzzEnvironment();
  if (size < 1) return 0;
  const wchar_t separator = FuzzCharacter(data[0]);
  const bool skipEmpty = (data[0] & 0x80) != 0;
  ++data;
  --size;
  const std::wstring text = TakeFuzzText(data, size, size);
  const std::vector<std::wstring> expected = ReferenceTokens(text, separator, skipEmpty);

  const long objectsBefore = VOSLiveObjectCount();
  {
    VDKStringArray tokens;
    const bool delivered = VDKString(text.c_str()).GetTokens(separator, tokens, skipEmpty ? 1 : 0);
    if (delivered != !expected.empty() || tokens.GetSize() != expected.size()) std::abort();
    for (uint32_t i = 0; i < tokens.GetSize(); ++i) {
      if (tokens[i].GetCharArray() != expected[i]) std::abort();
    }
  }
  if (VOSLiveObjectCount() != objectsBefore) std::abort();
  return 0;
}
