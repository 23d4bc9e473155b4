// Builds the kit's environment over the installed runtime, uses a runtime
// string and the platform bridges, and tears everything down again. Exit 0
// on success.
#include <cstdio>

#include "runtime/VOSLocalRuntime.h"
#include "vdklib/VDK.h"
#include "vdklib/mac/VDKMac.h"

int main() {
  VOSPtr<VOSRoot> root;
  if (!VOSCreateRoot(root.put())) return 1;
  if (!VDKSetupEnvironment(root.get(), nullptr)) return 2;

  VOSPtr<VOSString> text;
  if (!g_oObjectFactory->CreateStringFromChars(L"installed", text.put())) return 3;
  text->Append(L" package");
  if (!text->IsEqual(L"installed package")) return 4;
  CFStringRef platform = CreateCFStringFromVOSString(text.get());
  if (!platform || CFStringGetLength(platform) != 17) return 6;
  CFRelease(platform);
  text.reset();

  VDKTakedownEnvironment();
  root.reset();
  if (VOSLiveObjectCount() != 0 || CFLiveObjectCount() != 0) return 5;
  std::puts("consumer: ok");
  return 0;
}
