// The local runtime's system service, made once for a fuzz target.
#pragma once

#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSRuntime.h"

// Kept for the whole process: a fuzz target never exits normally, so the
// service is never released.
inline VOSSystem* FuzzedSystem() {
  static VOSSystem* system = [] {
    VOSPtr<VOSRoot> root;
    VOSCreateRoot(root.put());
    return VOSGetInterface<VOSSystem>(root.get(), VOS_SYSTEM_GUID).detach();
  }();
  return system;
}
