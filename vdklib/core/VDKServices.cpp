#include "vdklib/core/VDKServices.h"

#include <algorithm>
#include <cstdint>

#include "runtime/VOSPtr.h"
#include "runtime/VOSQuery.h"
#include "vdklib/core/VDKEnvironment.h"

namespace {

constexpr unsigned long kEventSourceKind = 1;

bool IsNameSeparator(VOSCHAR ch) { return ch == L' ' || ch == L'-'; }

// Rewrites text from snapshot without the characters in [nameStart, nameEnd)
// and without spaces and hyphens, putting one space where a run of them stood
// between two kept characters. Returns whether any character was kept; when
// none is, text is left as it was.
bool RewriteWithoutName(VOSString& text, const VOSCHAR* snapshot, long length, long nameStart,
                        long nameEnd) {
  bool first = true;
  bool pending = false;
  for (long i = 0; i < length; ++i) {
    const VOSCHAR ch = snapshot[i];
    if (IsNameSeparator(ch)) {
      pending = true;
      continue;
    }
    if (i >= nameStart && i < nameEnd) continue;
    if (first) {
      text.Set(ch);
      first = false;
    } else {
      if (pending) text.Append(L' ');
      text.Append(ch);
    }
    pending = false;
  }
  return !first;
}

// One pass of VDKStripProductName; true when another pass is worth making.
bool StripFirstOccurrence(VOSRoot& root, VOSString& text) {
  const VOSPtr<VOSObjectFactory> factory =
      VOSGetInterface<VOSObjectFactory>(&root, VOS_OBJECT_FACTORY_GUID);
  if (!factory) return false;
  VOSPtr<VOSString> name;
  factory->CreateExpandedString(L"%PRODUCT%", name.put());
  // An empty name would be found everywhere and cut nothing.
  if (!name || name->GetLength() == 0) return false;
  const long nameStart = text.Find(name->GetCharArray(), 0);
  if (nameStart < 0) return false;

  VOSPtr<VOSString> snapshot;
  factory->CreateStringFromChars(text.GetCharArray(), snapshot.put());
  const long length = snapshot->GetLength();
  if (!RewriteWithoutName(text, snapshot->GetCharArray(), length, nameStart,
                          nameStart + name->GetLength())) {
    text.Empty();  // nothing but the name, spaces and hyphens
    return false;
  }
  return text.GetLength() < length;
}

}  // namespace

const VOSCHAR* VDKGetResString(const VOSCHAR* key) {
  return g_oStringTable ? g_oStringTable->GetString(key) : nullptr;
}

bool VDKGetCurrentThread(VOSThread** thread) {
  *thread = nullptr;
  return g_oThreadManager->GetCurrentThread(thread);
}

void VDKYield(unsigned char flag) { g_oThreadManager->Yield(flag); }

// The runtime counts in 32 bits; a longer wait is cut to the longest it can take.
void VDKSleep(unsigned long milliseconds) {
  g_oThreadManager->Sleep(
      static_cast<std::uint32_t>(std::min<unsigned long>(milliseconds, UINT32_MAX)));
}

VDKString VDKGetDefaultFont() {
  if (!g_oObjectFactory) return VDKString();  // unmade: nothing is asked of the missing factory
  VDKString font;
  g_oObjectFactory->CreateExpandedString(L"%DEFAULT_FONT%", font.Assign());
  return font;
}

bool VDKStripProductName(VOSRoot* root, VOSString* text) {
  while (StripFirstOccurrence(*root, *text)) {
  }
  return false;
}

void* GetEventSourceImpl(void* source, unsigned long kind) {
  return kind == kEventSourceKind ? source : nullptr;
}
