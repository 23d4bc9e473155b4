// The string object behind CFStringRef, for the other units of this layer.
#pragma once

#include <string>
#include <vector>

#include "CoreFoundation/CFRuntime.h"
#include "CoreFoundation/CFString.h"

struct CFStringObject final : CFRuntimeBase {
  explicit CFStringObject(std::vector<UniChar> text, CFIndex maxLength = 0)
      : CFRuntimeBase(CFStringGetTypeID()), units(std::move(text)), limit(maxLength) {}
  CFStringObject(std::vector<UniChar> text, Immortal immortal)
      : CFRuntimeBase(CFStringGetTypeID(), immortal), units(std::move(text)) {}

  bool Equals(const CFRuntimeBase& other) const override;
  CFHashCode Hash() const override;

  std::vector<UniChar> units;
  CFIndex limit = 0;  // 0: no limit
};

// A new string of the units; null when memory runs out.
CFStringRef MakeCFString(std::vector<UniChar> units);
// A new string of valid UTF-8; null when the bytes are not.
CFStringRef MakeCFStringFromUTF8(const std::string& bytes);
// The string's UTF-8 form; false on an unpaired surrogate or a null string.
bool GetUTF8OfCFString(CFStringRef string, std::string* bytes);
